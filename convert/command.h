// The command line of zolt-convert: its options, the files and streams it reads and
// writes, and the exit statuses, around the conversion call (convert/conversion.h). The
// executable only hands it the real streams and file system, so that tests can run the
// whole command in memory.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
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

// Reads a whole INPUT from in into bytes, or says why not: one past INPUT_LIMIT is not read
// further.
std::optional<std::string> read_input(std::istream& in, std::string& bytes);
// Reads the file name of files into bytes, or says why not; exists tells a missing file from
// one that cannot be read.
std::optional<std::string> read_input_file(file_system& files, const std::string& name,
                                           const std::function<bool(const std::string&)>& exists,
                                           std::string& bytes);
// Writes bytes as the file name in one final step: a new file only, or with replace in place
// of whatever file has the name. Says why not, the file then as it was.
std::optional<std::string> write_output_file(file_system& files, const std::string& name,
                                             std::string_view bytes, bool replace);

// The project's version, as CMake knows it.
std::string_view version();

// Runs zolt-convert with these arguments (the program's name not among them); returns its
// exit status.
int run_command(const std::vector<std::string>& args, command_io& io);

}  // namespace zolt::convert
