// The two fixed text screens: the title screen behind the main menu, and the three
// instruction pages, each ended by a key.
#pragma once

#include "console/console.h"

namespace zolt {

// Clears the screen and writes the title.
void show_title(console& con);

// Shows the three instruction pages in turn; returns after the key that ends the third,
// with that page still on the screen. The size of the world on the first page comes from
// con.mode.row_limit.
void show_instructions(console& con);

}  // namespace zolt
