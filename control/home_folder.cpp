#include "control/home_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <memory>
#include <system_error>

#include "patterns/catalogue.h"
#include "patterns/file_system.h"

namespace zolt {

namespace fs = std::filesystem;

std::optional<fs::path> zolt_data_home(const environment& env, std::string& error) {
  const std::optional<std::string> xdg = env("XDG_DATA_HOME");
  if (xdg && !xdg->empty() && fs::path(*xdg).is_absolute()) return fs::path(*xdg) / "zolt";
  const std::optional<std::string> home = env("HOME");
  if (!home || home->empty() || !fs::path(*home).is_absolute()) {
    // A relative one would be taken from the current directory: the folder a launcher
    // happened to start in, which is what --home is for avoiding.
    error = !home || home->empty() ? "HOME is not set" : "HOME is not an absolute path";
    error += ", so there is no folder of your own to play in: give zolt a DIRECTORY";
    return std::nullopt;
  }
  return fs::path(*home) / ".local" / "share" / "zolt";
}

namespace {

// Copies every pattern file of from into to, each created as a new file.
bool copy_patterns(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  const std::unique_ptr<posix_file_system> source = posix_file_system::open_folder(from, ec);
  if (!source) {
    error = "cannot read the pattern library " + from.string() + ": " + ec.message();
    return false;
  }
  const std::unique_ptr<posix_file_system> target = posix_file_system::open_folder(to, ec);
  if (!target) {
    error = ec.message();
    return false;
  }
  for (const std::string& name : source->list_files(is_pattern_name)) {
    const std::unique_ptr<std::istream> in = source->open_for_reading(name);
    const std::unique_ptr<file_replacement> out = in ? target->create(name) : nullptr;
    if (!out) {
      error = "cannot copy " + (from / name).string();
      return false;
    }
    const std::string bytes{std::istreambuf_iterator<char>(*in), {}};
    if (in->bad() || !out->write(bytes) || !out->commit()) {
      error = "cannot copy " + (from / name).string();
      return false;
    }
  }
  return true;
}

}  // namespace

bool make_home_folder(const fs::path& folder, const std::optional<fs::path>& library,
                      std::string& error) {
  std::error_code ec;
  // Anything with the name, even a link to nowhere, is the user's: it is played in or
  // refused as it is, never made again.
  if (fs::symlink_status(folder, ec).type() != fs::file_type::not_found) return true;
  fs::create_directories(folder.parent_path(), ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  // Hidden beside the folder, and this process's own.
  const fs::path filling = folder.parent_path() / ("." + folder.filename().string() + ".new-" +
                                                   std::to_string(::getpid()));
  fs::remove_all(filling, ec);  // left by an earlier zolt of this number, cut short
  if (::mkdir(filling.c_str(), 0777) != 0) {
    error = std::error_code(errno, std::generic_category()).message();
    return false;
  }
  if (library && !copy_patterns(*library, filling, error)) {
    fs::remove_all(filling, ec);
    return false;
  }
  std::error_code renamed;
  fs::rename(filling, folder, renamed);
  if (!renamed) return true;
  fs::remove_all(filling, ec);
  // Another zolt, started at the same time, made it first: that one is played in.
  if (fs::is_directory(folder, ec)) return true;
  error = renamed.message();
  return false;
}

}  // namespace zolt
