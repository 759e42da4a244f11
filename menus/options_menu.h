// The "Options Menu" window that the main menu and the play menu both open: a prompt,
// then one numbered item a row, in a framed window at row 4, column 4, and the read of the
// menu's key, typed or clicked.
#pragma once

#include <cstdint>
#include <span>

#include "kit/window.h"

namespace zolt {

// Opens the window, width by height, with the prompt on row 1 and the items from row 3
// on, and leaves the cursor after the prompt. Items are printed as they are given.
window open_options_menu(window_kit& kit, int width, int height,
                         std::span<const char* const> items);

// Waits for the menu's next key: a keystroke, or a left click on the line of one of the
// items the menu shows, which types the item's first character, its digit.
std::uint8_t read_option_key(window_kit& kit, const window& menu,
                             std::span<const char* const> items);

}  // namespace zolt
