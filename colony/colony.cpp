#include "colony/colony.h"

#include <algorithm>

namespace zolt {

void colony::init_grid() {
  for (auto& row : grid_)
    row.fill(cell{CELL_DEAD, 0});
  reset_bounds();
  live_count_ = 0;
}

void colony::reset_bounds() {
  // Inverted but inside the grid: widening it by one cell can give a box of two rows and
  // two columns, which only makes the scans cover a little more.
  bounds_ = {static_cast<std::int16_t>(row_limit() - 1), 1, 79, 1};
}

void colony::extend_bounds(std::int16_t column, std::int16_t row) {
  bounds_.min_col = std::min(bounds_.min_col, column);
  bounds_.max_col = std::max(bounds_.max_col, column);
  bounds_.min_row = std::min(bounds_.min_row, row);
  bounds_.max_row = std::max(bounds_.max_row, row);
}

void colony::draw(int row, int col, char ch) {
  con_.set_cursor(row - 2, col - 1);
  con_.put_char(static_cast<std::uint8_t>(ch));
}

void colony::toggle_cell(std::int16_t row, std::int16_t column) {
  // The dead border (row row_limit + 1, column 81) is refused too: a cell planted there
  // would never be evaluated, so it would live for ever and keep live_count above 0.
  if (row < 0 || row > row_limit() || column < 0 || column > 80) return;
  extend_bounds(column, row);
  cell& c = grid_[row][column];
  const bool alive = c.state == CELL_ALIVE;
  c.state = alive ? CELL_DEAD : CELL_ALIVE;
  live_count_ = static_cast<std::int16_t>(live_count_ + (alive ? -1 : 1));
  // Grid row 2 lands on screen line 0, which the generations never draw on.
  if (row - 2 >= 0 && row - 2 <= row_limit() - 2 && column - 1 >= 0)
    draw(row, column, alive ? ' ' : '*');
}

void colony::tally_neighbours() {
  const int limit = row_limit();
  const int first_row = std::max(bounds_.min_row - 1, 0);
  const int last_row = std::min(bounds_.max_row + 1, limit + 1);
  const int first_col = std::max(bounds_.min_col - 1, 0);
  const int clear_last_col = std::min(bounds_.max_col + 1, GRID_COLS - 1);
  const int count_last_col = std::min<int>(bounds_.max_col, GRID_COLS - 1);

  for (int r = first_row; r <= last_row; ++r)
    for (int c = first_col; c <= clear_last_col; ++c)
      grid_[r][c].tally = 0;

  // Each live cell adds 1 to the tallies of the 3 x 3 block around it. The additions are
  // made a row at a time: a cell in a neighbouring row gains the number of live cells among
  // the three above or below it, which is the same sum without a branch per cell.
  std::array<std::uint16_t, GRID_COLS + 2> alive{};  // padded by one on each side
  std::array<std::uint16_t, GRID_COLS> across{};
  const int lo = std::max(first_col - 1, 0);
  const int hi = std::min(count_last_col + 1, GRID_COLS - 1);
  for (int r = first_row; r <= last_row; ++r) {
    bool any = false;
    for (int c = first_col; c <= count_last_col; ++c) {
      alive[c + 1] = grid_[r][c].state == CELL_ALIVE;
      any |= alive[c + 1] != 0;
    }
    if (!any) continue;
    for (int c = lo; c <= hi; ++c)
      across[c] = static_cast<std::uint16_t>(alive[c] + alive[c + 1] + alive[c + 2]);
    for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, limit + 1); ++rr)
      for (int c = lo; c <= hi; ++c)
        grid_[rr][c].tally = static_cast<std::uint16_t>(grid_[rr][c].tally + across[c]);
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
  const int last_col = std::min(scan.max_col + 1, 80);

  for (int r = first_row; r <= last_row; ++r) {
    for (int c = first_col; c <= last_col; ++c) {
      cell& x = grid_[r][c];
      // States change in place; every decision reads only tallies of the pass before.
      if (x.state == CELL_ALIVE) {
        if (x.tally == 3 || x.tally == 4) {
          extend_bounds(static_cast<std::int16_t>(c), static_cast<std::int16_t>(r));
        } else {
          x.state = CELL_DEAD;
          if (r > 2 && c > 0) draw(r, c, ' ');
          ++deaths_;
        }
      } else if (x.tally == 3) {
        x.state = CELL_ALIVE;
        if (r > 2 && c > 0) draw(r, c, '*');
        extend_bounds(static_cast<std::int16_t>(c), static_cast<std::int16_t>(r));
        ++births_;
      }
    }
  }
  live_count_ = static_cast<std::int16_t>(live_count_ + births_ - deaths_);
  con_.set_cursor(1, 1);
}

}  // namespace zolt
