// The main menu that opens every main cycle over the title screen: load a pattern file,
// draw a new pattern, load one to edit it, read the instructions, or terminate.
#pragma once

#include "menus/play_context.h"

namespace zolt {

// How the cycle's starting pattern is obtained: 1 loaded from a picked pattern file (and
// drawn; ctx.title_text holds its title), 2 to be drawn on the empty grid, 3 loaded as for
// 1 and to be edited. Terminate and a picked file that cannot be opened end the program.
int main_menu(play_context& ctx);

}  // namespace zolt
