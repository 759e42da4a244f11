// What the web page needs from the program's side, free of the browser so that it can be
// tested natively: the browser's key names turned into PC keystrokes (the table in
// console/keys.h, as the terminal's input parser gives them), the input queue that holds
// back reports behind a change of the buttons as the terminal does, and the cells the page
// paints, with the mouse pointer laid over them.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "console/device.h"

namespace zolt::web {

// The keystroke of a browser keydown, given its KeyboardEvent.key and whether Ctrl or Alt
// was held; none for keys the PC program never sees (Shift alone, Alt combinations, keys
// whose character code page 437 lacks).
std::optional<key_event> browser_key(std::string_view key, bool ctrl, bool alt);

// Input from the page in arrival order. Reports behind a change of the buttons are held
// back for BUTTON_SETTLE (console/poll_rhythm.h), so that a press and its release queued in
// one go each meet a poll of the editor's or the picker's loop.
class input_queue {
 public:
  void push(const input_event& e) { pending_.push_back(e); }
  bool empty() const { return pending_.empty(); }
  // The time before which nothing more may be taken; past times when nothing is held.
  nanos held_until() const { return hold_until_; }
  // Moves what may be taken at time now to out, up to and including the first report that
  // changes the buttons.
  void take(nanos now, std::vector<input_event>& out);

 private:
  std::deque<input_event> pending_;
  std::uint16_t delivered_buttons_ = 0;
  nanos hold_until_{0};
};

// One frame of the page: character and attribute of every cell of the visible lines, in
// reading order, with the pointer's cell already masked.
struct frame {
  std::array<std::uint8_t, screen::COLUMNS * screen::MAX_LINES * 2> cells{};
  int lines = 25;
  int cursor_row = 0;
  int cursor_col = 0;
  bool cursor_visible = false;
};

// Fills f from the model and the pointer (the cell under it shows (word AND screen mask)
// XOR pointer mask).
void compose_frame(const screen& model, const std::optional<pointer_overlay>& pointer, frame& f);

}  // namespace zolt::web
