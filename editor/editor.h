// Drawing the starting pattern with the mouse: a left click (press and release on one
// cell) flips the cell under the pointer, the right button ends drawing and opens the play
// menu.
#pragma once

#include <cstdint>

#include "menus/play_menu.h"

namespace zolt {

// Blanks the screen first when clear_first is set (a new pattern). Returns after the play
// menu returns, or at once, the grid unchanged, when there is no mouse driver.
void edit_pattern(play_context& ctx, std::int16_t clear_first);

}  // namespace zolt
