#include "web/link.h"

#include <sstream>
#include <vector>

#include "convert/command.h"

namespace zolt::web {

link_rle pattern_rle(const std::string& name, file_system& files) {
  std::istringstream in;
  std::ostringstream out, err;
  convert::command_io io{
      .in = in,
      .out = out,
      .err = err,
      .files = files,
      .exists = [&files](const std::string& n) { return files.exists(n); },
  };
  // After "--" a name that begins with a dash is still a file.
  const std::vector<std::string> args = {"--to", "rle", "--", name, "-"};
  link_rle r;
  r.ok = convert::run_command(args, io) == convert::STATUS_OK;
  if (r.ok) r.rle = out.str();
  r.message = err.str();
  return r;
}

}  // namespace zolt::web
