// Reading the screen model back as text, for comparing with an expected picture.
#pragma once

#include <string>

#include "console/screen.h"

namespace zolt::testing {

// The characters of one row, trailing blanks dropped.
std::string row_text(const screen& s, int row);
// Rows first to last joined by "\n", each with its trailing blanks dropped.
std::string screen_text(const screen& s, int first, int last);

}  // namespace zolt::testing
