// zolt-convert: converts Life patterns between the common text formats and ZOLT pattern
// files. Everything but the real streams and file system lives in the convert library.
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "convert/command.h"
#include "patterns/file_system.h"

int main(int argc, char** argv) {
  // An OUTPUT past the file size limit (ulimit -f) would raise SIGXFSZ and end the converter
  // without a word, its temporary left behind. Ignored, the write fails with EFBIG instead:
  // the temporary is removed and the OUTPUT is told as one that cannot be written.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  zolt::posix_file_system files;
  zolt::convert::command_io io{
      .in = std::cin,
      .out = std::cout,
      .err = std::cerr,
      .files = files,
      .exists =
          [](const std::string& name) {
            std::error_code error;
            return std::filesystem::exists(std::filesystem::symlink_status(name, error));
          },
  };
  return zolt::convert::run_command(args, io);
}
