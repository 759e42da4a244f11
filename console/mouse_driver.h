// The mouse driver the program talks to through mouse_call: pointer position in the
// driver's units of 8 per text cell, the button word, the counts of presses of each button
// and of left-button releases,
// the show/hide counter, the pointer's ranges and the software text pointer's masks.
// It follows the terminal's reports in the order they came.
#pragma once

#include <cstdint>
#include <optional>

#include "console/device.h"
#include "console/mouse_functions.h"
#include "pc/display_mode.h"

namespace zolt {

// The four words of a driver call: the function number goes in ax, answers come back in
// the same words.
struct mouse_regs {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
};

class mouse_driver {
 public:
  static constexpr int UNITS_PER_CELL = MOUSE_UNITS_PER_CELL;

  // Follows one report: the pointer moves to the reported cell (kept within the ranges), a
  // button that went down counts as a press, and a left button that went up as a release.
  void apply(const mouse_event& e);
  // Carries out the functions of mouse_functions.h; others answer nothing.
  // screen_lines is the number of lines the screen shows, for the reset's ranges.
  void call(mouse_regs& regs, int screen_lines);
  // The text pointer to draw, when it is shown.
  std::optional<pointer_overlay> overlay() const;

 private:
  void reset(int screen_lines);
  void clamp();

  int x_ = 0;
  int y_ = 0;
  std::uint16_t buttons_ = 0;
  struct press_count {
    std::uint16_t count = 0;
    int x = 0, y = 0;  // where the last one happened
  };
  press_count presses_[MOUSE_BUTTONS_COUNTED] = {};
  std::uint16_t left_releases_ = 0;
  int release_x_ = 0;
  int release_y_ = 0;
  int show_count_ = -1;  // the pointer shows at 0
  int screen_lines_ = pc::SHORT_SCREEN.lines;
  int min_x_ = 0, max_x_ = 639;
  int min_y_ = 0, max_y_ = 199;
  std::uint16_t screen_mask_ = POINTER_SCREEN_MASK;
  std::uint16_t pointer_mask_ = POINTER_CURSOR_MASK;
};

}  // namespace zolt
