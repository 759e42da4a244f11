// The set-up at the start of every main cycle: the display mode, the text modes and an empty
// grid sized for that mode. The main cycle and everything that stands in for it (tests,
// benchmarks, fuzz targets) call it, so the steps are written once; it is inline so that
// those stand-ins need the colony and the console only, not the rest of the program.
#pragma once

#include <cstdint>
#include <cstring>

#include "colony/cell_writer.h"
#include "colony/colony.h"
#include "console/console.h"

namespace zolt {

// A screen cell as the two bytes that hold it. (By memcpy: the C++ library of the web build,
// Emscripten's, has no std::bit_cast.)
inline std::uint16_t cell_bits(screen_cell c) {
  std::uint16_t bits;
  std::memcpy(&bits, &c, sizeof bits);
  return bits;
}

// The colony's cells drawn into con's screen model as the console output stream would draw
// them ('*' and ' ' in STREAM_ATTR), the cursor placed and the screen marked changed after
// each of its writes. REQUIRES: con outlives the colony.
inline cell_writer screen_writer(console& con) {
  static_assert(sizeof(screen_cell) == 2 && screen::COLUMNS == cell_writer::LINE_CELLS &&
                screen::MAX_LINES >= cell_writer::LINES);
  return {
      // Taking the model for a batch of writes marks the screen changed, as it is once the
      // colony draws.
      .cells = &con.cells_for_batch().at(0, 0),
      .alive = cell_bits(screen_cell{'*', STREAM_ATTR}),
      .dead = cell_bits(screen_cell{' ', STREAM_ATTR}),
      .cursor_at = [](void* owner, int line,
                      int column) { static_cast<console*>(owner)->set_cursor(line, column); },
      .owner = &con,
  };
}

// Takes the display mode for a display that can (is_ega 1) or cannot (0) show 43 lines,
// sets 80 x 25 text mode, then 80 x 43 when is_ega, and empties the grid for the mode's
// row_limit. The main cycle passes con.probe_display(). Draws nothing more: the screen is
// left blank in 0x07 with the cursor home.
inline void prepare_cycle(console& con, colony& col, std::int16_t is_ega) {
  con.mode = display_mode::from_probe(is_ega);
  con.set_text_mode();
  con.set_tall_mode();
  col.init_grid(con.mode.row_limit);
}

}  // namespace zolt
