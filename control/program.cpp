#include "control/program.h"

#include <system_error>

#include "console/printable.h"
#include "control/command_line.h"
#include "control/game.h"
#include "patterns/file_system.h"

namespace zolt {
namespace {

// Writes text and says whether it reached the stream's end.
int printed(std::ostream& out, const std::string& text) {
  out << text << std::flush;
  return out ? 0 : 1;
}

}  // namespace

int run_program(const std::vector<std::string>& args, const program_host& host) {
  const command_line cl = parse_command_line(args);
  switch (cl.what) {
    case command_line::action::help:
      return printed(host.out, usage_text(installed_library(host.self)));
    case command_line::action::version:
      return printed(host.out, "zolt " ZOLT_VERSION "\n");
    case command_line::action::usage_error:
      host.err << "zolt: " << printable(cl.error) << "\n"
               << usage_text(installed_library(host.self)) << std::flush;
      return 2;
    case command_line::action::play:
      break;
  }
  // The list, loads and saves are in the folder it plays in, held open as the file system's
  // own: the process's current directory stays where it was.
  std::unique_ptr<posix_file_system> files;
  if (cl.directory) {
    std::error_code error;
    files = posix_file_system::open_folder(*cl.directory, error);
    if (!files) {
      host.err << "zolt: cannot play in " << printable(cl.directory->string()) << ": "
               << error.message() << "\n"
               << std::flush;
      return 1;
    }
  } else {
    files = std::make_unique<posix_file_system>();
  }
  std::string error;
  const colony_kernel* kernel = &colony::best_kernel();
  if (!host.kernel.empty()) {
    kernel = colony::choose_kernel(host.kernel, error);
    if (!kernel) {
      host.err << "zolt: ZOLT_KERNEL=" << printable(host.kernel) << ": " << error << "\n"
               << std::flush;
      return 1;
    }
  }
  // The device outlives everything that draws on it; destroying it restores the terminal.
  std::unique_ptr<device> dev = host.open_device(error);
  if (!dev) {
    host.err << "zolt: " << error << "\n" << std::flush;
    return 1;
  }
  const game_result r = play_game(*dev, *files, *kernel);
  dev.reset();
  if (!r.message.empty()) host.err << "zolt: " << printable(r.message) << "\n" << std::flush;
  return r.status;
}

}  // namespace zolt
