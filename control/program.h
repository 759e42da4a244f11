// The whole of zolt as its main runs it: the command line answered, the folder it plays in
// opened as its file system, the device opened, the game played and its end told. What
// touches the process (the real streams, the terminal, where the program's file is) comes
// from the caller, so that a test can run all of it in a folder of its own, headless.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/device.h"
#include "control/home_folder.h"

namespace zolt {

struct program_host {
  std::ostream& out;  // --help and --version
  std::ostream& err;  // mistakes, and the message the game ends with
  // The program's own file, near which the installed pattern library is looked for; none
  // when it is not known.
  std::optional<std::filesystem::path> self;
  // The process's environment, for the folder --home plays in.
  environment env;
  // The device to play on, opened once the command line asks to play; nullptr with why in
  // error when there is none. Destroying it gives the terminal back.
  std::function<std::unique_ptr<device>(std::string& error)> open_device;
};

// Runs zolt with args (argv without the program's name); returns its exit status. It plays
// in the directory args name, the user's own for --home, or else in the current one, never
// changing the current one.
int run_program(const std::vector<std::string>& args, const program_host& host);

}  // namespace zolt
