/*
 * Reads a saved pattern file through the given file system and converts it to RLE, returning the
 * text or the reason for failure.
 */
#include "web/link.h"

#include <optional>

#include "convert/command.h"
#include "convert/conversion.h"

namespace zolt::web {

link_rle pattern_rle(const std::string& name, file_system& files) {
  link_rle r;
  convert::request asked{.file = name, .to = convert::format::rle};
  std::string bytes;
  if (const std::optional<std::string> unread = convert::read_input_file(
          files, name, [&files](const std::string& n) { return files.exists(n); }, bytes)) {
    r.message = convert::said(convert::shown_input(asked), {0, *unread});
    return r;
  }
  asked.input = bytes;
  convert::result c = convert::convert(asked);
  r.ok = c.ok();
  // Built before the output is moved out of c, since said reads c.
  r.message = convert::said(asked, c);
  if (r.ok) r.rle = std::move(c.output);
  return r;
}

}  // namespace zolt::web
