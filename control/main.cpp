// ZOLT: grows a colony of cells in the terminal.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "colony/colony.h"
#include "console/printable.h"
#include "control/command_line.h"
#include "control/game.h"
#include "patterns/file_system.h"
#include "terminal/terminal_device.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const zolt::command_line cl =
      zolt::parse_command_line(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  switch (cl.what) {
    case zolt::command_line::action::help:
      std::fputs(zolt::usage_text(zolt::installed_library()).c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case zolt::command_line::action::version:
      std::puts("zolt " ZOLT_VERSION);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case zolt::command_line::action::usage_error:
      std::fprintf(stderr, "zolt: %s\n%s", zolt::printable(cl.error).c_str(),
                   zolt::usage_text(zolt::installed_library()).c_str());
      return 2;
    case zolt::command_line::action::play:
      break;
  }
  // The program works in the directory it plays in: the list, loads and saves are there.
  if (cl.directory && ::chdir(cl.directory->c_str()) != 0) {
    std::fprintf(stderr, "zolt: cannot play in %s: %s\n",
                 zolt::printable(cl.directory->string()).c_str(), std::strerror(errno));
    return 1;
  }
  // ZOLT_KERNEL names the colony's kernel, for tests and benchmarks that run each; unset or
  // empty, the fastest this processor runs.
  std::string error;
  const zolt::colony_kernel* kernel = &zolt::colony::best_kernel();
  if (const char* name = std::getenv("ZOLT_KERNEL"); name && *name) {
    kernel = zolt::colony::choose_kernel(name, error);
    if (!kernel) {
      std::fprintf(stderr, "zolt: ZOLT_KERNEL=%s: %s\n", zolt::printable(name).c_str(),
                   error.c_str());
      return 1;
    }
  }
  // The device outlives everything that draws on it; destroying it restores the terminal.
  std::unique_ptr<zolt::terminal_device> dev = zolt::terminal_device::open({}, error);
  if (!dev) {
    std::fprintf(stderr, "zolt: %s\n", error.c_str());
    return 1;
  }
  zolt::posix_file_system files;
  const zolt::game_result r = zolt::play_game(*dev, files, *kernel);
  dev.reset();
  if (!r.message.empty()) std::fprintf(stderr, "zolt: %s\n", zolt::printable(r.message).c_str());
  return r.status;
}
