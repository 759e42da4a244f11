// Reading the screen model back as text, for comparing with an expected picture.
#pragma once

#include <string>
#include <string_view>

#include "console/screen.h"

namespace zolt::testing {

// The characters of one row, trailing blanks dropped.
std::string row_text(const screen& s, int row);
// Rows first to last joined by "\n", each with its trailing blanks dropped.
std::string screen_text(const screen& s, int first, int last);
// As screen_text, with the double-line frame's code page 437 glyphs shown as the UTF-8 box
// characters they are, so expected pictures read like the screen.
std::string picture(const screen& s, int first, int last);
// A picture written as a raw string that starts on the line after its opening quote.
std::string lines(std::string_view text);

// A model of lines lines whose every cell, hidden lines too, differs from its neighbours: a
// cell drawn from the wrong place shows.
screen patterned_screen(int lines);

}  // namespace zolt::testing
