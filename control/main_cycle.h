// The program's outer cycle: set up the display and an empty colony, show the title screen,
// obtain a starting pattern from the main menu (drawn in the editor, then the play menu,
// when the user asks to create or edit one), run it, and ask whether to run again.
#pragma once

#include <string_view>

#include "menus/play_context.h"

namespace zolt {

// Runs cycles until the user declines another run; returns the exit status (0). Other
// ends of the program leave by program_exit.
int main_cycle(play_context& ctx);

// Writes a loaded pattern's title on the status line, without its leading blanks, centred
// in columns 5 to 69, clear of the generation counter.
void show_title_line(console& con, std::string_view title_text);

}  // namespace zolt
