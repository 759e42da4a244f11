// ZOLT: grows a colony of cells in the terminal.

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

#include "colony/colony.h"
#include "console/console.h"
#include "control/main_cycle.h"
#include "terminal/terminal_device.h"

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
  try {
    zolt::console con(*dev);
    zolt::colony col(con);
    status = zolt::main_cycle(con, col);
  } catch (const zolt::program_exit& e) {
    status = e.status;
  }
  dev.reset();
  return status;
}
