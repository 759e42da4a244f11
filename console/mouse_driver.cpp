/*
 * Turns mouse reports into state that a program reads back through calls carrying four register
 * words. Reports come in through apply(), call() answers questions and changes settings, and
 * overlay() gives the pointer in cells for drawing; the three meet only in the fields of this
 * object. Positions are kept in driver units, and a new position or range is followed by clamp(),
 * except in reset(), which sets matching values itself. Counts of presses and releases pile up
 * until the call that reads them, or a reset, clears them.
 */
#include "console/mouse_driver.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "console/screen.h"

namespace zolt {

void mouse_driver::apply(const mouse_event& e) {
  // Must be read before buttons_ takes the new word, or the release test at the end could never
  // succeed.
  const bool left_was_down = buttons_ & MOUSE_LEFT;
  x_ = e.col * UNITS_PER_CELL;
  y_ = e.row * UNITS_PER_CELL;
  clamp();
  // Keeps only the bits that were clear before: with buttons_ 1 and a report of 3, went_down is 2
  // and just presses_[1] grows.
  const std::uint16_t went_down = e.buttons & ~buttons_;
  buttons_ = e.buttons;
  for (std::uint16_t b = 0; b < MOUSE_BUTTONS_COUNTED; ++b) {
    if (!(went_down & (1u << b))) continue;
    press_count& p = presses_[b];
    // Stops at 0xFFFF, since a wrap to 0 would read as no press.
    if (p.count < 0xFFFF) ++p.count;
    p.x = x_;
    p.y = y_;
  }
  if (left_was_down && !(buttons_ & MOUSE_LEFT)) {
    if (left_releases_ < 0xFFFF) ++left_releases_;
    release_x_ = x_;
    release_y_ = y_;
  }
}

void mouse_driver::clamp() {
  // Within the ranges, and never off the screen whatever the ranges say.
  x_ = std::clamp(std::clamp(x_, min_x_, max_x_), 0, screen::COLUMNS * UNITS_PER_CELL - 1);
  y_ = std::clamp(std::clamp(y_, min_y_, max_y_), 0, screen_lines_ * UNITS_PER_CELL - 1);
}

// Leaves buttons_ alone, so a button held through a reset is not counted as pressed again by the
// next report.
void mouse_driver::reset(int screen_lines) {
  screen_lines_ = screen_lines;
  show_count_ = -1;
  min_x_ = 0;
  max_x_ = screen::COLUMNS * UNITS_PER_CELL - 1;
  min_y_ = 0;
  max_y_ = screen_lines * UNITS_PER_CELL - 1;
  x_ = screen::COLUMNS / 2 * UNITS_PER_CELL;
  y_ = screen_lines / 2 * UNITS_PER_CELL;
  for (press_count& p : presses_)
    p = {};
  left_releases_ = 0;
  release_x_ = release_y_ = 0;
  screen_mask_ = POINTER_SCREEN_MASK;
  pointer_mask_ = POINTER_CURSOR_MASK;
}

void mouse_driver::call(mouse_regs& r, int screen_lines) {
  screen_lines_ = screen_lines;
  // A range may be given either way round; the driver orders it.
  auto range = [](std::uint16_t a, std::uint16_t b) {
    // Read as signed, so 0xFFF8 is -8. The ordering below is needed because std::clamp requires
    // its low bound not to exceed the high one.
    int lo = static_cast<std::int16_t>(a), hi = static_cast<std::int16_t>(b);
    if (lo > hi) std::swap(lo, hi);
    return std::pair{lo, hi};
  };
  switch (r.ax) {
    case MOUSE_RESET:
      reset(screen_lines);
      r.ax = 0xFFFF;
      r.bx = 2;
      break;
    case MOUSE_SHOW_POINTER:
      // Shows stop at 0 but hides go on down, so two hides need two shows.
      if (show_count_ < 0) ++show_count_;
      break;
    case MOUSE_HIDE_POINTER:
      --show_count_;
      break;
    case MOUSE_GET_STATE:
      r.bx = buttons_;
      r.cx = static_cast<std::uint16_t>(x_);
      r.dx = static_cast<std::uint16_t>(y_);
      break;
    case MOUSE_SET_POSITION:
      x_ = static_cast<std::int16_t>(r.cx);
      y_ = static_cast<std::int16_t>(r.dx);
      clamp();
      break;
    case MOUSE_GET_PRESSES:
      r.ax = buttons_;
      if (r.bx < MOUSE_BUTTONS_COUNTED) {
        press_count& p = presses_[r.bx];
        r.bx = p.count;
        r.cx = static_cast<std::uint16_t>(p.x);
        r.dx = static_cast<std::uint16_t>(p.y);
        p.count = 0;
      } else {
        r.bx = r.cx = r.dx = 0;
      }
      break;
    case MOUSE_GET_RELEASES:
      // Only the left button's releases are counted; the program asks for no other.
      r.ax = buttons_;
      if (r.bx == 0) {
        r.bx = left_releases_;
        r.cx = static_cast<std::uint16_t>(release_x_);
        r.dx = static_cast<std::uint16_t>(release_y_);
        left_releases_ = 0;
      } else {
        r.bx = r.cx = r.dx = 0;
      }
      break;
    case MOUSE_SET_X_RANGE:
      std::tie(min_x_, max_x_) = range(r.cx, r.dx);
      clamp();
      break;
    case MOUSE_SET_Y_RANGE:
      std::tie(min_y_, max_y_) = range(r.cx, r.dx);
      clamp();
      break;
    case MOUSE_SET_TEXT_POINTER:
      if (r.bx == 0) {
        screen_mask_ = r.cx;
        pointer_mask_ = r.dx;
      }
      break;
    default:
      break;
  }
}

std::optional<pointer_overlay> mouse_driver::overlay() const {
  if (show_count_ != 0) return std::nullopt;
  return pointer_overlay{y_ / UNITS_PER_CELL, x_ / UNITS_PER_CELL, screen_mask_, pointer_mask_};
}

}  // namespace zolt
