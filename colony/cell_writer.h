// Where the colony shows its cells: the owner's screen cells and the looks of a live and a
// dead cell, handed in by whoever owns the screen, so that the colony knows nothing of the
// screen but these bytes. A plain struct read in the kernels' loops, no call per cell.
#pragma once

#include <array>
#include <cstdint>

#include "base/geometry.h"

namespace zolt {

struct cell_writer {
  // The screen's lines the colony draws on, each LINE_CELLS cells, one after another: screen
  // line l, column j is cell l * LINE_CELLS + j (it shows grid cell (grid_row(l),
  // grid_col(j))). Generations draw lines FIRST_COLONY_LINE to LAST_LINE - 1; toggle_cell
  // draws on line 0 too.
  static constexpr int LINE_CELLS = screen_col(LAST_GRID_COLUMN) + 1;
  static constexpr int LINES = last_colony_line(TALL_ROW_LIMIT) + 1;

  // The first of LINES * LINE_CELLS cells of two bytes each.
  void* cells = nullptr;
  // A live and a dead cell's two bytes as they lie in memory, copied as they are.
  std::uint16_t alive = 0, dead = 0;
  // Told after the colony's writes where the cursor of the cell by cell drawing would stand:
  // after every generation (line 1, column 1), and after a toggled cell is drawn (just past
  // it), so that the owner can place its cursor and know its screen changed.
  void (*cursor_at)(void* owner, int line, int column) = [](void*, int, int) {};
  void* owner = nullptr;
};

// Cells that nobody reads, for a colony stepped without a screen (a converter, a benchmark
// of the engine alone). REQUIRES: it outlives the colony drawing into it.
struct unseen_cells {
  std::array<std::uint16_t, cell_writer::LINES * cell_writer::LINE_CELLS> cells{};
  cell_writer writer() { return {.cells = cells.data(), .alive = 1, .dead = 0}; }
};

}  // namespace zolt
