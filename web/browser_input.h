// What the web page needs from the program's side, free of the browser so that it can be
// tested natively: the browser's key names turned into PC keystrokes (the table in
// console/keys.h, as the terminal's input parser gives them), and the cells the page paints,
// with the mouse pointer laid over them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/device.h"
#include "pc/display_mode.h"

namespace zolt::web {

// The keystroke of a browser keydown, given its KeyboardEvent.key and whether Ctrl or Alt
// was held; none for keys the PC program never sees (Shift alone, Alt combinations, keys
// whose character code page 437 lacks).
std::optional<key_event> browser_key(std::string_view key, bool ctrl, bool alt);

// One frame of the page: character and attribute of every cell of the visible lines, in
// reading order, with the pointer's cell already masked.
struct frame {
  std::array<std::uint8_t, screen::COLUMNS * screen::MAX_LINES * 2> cells{};
  int lines = pc::SHORT_SCREEN.lines;
  int cursor_row = 0;
  int cursor_col = 0;
  bool cursor_visible = false;
};

// Fills f from the model and the pointer, by the rules of console/view.h.
void compose_frame(const screen& model, const std::optional<pointer_overlay>& pointer, frame& f);

}  // namespace zolt::web
