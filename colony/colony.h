// The colony: a fixed grid of cells with hidden margins above and left of the screen and a
// dead border below and right of it, the bounding box of the live cells, and the counts of
// live cells, births and deaths. A generation is tally_neighbours then apply_rules; only the
// cells that change are redrawn, through the console.
#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"

namespace zolt {

inline constexpr std::uint16_t CELL_ALIVE = 0;
inline constexpr std::uint16_t CELL_DEAD = 1;

struct cell {
  std::uint16_t state = CELL_DEAD;
  // Live cells in the 3 x 3 block around the cell, the cell itself included.
  std::uint16_t tally = 0;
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

  // Every cell dead with tally 0, bounds empty, live_count 0.
  void init_grid();
  // The empty, inverted box: every scan of it covers no cell.
  void reset_bounds();
  // Widens the box to take in the cell; column first.
  void extend_bounds(std::int16_t column, std::int16_t row);
  // Flips one cell of rows 0 to row_limit and columns 0 to 80 and draws it where it lies on
  // the screen; any other position, the dead border included, changes nothing.
  void toggle_cell(std::int16_t row, std::int16_t column);
  // First pass of a generation: the tallies of every cell around the box.
  void tally_neighbours();
  // Second pass: births and deaths from the tallies, redrawing the changed cells; sets
  // births, deaths and live_count and leaves the cursor at line 1, column 1.
  void apply_rules();

  const cell& at(int row, int col) const { return grid_[row][col]; }
  const cell_bounds& bounds() const { return bounds_; }
  std::int16_t live_count() const { return live_count_; }
  std::int16_t births() const { return births_; }
  std::int16_t deaths() const { return deaths_; }
  std::int16_t row_limit() const { return con_.mode.row_limit; }

 private:
  void draw(int row, int col, char ch);

  // Sets a cell's state and its copy in alive_.
  void set_state(int row, int col, std::uint16_t state);

  console& con_;
  std::array<std::array<cell, GRID_COLS>, GRID_ROWS> grid_;
  // Byte copies of the states and tallies, which the two passes read eight cells at a time
  // (see colony.cpp). alive_[r + 1][c + 1] is 1 when grid cell (r, c) is alive, with a dead
  // frame all round; tally8_[r][c] is its tally. Rows are padded to whole words.
  static constexpr int ROW_BYTES = 96;
  std::array<std::array<std::uint8_t, ROW_BYTES>, GRID_ROWS + 2> alive_{};
  std::array<std::array<std::uint8_t, ROW_BYTES>, GRID_ROWS> tally8_{};
  cell_bounds bounds_{};
  std::int16_t live_count_ = 0;
  std::int16_t births_ = 0;
  std::int16_t deaths_ = 0;
};

}  // namespace zolt
