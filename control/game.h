// The game as both mains play it: the console, the colony and the window kit over the
// caller's device, the play context over the caller's files, and the main cycle run until
// the program ends, however it ends. Each main keeps only its own device and files.
#pragma once

#include <functional>
#include <string>

#include "colony/colony.h"
#include "console/device.h"
#include "patterns/catalogue.h"
#include "patterns/file_system.h"

namespace zolt {

struct game_result {
  int status = 0;
  std::string message;  // for the user once the device is restored; empty for none
};

// Plays on dev with files until the user declines another run or the program ends from a
// menu, the colony's generations made by kernel; returns the exit status and the message to
// repeat, the game's objects all gone.
// REQUIRES: kernel is an entry of colony::kernels() and kernel.supported().
game_result play_game(device& dev, file_system& files,
                      const colony_kernel& kernel = colony::best_kernel());
// The same, first handing share the catalogue the menus keep, for a main whose device sets
// its next_pick between the program's waits (the web page, for a pattern opened from a
// link). It is gone once play_game returns.
game_result play_game(device& dev, file_system& files,
                      const std::function<void(pattern_catalogue&)>& share,
                      const colony_kernel& kernel = colony::best_kernel());

}  // namespace zolt
