// Drawing the starting pattern with the mouse: a left click (press and release on one
// cell) flips the cell under the pointer, the right button ends drawing. What follows
// drawing (the play menu) is the main cycle's to call.
#pragma once

#include "colony/colony.h"
#include "console/console.h"

namespace zolt {

// Blanks the screen first when clear_first is set (a new pattern). True when the user
// ended drawing with the right button, the mouse reset again; false, at once and the grid
// unchanged, when there is no mouse driver.
bool edit_pattern(console& con, colony& col, bool clear_first);

}  // namespace zolt
