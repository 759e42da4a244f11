// A device for tests: keys and mouse reports are scripted at moments of a virtual clock,
// which moves only when the program waits, so a 255-tick pause costs no real time. What was
// shown, and how often the bell rang, can be read back.
#pragma once

#include <deque>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "console/device.h"

namespace zolt {

// Thrown when the program waits for input that the script does not hold, or polls for a
// virtual day after the script ran out: a test that ends this way has run out of script,
// or the program waits where it should not.
struct script_exhausted : std::runtime_error {
  script_exhausted() : std::runtime_error("the program waits for input the script does not hold") {}
};

class scripted_device : public device {
 public:
  struct options {
    bool tall_display = true;
    bool mouse = true;
  };
  scripted_device() = default;
  explicit scripted_device(options o) : options_(o) {}

  // Script: each input arrives at the virtual time given, or at once (the current end of
  // the script) when none is given.
  scripted_device& key(std::uint8_t ch);
  // Keys typed one after the other, each a moment after the one before: a program that
  // reads them as they come sees one at a time, as from a typist; a pause takes in all
  // that came meanwhile, as the keyboard buffer would.
  scripted_device& keys(std::string_view text);
  // A key without a character, given by its scan code.
  scripted_device& special_key(std::uint8_t scan);
  scripted_device& mouse(int col, int row, std::uint16_t buttons = 0);
  // Inputs scripted after this arrive once the clock has passed t.
  scripted_device& at(nanos t);
  scripted_device& at_tick(std::int64_t tick) { return at(time_of_tick(tick)); }
  // Inputs scripted after this arrive d after the previous one.
  scripted_device& after(nanos d) { return at(script_time_ + d); }
  bool script_done() const { return script_.empty(); }

  // Read-back.
  const std::optional<screen>& shown() const { return shown_; }
  const std::optional<pointer_overlay>& shown_pointer() const { return shown_pointer_; }
  int shows() const { return shows_; }
  int bells() const { return bells_; }
  // Every wait the program made, as the deadline it asked for (NO_DEADLINE for none).
  const std::deque<nanos>& waits() const { return waits_; }

  void set_tall_display(bool on) { options_.tall_display = on; }
  void advance(nanos d) { now_ += d; }

  // device
  nanos now() override { return now_; }
  void wait_input(nanos deadline, input_sink& in) override;
  void show(const screen& model, const std::optional<pointer_overlay>& pointer,
            input_sink& in) override;
  void bell() override { ++bells_; }
  bool has_tall_display() override { return options_.tall_display; }
  bool has_mouse() override { return options_.mouse; }
  // Read back as a page shows it: what the program left on the screen is shown at the end.
  bool keeps_screen_after_end() override { return true; }

 private:
  static constexpr nanos IDLE_HORIZON = std::chrono::hours(24);
  static constexpr nanos TYPING_GAP{1};

  struct timed_input {
    nanos at;
    input_event event;
  };
  scripted_device& add(input_event e);

  options options_;
  std::deque<timed_input> script_;
  nanos script_time_{0};
  nanos now_{0};
  std::optional<screen> shown_;
  std::optional<pointer_overlay> shown_pointer_;
  int shows_ = 0;
  int bells_ = 0;
  std::deque<nanos> waits_;
};

}  // namespace zolt
