// The set-up at the start of every main cycle: the display mode, the text modes and an empty
// grid sized for that mode. The main cycle and everything that stands in for it (tests,
// benchmarks, fuzz targets) call it, so the steps are written once; it is inline so that
// those stand-ins need the colony and the console only, not the rest of the program.
#pragma once

#include <cstdint>

#include "colony/colony.h"
#include "console/console.h"

namespace zolt {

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
