#include "web/import.h"

#include <sstream>
#include <utility>
#include <vector>

#include "convert/command.h"

namespace zolt::web {

std::string imported_name(std::string_view original) {
  const std::size_t slash = original.find_last_of("/\\");
  if (slash != std::string_view::npos) original.remove_prefix(slash + 1);
  std::string stem;
  for (char c : original.substr(0, original.find('.'))) {
    if (stem.size() == 8) break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) stem += c;
  }
  return (stem.empty() ? std::string("IMPORT") : stem) + ".ZOL";
}

namespace {

// The imported name, or, when a pattern file has it, the first free one of the same stem
// with a number in its last places (GLIDER2.ZOL, ... GLIDE123.ZOL): the page has no way to
// delete or rename a file, so refusing would leave the user stuck. Empty when none is free.
std::string free_name(const std::string& name, file_system& files) {
  if (!files.exists(name)) return name;
  const std::string stem = name.substr(0, name.size() - 4);
  for (int n = 2; n < 1000; ++n) {
    const std::string number = std::to_string(n);
    const std::string candidate = stem.substr(0, 8 - number.size()) + number + ".ZOL";
    if (!files.exists(candidate)) return candidate;
  }
  return "";
}

}  // namespace

conversion convert_in_page(const std::vector<std::string>& args, file_system& files,
                           std::string input_name) {
  std::istringstream in;
  std::ostringstream out, err;
  convert::command_io io{
      .in = in,
      .out = out,
      .err = err,
      .files = files,
      .exists = [&files](const std::string& name) { return files.exists(name); },
      .input_name = std::move(input_name),
  };
  const bool ok = convert::run_command(args, io) == convert::STATUS_OK;
  return {ok, out.str(), err.str()};
}

import_result import_pattern(const std::string& path, std::string_view original, int lines,
                             file_system& files) {
  import_result r;
  r.saved_as = free_name(imported_name(original), files);
  if (r.saved_as.empty()) {
    r.message = "Every name for " + imported_name(original) + " is taken.\n";
    return r;
  }
  const std::vector<std::string> args = {"--lines", std::to_string(lines), path, r.saved_as};
  // The temporary copy is told by the user's own file name, and titled by it.
  const conversion c = convert_in_page(args, files, std::string(original));
  r.ok = c.ok;
  r.message = c.err + c.out;
  if (!r.ok) r.saved_as.clear();
  return r;
}

}  // namespace zolt::web
