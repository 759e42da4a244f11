// ZOLT: grows a colony of cells in the terminal. The process's own parts (its streams, the
// terminal, the path of its file) are handed to the program here and nowhere else.
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "control/program.h"
#include "terminal/terminal_device.h"

namespace {

// The program's own file, as the kernel knows it.
std::optional<std::filesystem::path> this_program() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return self;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const zolt::program_host host{
      .out = std::cout,
      .err = std::cerr,
      .self = this_program(),
      .env = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) return std::nullopt;
        return value;
      },
      .open_device = [](std::string& error) -> std::unique_ptr<zolt::device> {
        return zolt::terminal_device::open({}, error);
      },
  };
  return zolt::run_program(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), host);
}
