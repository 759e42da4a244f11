// Importing a pattern file from the user's disk into the page's working directory, by
// zolt-convert's own conversion call, so that every format it reads is taken, and refused
// with its messages.
#pragma once

#include <string>
#include <string_view>

#include "patterns/file_system.h"
#include "pc/display_mode.h"

namespace zolt::web {

struct import_result {
  bool ok = false;
  std::string saved_as;  // the pattern file written, when ok
  std::string message;   // what the conversion said, for the page to show
};

// The pattern file name an imported file gets: the letters and digits of its base name
// before the first dot, upper case, at most eight, and ".ZOL"; "IMPORT.ZOL" when none.
std::string imported_name(std::string_view original);

// Converts the file at path (whose ending names its format) into a pattern file for the
// screen in the current directory of files, named for original. An
// existing pattern file is never replaced: the name then takes a number (GLIDER2.ZOL). The
// messages name original, not path, and a pattern that names none is titled by original's
// base name, as the command line titles the file it reads.
import_result import_pattern(const std::string& path, std::string_view original,
                             const pc::text_screen& screen, file_system& files);

}  // namespace zolt::web
