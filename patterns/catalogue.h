// The pattern files of the current directory: which names are pattern files, and the scan
// of the directory into the sorted list that the list screen shows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "patterns/file_system.h"

namespace zolt {

// The list and when it was scanned, kept for the whole run of the program.
struct pattern_catalogue {
  std::vector<std::string> pattern_list;  // ascending, byte by byte as unsigned values
  std::size_t pattern_count = 0;          // the names found, drawn or not
  // The list must be scanned again before the next pick: set when the program starts and
  // after every choice that leads to the editor and so perhaps to a save.
  bool list_stale = true;
  // The file system's changes() at the last scan; none before the first.
  std::optional<std::size_t> scanned_at = std::nullopt;
  // The name the next pick starts on instead of the first, when the list shows it; the pick
  // clears it. The web page sets it for a pattern opened from a link.
  std::string next_pick{};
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

// Before a pick: scans the directory into cat.pattern_list and cat.pattern_count when the
// list is stale or when files has changed the folder since the last scan (a save, an import
// from the web page); otherwise keeps the list it has. Clears list_stale either way. True
// when it scanned. A change that did not go through files is seen only at the next scan.
bool refresh_pattern_list(pattern_catalogue& cat, file_system& files);

}  // namespace zolt
