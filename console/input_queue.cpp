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

bool input_queue::queued::changes_buttons() const {
  const auto* m = std::get_if<mouse_event>(&event);
  return m && m->buttons != buttons_before;
}

bool input_queue::push(const input_event& e, int lines) {
  if (std::holds_alternative<key_event>(e)) {
    if (keys_ >= MAX_KEYS) return false;
    pending_.push_back({e});
    ++keys_;
    return true;
  }
  const std::uint16_t before = pointer_.last().buttons;
  const std::optional<mouse_event> m = pointer_.take(std::get<mouse_event>(e), lines);
  if (!m) return true;
  const bool changes = m->buttons != before;
  const bool last_is_report =
      !pending_.empty() && std::holds_alternative<mouse_event>(pending_.back().event);
  if (full_ && last_is_report) {
    // Full: the report takes the place of the last one, so the buttons still end as they
    // are now; the presses and releases between are lost.
    queued& back = pending_.back();
    if (back.changes_buttons()) --changes_;
    back.event = *m;
    if (back.changes_buttons()) ++changes_;
    return !changes;
  }
  if (!changes && last_is_report && !pending_.back().changes_buttons()) {
    // Motion: of a run of reports with the same buttons only the latest position matters.
    pending_.back().event = *m;
    return true;
  }
  // Past the bound only behind a key, and keys have a bound of their own.
  pending_.push_back({*m, before});
  if (changes && ++changes_ >= MAX_BUTTON_CHANGES) full_ = true;
  return true;
}

void input_queue::take(nanos now, std::vector<input_event>& out) {
  if (now < hold_until_) return;
  while (!pending_.empty()) {
    const queued q = pending_.front();
    pending_.pop_front();
    out.push_back(q.event);
    if (std::holds_alternative<key_event>(q.event)) {
      --keys_;
    } else if (q.changes_buttons()) {
      --changes_;
      full_ = changes_ >= MAX_BUTTON_CHANGES;
      if (!pending_.empty()) hold_until_ = now + BUTTON_SETTLE;
      return;
    }
  }
}

}  // namespace zolt
