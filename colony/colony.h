// The colony: a fixed grid of cells with hidden margins above and left of the screen and a
// dead border below and right of it, the bounding box of the live cells, and the counts of
// live cells, births and deaths. A generation is tally_neighbours then apply_rules; only the
// cells that change are redrawn, through the console.
#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"

namespace zolt {

// Where the grid meets the screen. Screen line r, column j shows grid cell (r + 2, j + 1):
// rows 0 to 2 and column 0 are a hidden margin, row 2 falling on the status line (line 0).
// Column LAST_GRID_COLUMN is the last one in use; the column after it, like the row after
// row_limit, is the dead border that no generation evaluates.
inline constexpr int GRID_ROW_OFFSET = 2;
inline constexpr int GRID_COL_OFFSET = 1;
inline constexpr int LAST_GRID_COLUMN = 80;
// The first screen line below the status line: generations draw from here down.
inline constexpr int FIRST_COLONY_LINE = 1;

constexpr int grid_row(int screen_line) {
  return screen_line + GRID_ROW_OFFSET;
}
constexpr int grid_col(int screen_col) {
  return screen_col + GRID_COL_OFFSET;
}
constexpr int screen_line(int grid_row) {
  return grid_row - GRID_ROW_OFFSET;
}
constexpr int screen_col(int grid_col) {
  return grid_col - GRID_COL_OFFSET;
}
// The last screen line that shows the colony in a mode, grid row row_limit; the screen has
// row_limit - 1 lines.
constexpr int last_colony_line(int row_limit) {
  return screen_line(row_limit);
}
// The cells toggle_cell takes: rows 0 to row_limit, columns 0 to LAST_GRID_COLUMN. A cell on
// the dead border would never be evaluated, so it would live for ever.
constexpr bool can_toggle(int row, int column, int row_limit) {
  return row >= 0 && row <= row_limit && column >= 0 && column <= LAST_GRID_COLUMN;
}

inline constexpr std::uint16_t CELL_ALIVE = 0;
inline constexpr std::uint16_t CELL_DEAD = 1;

// A cell as readers of the grid see it.
struct cell {
  std::uint16_t state = CELL_DEAD;
};

// Every live cell lies within these rows and columns; the box may be larger, never smaller.
struct cell_bounds {
  std::int16_t min_row, max_row, min_col, max_col;
};

class colony {
 public:
  static constexpr int GRID_ROWS = 46;
  static constexpr int GRID_COLS = 82;

  // The colony draws through con and reads its row_limit.
  explicit colony(console& con) : con_(con) { init_grid(); }

  // Every cell dead, bounds empty, live_count 0.
  void init_grid();
  // The empty, inverted box: every scan of it covers no cell.
  void reset_bounds();
  // Widens the box to take in the cell; column first.
  void extend_bounds(std::int16_t column, std::int16_t row);
  // Flips one cell of rows 0 to row_limit and columns 0 to LAST_GRID_COLUMN and draws it
  // where it lies on the screen; any other position, the dead border included, changes
  // nothing.
  void toggle_cell(std::int16_t row, std::int16_t column);
  // First pass of a generation: the tallies of every cell around the box, the number of
  // live cells in the 3 x 3 block around each, the cell itself included.
  void tally_neighbours();
  // Second pass: births and deaths from the tallies, redrawing the changed cells; sets
  // births, deaths and live_count and leaves the cursor at line 1, column 1.
  void apply_rules();

  // REQUIRES: row within 0 to GRID_ROWS - 1, col within 0 to GRID_COLS - 1.
  cell at(int row, int col) const { return {alive_[row + 1][col + 1] ? CELL_ALIVE : CELL_DEAD}; }
  const cell_bounds& bounds() const { return bounds_; }
  std::int16_t live_count() const { return live_count_; }
  std::int16_t births() const { return births_; }
  std::int16_t deaths() const { return deaths_; }
  std::int16_t row_limit() const { return con_.mode.row_limit; }

 private:
  void draw(int row, int col, char ch);

  void set_alive(int row, int col, bool alive) { alive_[row + 1][col + 1] = alive; }

  console& con_;
  // The grid as bytes, which the two passes read eight cells at a time (see colony.cpp):
  // alive_[r + 1][c + 1] is 1 when grid cell (r, c) is alive, 0 when it is dead, with a
  // dead frame all round; tally_[r][c] is its tally from the last first pass, read only
  // by the second. Rows are padded to whole words.
  static constexpr int ROW_BYTES = 96;
  std::array<std::array<std::uint8_t, ROW_BYTES>, GRID_ROWS + 2> alive_{};
  std::array<std::array<std::uint8_t, ROW_BYTES>, GRID_ROWS> tally_{};
  cell_bounds bounds_{};
  std::int16_t live_count_ = 0;
  std::int16_t births_ = 0;
  std::int16_t deaths_ = 0;
};

}  // namespace zolt
