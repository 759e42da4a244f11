// Links that carry a pattern: the RLE a link holds for a saved pattern file, made by
// zolt-convert's own conversion, so that the link reads back as the file does. links.js
// puts it in the link's fragment; opening the link imports it as a file is imported.
#pragma once

#include <string>

#include "patterns/file_system.h"

namespace zolt::web {

struct link_rle {
  bool ok = false;
  std::string rle;      // the whole RLE file, when ok: its title (#N) and place (#C) too
  std::string message;  // what the conversion said: why not, or a warning
};

// The RLE of the pattern file name in the current directory of files.
link_rle pattern_rle(const std::string& name, file_system& files);

}  // namespace zolt::web
