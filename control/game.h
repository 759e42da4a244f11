// The game as both mains play it: the console, the colony and the window kit over the
// caller's device, the play context over the caller's files, and the main cycle run until
// the program ends, however it ends. Each main keeps only its own device and files.
#pragma once

#include <string>

#include "colony/colony.h"
#include "console/device.h"
#include "patterns/file_system.h"

namespace zolt {

struct play_context;

struct game_result {
  int status = 0;
  std::string message;  // for the user once the device is restored; empty for none
  // The game ended on a pick from a list without a pattern file ("Error opening" with no
  // name): the folder played in has none.
  bool picked_from_empty_list = false;
};

// Plays on dev with files until the user declines another run or the program ends from a
// menu, the colony's generations made by kernel; returns the exit status and the message to
// repeat, the game's objects all gone.
// REQUIRES: kernel is an entry of colony::kernels() and kernel.supported().
game_result play_game(device& dev, file_system& files,
                      const colony_kernel& kernel = colony::best_kernel());

// The same game, for a main that asks things of it while it plays, from the device's side
// between the program's waits (the web page, for a pattern opened from a link).
class game {
 public:
  game(device& dev, file_system& files, const colony_kernel& kernel = colony::best_kernel())
      : dev_(dev), files_(files), kernel_(kernel) {}
  game(const game&) = delete;
  game& operator=(const game&) = delete;

  // As play_game. REQUIRES: not playing already.
  game_result play();
  // Asks the game to open the pattern file name: the list's next pick starts on it, when
  // the list shows it, and the user takes it with Enter or a click. A later request
  // replaces an earlier one not yet picked; one made while no game plays waits for play.
  void select_pattern(std::string name);

 private:
  device& dev_;
  file_system& files_;
  const colony_kernel& kernel_;
  play_context* playing_ = nullptr;  // while play runs
  std::string selected_;             // asked for before play began
};

}  // namespace zolt
