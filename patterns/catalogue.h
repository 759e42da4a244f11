// The pattern files of the current directory: the scan into a sorted list, the full-screen
// list of up to 126 names in six bands, and the picker, in which the highlight follows the
// mouse pointer and a release of the left button confirms. The keys work it too, with a
// mouse or without: the arrows, Home and End move the highlight, Enter confirms, Esc goes
// back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "patterns/file_system.h"

namespace zolt {

// The names the list screen has room for: six bands of 21.
inline constexpr std::size_t LIST_BANDS = 6;
inline constexpr std::size_t BAND_ROWS = 21;
inline constexpr std::size_t LIST_CAPACITY = LIST_BANDS * BAND_ROWS;

inline constexpr std::uint8_t LIST_SCREEN_ATTR = 0x13;
inline constexpr std::uint8_t LIST_FRAME_ATTR = 0x1C;
inline constexpr std::uint8_t LIST_NAME_ATTR = 0x1B;
inline constexpr std::uint8_t LIST_HIGHLIGHT_ATTR = 0x4B;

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

// Draws the list screen: the title, the rule, the first 126 names (the first highlighted)
// and the bars, every character through write_char_attr. The caller has set the 25-line
// mode and cleared the screen in LIST_SCREEN_ATTR.
void draw_pattern_list(console& con, const pattern_catalogue& cat);

// Draws name number index (0 to 125) in attr: its base name, the part before the first
// ".", cut or padded with blanks to 8 cells.
void draw_list_entry(console& con, std::size_t index, std::string_view name, std::uint8_t attr);

// Lets the user choose among the first min(count, 126) names of the list, starting on the
// first, with the mouse where there is one and with the keys in any case; returns the name
// highlighted when the choice was confirmed (an empty name when there is none), or nullopt
// when the user went back with Esc.
std::optional<std::string> pick_pattern(console& con, const pattern_catalogue& cat,
                                        std::size_t count);

}  // namespace zolt
