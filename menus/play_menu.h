// The play menu that ends drawing: play the pattern, save it as a pattern file under a name
// and a title (asking before overwriting a file when the pattern is new), or terminate.
#pragma once

#include <cstdint>

#include "kit/window.h"
#include "menus/play_context.h"

namespace zolt {

// Shows the options window and returns, the window closed, when the user chooses Play
// Game. Terminate, N to the overwrite question and a failed save end the program.
// new_game is set when the pattern was begun on an empty grid.
void play_menu(play_context& ctx, bool new_game);

// Save Game: asks for a file name and a title in a dialog over menu and writes the grid as
// a pattern file; returns to the menu after a successful save.
void save_pattern(play_context& ctx, window& menu, bool new_game);

}  // namespace zolt
