#include "control/program.h"

#include <string>
#include <system_error>

#include "base/printable.h"
#include "control/command_line.h"
#include "control/game.h"
#include "patterns/file_system.h"
#include "pc/display_mode.h"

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
  std::optional<std::filesystem::path> data_home;
  if (cl.home) {
    std::string why;
    data_home = zolt_data_home(host.env, why);
    if (!data_home) {
      host.err << "zolt: " << printable(why) << "\n" << std::flush;
      return 1;
    }
  } else if (cl.directory) {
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
  // ZOLT_KERNEL names the colony's kernel, for tests and benchmarks that run each; unset or
  // empty, the fastest this processor runs.
  const colony_kernel* kernel = &colony::best_kernel();
  if (const std::optional<std::string> name = host.env("ZOLT_KERNEL"); name && !name->empty()) {
    kernel = colony::choose_kernel(*name, error);
    if (!kernel) {
      host.err << "zolt: ZOLT_KERNEL=" << printable(*name) << ": " << error << "\n" << std::flush;
      return 1;
    }
  }
  // The device outlives everything that draws on it; destroying it restores the terminal.
  std::unique_ptr<device> dev = host.open_device(error);
  if (!dev) {
    host.err << "zolt: " << error << "\n" << std::flush;
    return 1;
  }
  const std::optional<std::filesystem::path> library = installed_library(host.self);
  if (cl.home) {
    // The library's files are drawn for one screen: the one the terminal has now, whose
    // folder is named for its lines.
    const std::string lines = std::to_string(pc::screen_for(dev->has_tall_display()).lines);
    const std::filesystem::path folder = *data_home / lines;
    std::error_code opened;
    if (make_home_folder(folder, library ? std::optional(*library / lines) : std::nullopt, error))
      files = posix_file_system::open_folder(folder, opened);
    if (!files) {
      dev.reset();
      host.err << "zolt: cannot play in " << printable(folder.string()) << ": "
               << (opened ? opened.message() : printable(error)) << "\n"
               << std::flush;
      return 1;
    }
  }
  const game_result r = play_game(*dev, *files, *kernel);
  dev.reset();
  if (!r.message.empty()) host.err << "zolt: " << printable(r.message) << "\n" << std::flush;
  if (r.picked_from_empty_list) host.err << "zolt: " << library_hint(library) << "\n" << std::flush;
  return r.status;
}

}  // namespace zolt
