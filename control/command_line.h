// What the command line asks of zolt: to play (in the current directory, a given one or the
// user's own), or
// only to print its usage or its version, without a terminal. Anything else is a usage error.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zolt {

struct command_line {
  enum class action { play, help, version, usage_error };
  action what = action::play;
  std::optional<std::filesystem::path> directory;  // where to play; the current one if none
  bool home = false;  // --home: in the folder of the user's own (control/home_folder.h)
  std::string error;  // for a usage error: what was wrong
};

// argv without the program's name.
command_line parse_command_line(const std::vector<std::string>& args);

// The keys of every screen, as --help lists them, save the one that works everywhere (Ctrl-C
// ends ZOLT), which a host may give otherwise: the web page keeps Ctrl-C for its copy.
std::string keys_text();

// The text of --help. `library` is where the installed pattern library lives, when found.
std::string usage_text(const std::optional<std::filesystem::path>& library);

// The line that follows "Error opening" when the list had no pattern file: where the
// library is (as usage_text says) and how to play it.
std::string library_hint(const std::optional<std::filesystem::path>& library);

// The installed pattern library next to the program whose file is self
// (PREFIX/share/zolt/patterns when self is PREFIX/bin/zolt), if it is there.
std::optional<std::filesystem::path> installed_library(
    const std::optional<std::filesystem::path>& self);

}  // namespace zolt
