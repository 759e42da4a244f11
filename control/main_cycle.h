// The program's outer cycle: set up the display and an empty colony, obtain a starting
// pattern, run it, and ask whether to run again.
#pragma once

#include "menus/play_menu.h"

namespace zolt {

// Runs cycles until the user declines another run; returns the exit status (0). Other
// ends of the program leave by program_exit.
int main_cycle(play_context& ctx);

}  // namespace zolt
