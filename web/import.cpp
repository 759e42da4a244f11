#include "web/import.h"

#include <sstream>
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

import_result import_pattern(const std::string& path, std::string_view original, int lines,
                             file_system& files) {
  import_result r;
  r.saved_as = imported_name(original);
  std::istringstream in;
  std::ostringstream out, err;
  convert::command_io io{
      .in = in,
      .out = out,
      .err = err,
      .files = files,
      .exists = [&files](const std::string& name) { return files.exists(name); },
  };
  const std::vector<std::string> args = {"--lines", std::to_string(lines), path, r.saved_as};
  r.ok = convert::run_command(args, io) == convert::STATUS_OK;
  r.message = err.str() + out.str();
  if (!r.ok) r.saved_as.clear();
  return r;
}

}  // namespace zolt::web
