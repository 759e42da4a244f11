// The grid's size and where it meets the screen, for everything that places cells: the
// colony, its pattern files and the converter. Plain constants and conversions, so that code
// that only reads or writes patterns needs neither the colony nor the console.
#pragma once

#include <cstdint>

#include "pc/display_mode.h"

namespace zolt {

// The last grid row a generation evaluates on the 25-line screen and on the 43-line one; the
// screen then has row_limit - 1 lines.
inline constexpr int SHORT_ROW_LIMIT = pc::SHORT_SCREEN.row_limit;
inline constexpr int TALL_ROW_LIMIT = pc::TALL_SCREEN.row_limit;

// Where the grid meets the screen. Screen line r, column j shows grid cell (r + 2, j + 1):
// rows 0 to 2 and column 0 are a hidden margin, row 2 falling on the status line (line 0).
// Column LAST_GRID_COLUMN is the last one in use; the column after it, like the row after
// row_limit, is the dead border that no generation evaluates.
inline constexpr int GRID_ROW_OFFSET = 2;
inline constexpr int GRID_COL_OFFSET = 1;
inline constexpr int LAST_GRID_COLUMN = 80;
// The first screen line below the status line: generations draw from here down.
inline constexpr int FIRST_COLONY_LINE = 1;

// The grid: every row up to the tallest row_limit and every column up to LAST_GRID_COLUMN,
// each with its dead border.
inline constexpr int GRID_ROWS = TALL_ROW_LIMIT + 2;
inline constexpr int GRID_COLS = LAST_GRID_COLUMN + 2;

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

}  // namespace zolt
