// ZOLT: grows a colony of cells in the terminal.

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

#include "colony/colony.h"
#include "console/console.h"
#include "console/printable.h"
#include "control/main_cycle.h"
#include "kit/window.h"
#include "patterns/file_system.h"
#include "terminal/terminal_device.h"

// Command-line arguments are ignored.
int main() {
  std::setlocale(LC_ALL, "");
  std::string error;
  // The device outlives everything that draws on it; destroying it restores the terminal.
  std::unique_ptr<zolt::terminal_device> dev = zolt::terminal_device::open({}, error);
  if (!dev) {
    std::fprintf(stderr, "zolt: %s\n", error.c_str());
    return 1;
  }
  int status;
  std::string message;
  try {
    zolt::console con(*dev);
    zolt::colony col(con);
    zolt::window_kit kit(con);
    zolt::posix_file_system files;
    zolt::play_context ctx{.con = con, .col = col, .kit = kit, .files = files};
    status = zolt::main_cycle(ctx);
  } catch (const zolt::program_exit& e) {
    status = e.status;
    message = e.message;
  }
  dev.reset();
  if (!message.empty()) std::fprintf(stderr, "zolt: %s\n", zolt::printable(message).c_str());
  return status;
}
