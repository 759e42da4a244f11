#include "tests/doubles/scripted_device.h"

#include <algorithm>

namespace zolt {

scripted_device& scripted_device::add(input_event e) {
  script_.push_back({script_time_, e});
  return *this;
}

scripted_device& scripted_device::key(std::uint8_t ch) {
  return add(key_event{ch, 0});
}

scripted_device& scripted_device::keys(std::string_view text) {
  for (char c : text) {
    key(static_cast<std::uint8_t>(c));
    after(TYPING_GAP);
  }
  return *this;
}

scripted_device& scripted_device::special_key(std::uint8_t scan) {
  return add(key_event{0, scan});
}

scripted_device& scripted_device::mouse(int col, int row, std::uint16_t buttons) {
  return add(mouse_event{col, row, buttons});
}

scripted_device& scripted_device::at(nanos t) {
  script_time_ = std::max(script_time_, t);
  return *this;
}

void scripted_device::wait_input(nanos deadline, input_sink& in) {
  const nanos next = script_.empty() ? NO_DEADLINE : script_.front().at;
  if (deadline > now_ && next > now_) {
    // A wait: the clock jumps to the next input, or to the deadline when that comes first.
    if (waits_.size() == 1000) waits_.pop_front();
    waits_.push_back(deadline);
    if (next == NO_DEADLINE && deadline == NO_DEADLINE) throw script_exhausted();
    // A polling loop that outlives its script by a virtual day would poll for ever.
    if (next == NO_DEADLINE && now_ > std::max(script_time_, nanos{0}) + IDLE_HORIZON)
      throw script_exhausted();
    now_ = std::min(next, deadline);
  }
  while (!script_.empty() && script_.front().at <= now_) {
    // Gone from the script before the queue takes it in, which may end the program.
    const input_event e = script_.front().event;
    script_.pop_front();
    in.arrive(e);
  }
}

void scripted_device::show(const screen& model, const std::optional<pointer_overlay>& pointer,
                           input_sink& /*in*/) {
  shown_ = model;
  shown_pointer_ = pointer;
  ++shows_;
}

}  // namespace zolt
