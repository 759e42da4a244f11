// The command line of zolt-convert: its options, the formats named by file endings, the
// messages and the exit statuses. The executable only hands it the real streams and file
// system, so that tests can run the whole command in memory.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "patterns/file_system.h"

namespace zolt::convert {

inline constexpr int STATUS_OK = 0;
inline constexpr int STATUS_BAD_INPUT = 1;
inline constexpr int STATUS_USAGE = 2;

struct command_io {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  file_system& files;
  // Whether something already has this name (a file, a directory, even a dangling link),
  // which only --force may replace.
  std::function<bool(const std::string&)> exists;
  // The name the INPUT goes by in messages and, for a pattern that names none, in its title,
  // when not its own path: a temporary copy of a file is then told by the file's name.
  std::string input_name = {};
};

// The project's version, as CMake knows it.
std::string_view version();

// Runs zolt-convert with these arguments (the program's name not among them); returns its
// exit status.
int run_command(const std::vector<std::string>& args, command_io& io);

}  // namespace zolt::convert
