#include "colony/colony.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zolt {

namespace {

using word = std::uint64_t;

// The next state of the columns in words [from, to) of cur, into the same words of next,
// for one lane type V: a 64-bit word (one column) or a vector of them. Each cell's 3 x 3
// block is summed as three column sums (the cell above, itself, the one below: two bits
// each), added by full adders into a four-bit count t3 t2 t1 t0. A cell is alive next when
// the count is 3, or 4 and it is alive now. Shifting a column word by one moves each cell
// to its neighbour's row; bits shifted in from beyond the world are 0, and those shifted
// past row_limit are cut by rows.
// REQUIRES: cur and next readable and writable from from - 1 to to + LANES.
template <class V, int LANES>
[[gnu::always_inline]] inline void next_columns(const word* cur, word* next, int from, int to,
                                                word rows) {
  for (int i = from; i < to; i += LANES) {
    // Locals only: a vector passed by value would change the ABI outside the AVX2 kernel.
    V l, c, r;
    std::memcpy(&l, cur + i - 1, sizeof l);
    std::memcpy(&c, cur + i, sizeof c);
    std::memcpy(&r, cur + i + 1, sizeof r);
    // Column sums: s0 the ones, s1 the twos.
    const V lu = l << 1, ld = l >> 1, cu = c << 1, cd = c >> 1, ru = r << 1, rd = r >> 1;
    const V l0 = l ^ lu ^ ld, l1 = (l & lu) | (l & ld) | (lu & ld);
    const V c0 = c ^ cu ^ cd, c1 = (c & cu) | (c & cd) | (cu & cd);
    const V r0 = r ^ ru ^ rd, r1 = (r & ru) | (r & rd) | (ru & rd);
    // The ones of the three sums, then the twos with the carry out of the ones.
    const V t0 = l0 ^ c0 ^ r0, k0 = (l0 & c0) | (l0 & r0) | (c0 & r0);
    const V p = l1 ^ c1 ^ r1, q = (l1 & c1) | (l1 & r1) | (c1 & r1);
    const V t1 = p ^ k0, k1 = p & k0;
    const V t2 = q ^ k1, t3 = q & k1;
    const V three = t0 & t1 & ~t2;
    const V four = ~t0 & ~t1 & t2;
    const V out = (three | (four & c)) & ~t3;
    V masked = out & rows;
    std::memcpy(next + i, &masked, sizeof masked);
  }
}

// What apply_rules learns from the new words of one generation: its counts, and the first
// and last column words and the rows that hold a live cell (first_alive -1 when none do).
struct change_summary {
  int births = 0, deaths = 0;
  int first_alive = -1, last_alive = -1;
  word rows_alive = 0;
};

// Moves the new words of [from, to) into cur and writes the changed visible cells into the
// model. Word i is grid column i - 1; rows 0 to 2 and column 0 are evaluated but never drawn.
[[gnu::always_inline]] inline change_summary apply_columns(word* cur, const word* next, int from,
                                                           int to, screen& model) {
  constexpr word VISIBLE_ROWS = ~((word{1} << grid_row(FIRST_COLONY_LINE)) - 1) &
                                ((word{1} << grid_row(screen::MAX_LINES)) - 1);
  constexpr screen_cell SHOWN[2] = {{' ', STREAM_ATTR}, {'*', STREAM_ATTR}};
  change_summary sum;
  for (int i = from; i < to; ++i) {
    const word was = cur[i], now = next[i];
    cur[i] = now;
    if (now) {
      if (sum.first_alive < 0) sum.first_alive = i;
      sum.last_alive = i;
      sum.rows_alive |= now;
    }
    const word changed = was ^ now;
    if (!changed) continue;
    sum.births += std::popcount(changed & now);
    sum.deaths += std::popcount(changed & was);
    const int col = screen_col(i - 1);
    if (col < 0) continue;
    // The character comes from a table, so that no write waits on a guess of which it is.
    for (word b = changed & VISIBLE_ROWS; b; b &= b - 1) {
      const int r = std::countr_zero(b);
      model.at(screen_line(r), col) = SHOWN[(now >> r) & 1];
    }
  }
  return sum;
}

void next_portable(const word* cur, word* next, int from, int to, word rows) {
  next_columns<word, 1>(cur, next, from, to, rows);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZOLT_HAVE_AVX2_KERNEL 1
typedef word word4 __attribute__((vector_size(32)));

[[gnu::target("avx2")]] void next_avx2(const word* cur, word* next, int from, int to, word rows) {
  next_columns<word4, 4>(cur, next, from, to, rows);
}

// The same with the processor's population count, which comes with AVX2.
[[gnu::target("avx2,popcnt,bmi")]] change_summary apply_avx2(word* cur, const word* next, int from,
                                                             int to, screen& model) {
  return apply_columns(cur, next, from, to, model);
}
#endif

change_summary apply_portable(word* cur, const word* next, int from, int to, screen& model) {
  return apply_columns(cur, next, from, to, model);
}
}  // namespace

colony_kernel colony::best_kernel() {
#ifdef ZOLT_HAVE_AVX2_KERNEL
  if (__builtin_cpu_supports("avx2")) return colony_kernel::avx2;
#endif
  return colony_kernel::portable;
}

void colony::init_grid() {
  cols_.fill(0);
  first_ = 0;
  last_ = -1;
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

void colony::draw(int row, int col, char ch) {
  con_.set_cursor(screen_line(row), screen_col(col));
  con_.put_char(static_cast<std::uint8_t>(ch));
}

void colony::toggle_cell(std::int16_t row, std::int16_t column) {
  // The dead border is refused too: a cell planted there would keep live_count above 0.
  if (!can_toggle(row, column, row_limit())) return;
  extend_bounds(column, row);
  const word bit = word{1} << row;
  const bool alive = cols_[column + 1] & bit;
  cols_[column + 1] ^= bit;
  live_count_ = static_cast<std::int16_t>(live_count_ + (alive ? -1 : 1));
  // Grid row 2 lands on screen line 0, which the generations never draw on.
  if (screen_line(row) >= 0 && screen_line(row) <= last_colony_line(row_limit()) &&
      screen_col(column) >= 0)
    draw(row, column, alive ? ' ' : '*');
}

void colony::tally_neighbours() {
  // Every live cell lies within the box, so only its columns and one on either side can
  // change; the dead border column is never evaluated.
  first_ = std::max(bounds_.min_col - 1, 0);
  last_ = std::min(bounds_.max_col + 1, LAST_GRID_COLUMN);
  if (first_ > last_) return;
  const word rows = (word{1} << (row_limit() + 1)) - 1;
  // Whole blocks are computed; the columns they add beyond the range are never read.
  if (kernel_ == colony_kernel::avx2) {
#ifdef ZOLT_HAVE_AVX2_KERNEL
    next_avx2(cols_.data(), next_.data(), first_ + 1, last_ + 2, rows);
    return;
#endif
  }
  next_portable(cols_.data(), next_.data(), first_ + 1, last_ + 2, rows);
}

void colony::apply_rules() {
  // The changed visible cells are written straight into the model, as the stream would
  // write them; the cursor ends where the cell by cell drawing leaves it.
  screen& model = con_.cells_for_batch();
  change_summary sum;
  const int from = first_ + 1, to = last_ + 2;
  if (kernel_ == colony_kernel::avx2) {
#ifdef ZOLT_HAVE_AVX2_KERNEL
    sum = apply_avx2(cols_.data(), next_.data(), from, to, model);
#endif
  } else {
    sum = apply_portable(cols_.data(), next_.data(), from, to, model);
  }
  // Columns outside the range held no live cell and gained none; the box is rebuilt from
  // the empty value, widened by the outermost live cells, as widening by each would give.
  reset_bounds();
  if (sum.first_alive >= 0) {
    extend_bounds(static_cast<std::int16_t>(sum.first_alive - 1),
                  static_cast<std::int16_t>(std::countr_zero(sum.rows_alive)));
    extend_bounds(static_cast<std::int16_t>(sum.last_alive - 1),
                  static_cast<std::int16_t>(63 - std::countl_zero(sum.rows_alive)));
  }
  births_ = static_cast<std::int16_t>(sum.births);
  deaths_ = static_cast<std::int16_t>(sum.deaths);
  live_count_ = static_cast<std::int16_t>(live_count_ + births_ - deaths_);
  first_ = 0;
  last_ = -1;
  con_.set_cursor(1, 1);
}

}  // namespace zolt
