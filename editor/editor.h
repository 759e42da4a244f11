// Drawing the starting pattern. With the mouse: a left click (press and release on one cell)
// flips the cell under the pointer, the right button ends drawing. With the keys, mouse or
// not: the arrows move a cell cursor (PgUp, PgDn, Home and End by 8 cells), Space flips the
// cell under it, Enter or Esc ends drawing. With a mouse the pointer is the cursor, so the
// keys move the pointer; without one the cursor is drawn as the pointer would be, the cell
// in inverted colours. What follows drawing (the play menu) is the main cycle's to call.
#pragma once

#include "colony/colony.h"
#include "console/console.h"

namespace zolt {

// Blanks the screen first when clear_first is set (a new pattern), and returns when the
// user ends drawing, the mouse reset again.
void edit_pattern(console& con, colony& col, bool clear_first);

}  // namespace zolt
