// The "Options Menu" window that the main menu and the play menu both open: a prompt,
// then one numbered item a row, in a framed window at row 4, column 4.
#pragma once

#include <initializer_list>

#include "kit/window.h"

namespace zolt {

// Opens the window, width by height, with the prompt on row 1 and the items from row 3
// on, and leaves the cursor after the prompt. Items are printed as they are given.
window open_options_menu(window_kit& kit, int width, int height,
                         std::initializer_list<const char*> items);

}  // namespace zolt
