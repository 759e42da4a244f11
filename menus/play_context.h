// What the main cycle, the menus and the editor share: the console and the colony, the
// window kit and the files, and the state that lives for the whole run of the program.
#pragma once

#include <string>
#include <utility>

#include "colony/colony.h"
#include "console/console.h"
#include "kit/window.h"
#include "patterns/catalogue.h"
#include "patterns/file_system.h"

namespace zolt {

struct play_context {
  console& con;
  colony& col;
  window_kit& kit;
  file_system& files;
  // Kept from one main cycle to the next.
  pattern_catalogue catalogue{};
  std::string title_text{};  // the title of the pattern file read last, 40 characters
};

// Ends the program from a menu: the 25-line text mode, then the exit status. The message,
// if any, is repeated on standard error once the terminal is restored.
[[noreturn]] inline void end_in_text_mode(console& con, int status, std::string message = {}) {
  con.set_text_mode();
  throw program_exit{status, std::move(message)};
}

}  // namespace zolt
