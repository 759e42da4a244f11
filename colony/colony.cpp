#include "colony/colony.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zolt {

namespace {

// The passes work on eight cells at once: a 64-bit word holds the bytes of eight
// neighbouring cells, byte j the cell of column 8w + j. Sums of up to nine 0s and 1s never
// carry from one byte into the next.
using word = std::uint64_t;
constexpr int CELLS_PER_WORD = 8;
constexpr word ONES = 0x0101010101010101;
constexpr word HIGH_BITS = 0x8080808080808080;
constexpr word LOW_BITS = 0x7F7F7F7F7F7F7F7F;

// Byte j of memory is byte j of the word, counted from the low end, on any machine.
word load(const std::uint8_t* p) {
  word w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

void store(std::uint8_t* p, word w) {
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  std::memcpy(p, &w, sizeof w);
}

// The high bit of every byte of w that is zero, and no other bit.
word zero_bytes(word w) {
  return ~(((w & LOW_BITS) + LOW_BITS) | w | LOW_BITS);
}

// The high bits of the bytes of word w that stand for columns first to last.
word column_mask(int w, int first, int last) {
  const int lo = std::max(first - w * CELLS_PER_WORD, 0);
  const int hi = std::min(last - w * CELLS_PER_WORD, CELLS_PER_WORD - 1);
  return HIGH_BITS & (~word{0} << (8 * lo)) & (~word{0} >> (8 * (CELLS_PER_WORD - 1 - hi)));
}

// The column of the cell that high bit `bit` of word w stands for.
int column_of(int w, int bit) {
  return w * CELLS_PER_WORD + bit / 8;
}

}  // namespace

void colony::init_grid() {
  for (auto& row : alive_)
    row.fill(0);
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
  const bool alive = alive_[row + 1][column + 1];
  set_alive(row, column, !alive);
  live_count_ = static_cast<std::int16_t>(live_count_ + (alive ? -1 : 1));
  // Grid row 2 lands on screen line 0, which the generations never draw on.
  if (screen_line(row) >= 0 && screen_line(row) <= last_colony_line(row_limit()) &&
      screen_col(column) >= 0)
    draw(row, column, alive ? ' ' : '*');
}

void colony::tally_neighbours() {
  const int limit = row_limit();
  const int first_row = std::max(bounds_.min_row - 1, 0);
  const int last_row = std::min(bounds_.max_row + 1, limit + 1);
  const int first_col = std::max(bounds_.min_col - 1, 0);
  const int last_col = std::min(bounds_.max_col + 1, GRID_COLS - 1);
  if (first_row > last_row || first_col > last_col) return;

  // Every live cell lies within the box, so each tally of the widened box is the number of
  // live cells in its 3 x 3 block: the sum of three column sums, each of three cells. The
  // frame of alive_ stands for the dead cells beyond the grid. Whole words are summed; the
  // extra tallies they give in tally_ are true counts too.
  const int first_word = first_col / CELLS_PER_WORD;
  const int last_word = last_col / CELLS_PER_WORD;
  std::array<std::uint8_t, ROW_BYTES> down;  // down[c + 1]: column c's sum of three rows
  for (int r = first_row; r <= last_row; ++r) {
    for (int w = first_word; w <= last_word + 1; ++w) {
      const int k = w * CELLS_PER_WORD;
      store(&down[k], load(&alive_[r][k]) + load(&alive_[r + 1][k]) + load(&alive_[r + 2][k]));
    }
    for (int w = first_word; w <= last_word; ++w) {
      const int k = w * CELLS_PER_WORD;
      store(&tally_[r][k], load(&down[k]) + load(&down[k + 1]) + load(&down[k + 2]));
    }
  }
}

void colony::apply_rules() {
  const int limit = row_limit();
  births_ = 0;
  deaths_ = 0;
  const cell_bounds scan = bounds_;
  reset_bounds();
  const int first_row = std::max(scan.min_row - 1, 0);
  const int last_row = std::min(scan.max_row + 1, limit);
  const int first_col = std::max(scan.min_col - 1, 0);
  const int last_col = std::min(scan.max_col + 1, LAST_GRID_COLUMN);
  if (first_col > last_col) {
    con_.set_cursor(1, 1);
    return;
  }
  const int first_word = first_col / CELLS_PER_WORD;
  const int last_word = last_col / CELLS_PER_WORD;

  for (int r = first_row; r <= last_row; ++r) {
    int row_first = -1, row_last = -1;
    for (int w = first_word; w <= last_word; ++w) {
      const int k = w * CELLS_PER_WORD;
      const word tallies = load(&tally_[r][k]);
      // The row's cells as they are, before any of this word changes.
      const word was = load(&alive_[r + 1][k + 1]) << 7;
      // A live cell with a tally of 3 or 4 survives, a dead one with exactly 3 is born.
      const word mask = column_mask(w, first_col, last_col);
      const word now =
          (zero_bytes(tallies ^ (3 * ONES)) | (was & zero_bytes(tallies ^ (4 * ONES)))) & mask;
      if (now) {
        if (row_first < 0) row_first = column_of(w, std::countr_zero(now));
        row_last = column_of(w, 63 - std::countl_zero(now));
      }
      // Every decision reads only tallies of the pass before, so states change in place,
      // in scan order.
      for (word changes = (now ^ was) & mask; changes; changes &= changes - 1) {
        const int c = column_of(w, std::countr_zero(changes));
        const bool born = (now >> (8 * (c - k) + 7)) & 1;
        set_alive(r, c, born);
        if (born) {
          ++births_;
        } else {
          ++deaths_;
        }
        if (screen_line(r) >= FIRST_COLONY_LINE && screen_col(c) >= 0) draw(r, c, born ? '*' : ' ');
      }
    }
    // Widening by the first and last cell alive now covers every cell between.
    if (row_first >= 0) {
      extend_bounds(static_cast<std::int16_t>(row_first), static_cast<std::int16_t>(r));
      extend_bounds(static_cast<std::int16_t>(row_last), static_cast<std::int16_t>(r));
    }
  }
  live_count_ = static_cast<std::int16_t>(live_count_ + births_ - deaths_);
  con_.set_cursor(1, 1);
}

}  // namespace zolt
