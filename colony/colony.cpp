// The colony's state and bookkeeping: the grid emptied and written, the bounds, and the table
// of kernels. The generations themselves are the kernels' (colony/passes.h and one file for
// each kernel).
#include "colony/colony.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "colony/kernels.h"
#include "colony/passes.h"

namespace zolt {

colony::colony(const cell_writer& writer, std::int16_t row_limit, const colony_kernel& kernel)
    : looks_(passes::looks_of(writer)),
      cursor_at_(writer.cursor_at),
      owner_(writer.owner),
      kernel_(&kernel) {
  init_grid(row_limit);
}

void colony::init_grid(std::int16_t row_limit) {
  row_limit_ = row_limit;
  words_.lo.fill(0);
  words_.hi.fill(0);
  // A dead grid stays dead: no row needs computing until a cell is toggled.
  active_ = runs_ = live_rows_ = 0;
  active_lo_ = active_hi_ = near_lo_ = near_hi_ = 0;
  first_col_ = 128;
  last_col_ = -1;
  cols_known_ = true;
  reset_bounds();
  live_count_ = 0;
}

void colony::reset_bounds() {
  // Inverted but inside the grid: widening it by one cell can give a box of two rows and
  // two columns, which only makes the scans cover a little more.
  bounds_ = {static_cast<std::int16_t>(row_limit() - 1), 1, LAST_GRID_COLUMN - 1, 1};
}

void colony::extend_bounds(std::int16_t column, std::int16_t row) {
  bounds_.min_col = std::min(bounds_.min_col, column);
  bounds_.max_col = std::max(bounds_.max_col, column);
  bounds_.min_row = std::min(bounds_.min_row, row);
  bounds_.max_row = std::max(bounds_.max_row, row);
}

void colony::toggle_cell(std::int16_t row, std::int16_t column) {
  // The dead border is refused too: a cell planted there would keep live_count above 0.
  if (!can_toggle(row, column, row_limit())) return;
  extend_bounds(column, row);
  const int i = row + passes::ROW_PAD;
  std::uint64_t& w = column < 64 ? words_.lo[i] : words_.hi[i];
  const std::uint64_t bit = std::uint64_t{1} << (column % 64);
  const bool alive = w & bit;
  w ^= bit;
  live_count_ = static_cast<std::int16_t>(live_count_ + (alive ? -1 : 1));
  // The row and its neighbours are computed next generation; the live rows and outermost
  // columns follow the cell, a death on an outermost column leaving them to be found again.
  const std::uint64_t row_bit = std::uint64_t{1} << row;
  active_ |= row_bit;
  (column < 64 ? active_lo_ : active_hi_) |= bit;
  live_rows_ = (words_.lo[i] | words_.hi[i]) ? live_rows_ | row_bit : live_rows_ & ~row_bit;
  if (!alive) {
    first_col_ = std::min<int>(first_col_, column);
    last_col_ = std::max<int>(last_col_, column);
  } else if (column == first_col_ || column == last_col_) {
    cols_known_ = false;
  }
  // Grid row 2 lands on screen line 0, which the generations never draw on.
  const int line = screen_line(row), col = screen_col(column);
  if (line >= 0 && line <= last_colony_line(row_limit()) && col >= 0) {
    passes::put_cell(passes::line_cells(looks_.cells, line) + col, looks_.shown[alive ? 0 : 1]);
    cursor_at_(owner_, line, col + 1);
  }
}

// Aligned to a cache line: an empty grid's generation is little more than this call, and its time
// moved by a third with where the linker happened to place it.
[[gnu::aligned(64)]] void colony::quiet_generation() {
  // Nothing changed last generation nor was written since: every row's next state is its
  // present one, and the live rows and outermost columns are as the last generation left
  // them.
  finish_generation(0, 0);
}

namespace {

using namespace kernels;

// Every kernel of the build, the portable one first and each after it faster where it runs;
// a new kernel is one more entry, and a file of its own.
constexpr colony_kernel KERNELS[] = {
    {"portable", 1, portable_supported, portable_step},
    {"simd128", SIMD128_LANES, simd128_supported, simd128_step},
#ifdef ZOLT_HAVE_X86_KERNELS
    {"sse42", SSE42_LANES, sse42_supported, sse42_step},
    {"avx2", AVX2_LANES, avx2_supported, avx2_step},
    {"avx512", AVX512_LANES, avx512_supported, avx512_step},
#endif
};

constexpr int widest_lanes() {
  int lanes = 0;
  for (const colony_kernel& k : KERNELS)
    lanes = std::max(lanes, k.lanes);
  return lanes;
}

// A kernel reads one block of rows before its range and two past its start's last block,
// and writes one past that block (next_generation's REQUIRES); a range starts at ROW_PAD at
// the least and ends at ROW_PAD + GRID_ROWS at the most. So the padding and the words hold
// the widest kernel's blocks.
static_assert(colony_words::ROW_PAD >= widest_lanes());
static_assert(colony_words::ROW_WORDS >= colony_words::ROW_PAD + GRID_ROWS + 2 * widest_lanes());
// A range's rows, rounded up to whole blocks, are the bits of one word (apply_avx512).
static_assert(GRID_ROWS + widest_lanes() <= 64);
// The rows of the tallest mode and its dead border lie in the grid.
static_assert(SHORT_ROW_LIMIT < TALL_ROW_LIMIT && TALL_ROW_LIMIT + 1 < GRID_ROWS);
// A row is two words: the columns in use and the dead border after them fit in 128 bits,
// the high word holding at least one of them (HI_COLUMNS).
static_assert(GRID_COLS <= 128 && LAST_GRID_COLUMN >= 64);
// The visible columns are drawn as four groups of 16 from the low word and one from the high
// (draw_by_vectors), four at a time (draw_by_tables) or as pieces of 32, 32 and 16
// (draw_line).
static_assert(cell_writer::LINE_CELLS == 80);
}  // namespace

std::span<const colony_kernel> colony::kernels() {
  return KERNELS;
}

const colony_kernel& colony::best_kernel() {
  for (auto k = std::rbegin(KERNELS); k != std::rend(KERNELS); ++k)
    if (k->supported()) return *k;
  return KERNELS[0];
}

const colony_kernel* colony::find_kernel(std::string_view name) {
  for (const colony_kernel& k : KERNELS)
    if (name == k.name) return &k;
  return nullptr;
}

const colony_kernel* colony::choose_kernel(std::string_view name, std::string& error) {
  const colony_kernel* k = find_kernel(name);
  if (k && k->supported()) return k;
  std::string names;
  for (const colony_kernel& e : KERNELS)
    names += (names.empty() ? "" : ", ") + std::string(e.name);
  error = k ? "this processor cannot run that kernel" : "no such kernel (there are " + names + ")";
  return nullptr;
}

}  // namespace zolt
