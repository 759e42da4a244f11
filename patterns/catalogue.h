// The pattern files of the current directory: which names are pattern files, and the scan
// of the directory into the sorted list that the list screen shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "patterns/file_system.h"

namespace zolt {

// The list and whether it must be scanned again, kept for the whole run of the program.
struct pattern_catalogue {
  std::vector<std::string> pattern_list;  // ascending, byte by byte as unsigned values
  std::size_t pattern_count = 0;          // the names found, drawn or not
  bool list_stale = true;                 // scan again before the next pick
};

// True for a pattern file's name: one that ends in ".zol", in any letter case.
bool is_pattern_name(std::string_view name);
// True for a name the list shows: a pattern file's name that is not hidden (begins with no
// dot), as the old directory search skipped hidden files.
bool is_listed_pattern(std::string_view name);

// Scans the current directory for pattern files (regular files, or links to them, not
// hidden ones, whose names begin with a dot) into
// cat.pattern_list, whole names in unsigned byte order; returns their number. A directory
// that cannot be read gives an empty list.
std::size_t build_pattern_list(pattern_catalogue& cat, file_system& files);

}  // namespace zolt
