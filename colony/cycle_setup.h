// The set-up at the start of every main cycle: the display mode, the text modes and an empty
// grid, in the one order that works. It lives in the colony library, the lowest that sees
// both the console and the grid, because the order is a fact about both: the grid's empty
// bounds are worked out from the row_limit of the mode set just before. The main cycle and
// everything that stands in for it (tests, benchmarks, fuzz targets) call it.
#pragma once

#include <cstdint>

#include "colony/colony.h"
#include "console/console.h"

namespace zolt {

// Takes the display mode for a display that can (is_ega 1) or cannot (0) show 43 lines,
// sets 80 x 25 text mode, empties the grid for that mode, then sets 80 x 43 text mode when
// is_ega. The main cycle passes con.probe_display(). Draws nothing more: the screen is left
// blank in 0x07 with the cursor home.
void prepare_cycle(console& con, colony& col, std::int16_t is_ega);

}  // namespace zolt
