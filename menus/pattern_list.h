// The list screen of the pattern files and the picker on it: up to 126 names in six bands,
// in which the highlight follows the mouse pointer and a release of the left button
// confirms. The keys work it too, with a mouse or without: the arrows, Home and End move the
// highlight, Enter confirms, Esc goes back. The names come from the catalogue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "patterns/catalogue.h"

namespace zolt {

// The names the list screen has room for: six bands of 21.
inline constexpr std::size_t LIST_BANDS = 6;
inline constexpr std::size_t BAND_ROWS = 21;
inline constexpr std::size_t LIST_CAPACITY = LIST_BANDS * BAND_ROWS;

// Where the list screen parks the hardware cursor: below the 25 visible rows, out of sight.
inline constexpr int LIST_PARKED_ROW = 26;
inline constexpr int LIST_PARKED_COL = 1;

inline constexpr std::uint8_t LIST_FRAME_ATTR = 0x1C;
inline constexpr std::uint8_t LIST_NAME_ATTR = 0x1B;
inline constexpr std::uint8_t LIST_HIGHLIGHT_ATTR = 0x4B;

// Draws the list screen: the title, the rule, the first 126 names (the first highlighted)
// and the bars, every character through write_char_attr. The caller has set the 25-line
// mode and cleared the screen in pc::LIST_FILL.
void draw_pattern_list(console& con, const pattern_catalogue& cat);

// Draws name number index (0 to 125) in attr: its base name, the part before the first
// ".", cut or padded with blanks to 8 cells.
void draw_list_entry(console& con, std::size_t index, std::string_view name, std::uint8_t attr);

// Lets the user choose among the first min(count, 126) names of the list, starting on the
// first (or on cat.next_pick when it is among them, which the pick then clears), with the
// mouse where there is one and with the keys in any case; returns the name highlighted when
// the choice was confirmed (an empty name when there is none), or nullopt when the user went
// back with Esc.
std::optional<std::string> pick_pattern(console& con, pattern_catalogue& cat, std::size_t count);

}  // namespace zolt
