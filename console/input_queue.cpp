#include "console/input_queue.h"

#include <algorithm>

#include "console/poll_rhythm.h"
#include "console/screen.h"

namespace zolt {

std::optional<mouse_event> pointer_on_screen::take(const mouse_event& report, int lines) {
  // Let go anywhere, a button pressed off the screen is free to press again.
  pressed_off_ &= report.buttons;
  const bool on =
      report.col >= 0 && report.col < screen::COLUMNS && report.row >= 0 && report.row < lines;
  if (!on) pressed_off_ |= report.buttons & static_cast<std::uint16_t>(~last_.buttons);
  // Past the screen's edge the pointer stays on the edge, as the PC's driver keeps it.
  const mouse_event m{std::clamp(report.col, 0, screen::COLUMNS - 1),
                      std::clamp(report.row, 0, std::max(lines, 1) - 1),
                      static_cast<std::uint16_t>(report.buttons & ~pressed_off_)};
  if (!on && m == last_) return std::nullopt;
  return last_ = m;
}

namespace {

bool breaks(const key_event& k, ctrl_c c) {
  return k.ch == KEY_CTRL_C && c == ctrl_c::ends_program;
}

}  // namespace

bool input_queue::queued::changes_buttons() const {
  const auto* m = std::get_if<mouse_event>(&event);
  return m && m->buttons != buttons_before;
}

void input_queue::arrive(const input_event& e) {
  if (const auto* k = std::get_if<key_event>(&e)) {
    // Ctrl-C ends the program the moment it arrives, whatever the program is doing or
    // waiting for, and whatever waits before it: in a terminal it is the way out that every
    // user knows. Only a line input reads it as a key, in its turn.
    if (breaks(*k, break_key_)) throw program_exit{CTRL_C_STATUS};
    if (line_keys_ >= MAX_KEYS) {
      dropped_ = true;
      return;
    }
    line_.push_back({e});
    ++line_keys_;
    return;
  }
  const std::uint16_t before = pointer_.last().buttons;
  const std::optional<mouse_event> m = pointer_.take(std::get<mouse_event>(e), lines_);
  if (!m) return;
  const bool changes = m->buttons != before;
  const bool last_is_report =
      !line_.empty() && std::holds_alternative<mouse_event>(line_.back().event);
  if (full_ && last_is_report) {
    // Full: the report takes the place of the last one, so the buttons still end as they
    // are now; the presses and releases between are lost.
    queued& back = line_.back();
    if (back.changes_buttons()) --changes_;
    back.event = *m;
    if (back.changes_buttons()) ++changes_;
    dropped_ |= changes;
    return;
  }
  if (last_is_report && folds(line_.back().changes_buttons(), changes)) {
    line_.back().event = *m;
    return;
  }
  // Past the bound only behind a key, and keys have a bound of their own.
  line_.push_back({*m, before});
  if (changes && ++changes_ >= MAX_BUTTON_CHANGES) full_ = true;
}

bool input_queue::release(nanos now, key_intake how) {
  if (how.clicks.empty()) click_press_.reset();
  if (now < hold_until_) return false;
  bool any = false;
  while (!line_.empty()) {
    const queued q = line_.front();
    line_.pop_front();
    any = true;
    let_go(q, how);
    if (std::holds_alternative<key_event>(q.event)) {
      --line_keys_;
    } else if (q.changes_buttons()) {
      --changes_;
      full_ = changes_ >= MAX_BUTTON_CHANGES;
      if (!line_.empty()) hold_until_ = now + BUTTON_SETTLE;
      break;
    }
  }
  return any;
}

void input_queue::let_go(const queued& q, key_intake how) {
  if (const auto* k = std::get_if<key_event>(&q.event)) {
    // The keyboard buffer is full: the key is refused. A reader that waits takes every key
    // of a burst, as it would have taken them one by one from a typist. Ctrl-C is never
    // refused: it is still to end the program when a reader comes to it.
    if (!how.reading && keys_.size() >= KEY_BUFFER_SIZE && k->ch != KEY_CTRL_C) {
      refused_ = true;
      return;
    }
    keys_.push_back(*k);
    return;
  }
  // Reports wait until the program asks the driver, which then follows them in order.
  // Motion while nobody asks folds as it does in the line, so it costs no memory; clicks
  // are kept up to the line's bound, past which the last report takes the place of the one
  // before.
  const auto& m = std::get<mouse_event>(q.event);
  follow_click(m, how.clicks);
  if (!reports_.empty() &&
      (reports_.size() >= MAX_BUTTON_CHANGES ||
       folds(reports_.back().buttons != last_report_before_, q.changes_buttons()))) {
    reports_.back() = m;
  } else {
    reports_.push_back(m);
    last_report_before_ = q.buttons_before;
  }
}

void input_queue::follow_click(const mouse_event& m, std::span<const click_target> clicks) {
  const bool was_down = released_buttons_ & MOUSE_LEFT;
  const bool down = m.buttons & MOUSE_LEFT;
  released_buttons_ = m.buttons;
  if (clicks.empty()) return;
  if (down && !was_down) {
    click_press_ = m;
  } else if (!down && was_down && click_press_) {
    for (const click_target& t : clicks) {
      if (t.covers(click_press_->row, click_press_->col) && t.covers(m.row, m.col)) {
        keys_.push_back({t.key, t.key < US_KEY_SCAN.size() ? US_KEY_SCAN[t.key] : std::uint8_t{0}});
        break;
      }
    }
    click_press_.reset();
  }
}

int input_queue::take_bells() {
  const int bells = (dropped_ ? 1 : 0) + (refused_ ? 1 : 0);
  dropped_ = refused_ = false;
  return bells;
}

key_event input_queue::read_key(ctrl_c c) {
  const key_event k = keys_.front();
  keys_.pop_front();
  if (breaks(k, c)) throw program_exit{CTRL_C_STATUS};
  return k;
}

void input_queue::hand_reports(mouse_driver& driver) {
  for (const mouse_event& m : reports_)
    driver.apply(m);
  reports_.clear();
}

}  // namespace zolt
