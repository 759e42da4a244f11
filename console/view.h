// How every device shows the screen model: the mouse driver's text pointer drawn over a
// cell, and where the hardware cursor shows. The terminal and the web page both draw by
// these rules, so that they show the same screen.
#pragma once

#include <optional>

#include "console/device.h"
#include "console/screen.h"

namespace zolt {

// The cell at row, col as it shows: under the pointer, (word AND screen mask) XOR pointer
// mask, the word being attribute * 256 + character; elsewhere the model's cell.
screen_cell shown_cell(const screen& model, const std::optional<pointer_overlay>& pointer, int row,
                       int col);

struct cursor_place {
  int row = 0;
  int col = 0;
  friend bool operator==(const cursor_place&, const cursor_place&) = default;
};

// Where the cursor shows, when it shows. A cursor just past the last column (a character was
// written there and the wrap waits for the next) shows on the last column, as a terminal
// shows its own in that state.
std::optional<cursor_place> shown_cursor(const screen& model);

}  // namespace zolt
