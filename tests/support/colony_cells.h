// A colony's live cells as a set of grid positions, for tests that plant cells and compare
// what is alive.
#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "colony/colony.h"

namespace zolt::testing {

using cell_set = std::set<std::pair<int, int>>;  // (grid row, grid column)

inline cell_set live_cells(const colony& col) {
  cell_set s;
  for (int r = 0; r < colony::GRID_ROWS; ++r)
    for (int c = 0; c < colony::GRID_COLS; ++c)
      if (col.at(r, c).state == CELL_ALIVE) s.insert({r, c});
  return s;
}

// Flips each cell through toggle_cell, as a click does.
inline void plant_cells(colony& col, const cell_set& cells) {
  for (auto [r, c] : cells)
    col.toggle_cell(static_cast<std::int16_t>(r), static_cast<std::int16_t>(c));
}

}  // namespace zolt::testing
