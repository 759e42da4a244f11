// The main menu that opens every main cycle over the title screen: load a pattern file,
// draw a new pattern, load one to edit it, read the instructions, or terminate.
#pragma once

#include "menus/play_context.h"

namespace zolt {

// How the cycle's starting pattern is obtained.
enum class menu_choice {
  // Loaded from a picked pattern file and drawn; ctx.title_text holds its title.
  load_game,
  // To be drawn on the empty grid.
  create_game,
  // Loaded as for load_game, and to be edited.
  edit_game,
};

// Shows the menu until the user has chosen how to obtain the pattern; the instructions
// come and go meanwhile. Terminate and a picked file that cannot be opened end the program.
menu_choice main_menu(play_context& ctx);

}  // namespace zolt
