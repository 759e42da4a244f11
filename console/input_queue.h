// Input on its way from a device to the program. Every device hands over its keys and mouse
// reports as they come; this queue holds back what comes behind a change of the buttons for
// a moment (console/poll_rhythm.h), keeps the pointer on the screen, and stays small however
// much comes at once: motion folds into one report, and keys and button changes beyond a
// few hundred are dropped. The console decides what a key means once it is taken out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "console/device.h"

namespace zolt {

// The pointer as the program sees it, report by report. A report from where the screen is
// not (a terminal larger than the screen, a line below the mode's last) moves the pointer to
// the nearest cell on the screen's edge and presses nothing: only the buttons it lets go
// count. A button that went down off the screen stays up for the program until it is let
// go, wherever the pointer goes meanwhile.
class pointer_on_screen {
 public:
  // The report as the program is to see it; none when it changes nothing at all.
  std::optional<mouse_event> take(const mouse_event& report, int lines);
  // Where the last report taken left the pointer and the buttons.
  const mouse_event& last() const { return last_; }

 private:
  mouse_event last_{};
  std::uint16_t pressed_off_ = 0;  // buttons that went down off the screen, not yet let go
};

class input_queue {
 public:
  // At most this many button changes, 256 clicks, wait at once: 5 s of holding back. The
  // ones beyond are dropped, though the buttons end as the last report left them.
  static constexpr std::size_t MAX_BUTTON_CHANGES = 512;
  // At most this many keys wait behind held reports: one read of the terminal's worth.
  static constexpr std::size_t MAX_KEYS = 4096;

  // Takes one event in as a device gave it; lines is the number of lines the screen shows.
  // False when the bound dropped it (a report that changed nothing is no drop).
  bool push(const input_event& e, int lines);
  bool empty() const { return pending_.empty(); }
  // The time before which nothing more may be taken; past times when nothing is held.
  nanos held_until() const { return hold_until_; }
  // Moves what may be taken at time now to out, up to and including the first report that
  // changes the buttons; what stays waits BUTTON_SETTLE from now.
  void take(nanos now, std::vector<input_event>& out);

 private:
  struct queued {
    input_event event;
    std::uint16_t buttons_before = 0;  // for a report: the buttons as the report before left them
    bool changes_buttons() const;
  };

  std::deque<queued> pending_;
  std::size_t changes_ = 0;  // reports in pending_ that change the buttons
  bool full_ = false;        // changes_ reached the bound, and no take has brought it below
  std::size_t keys_ = 0;
  pointer_on_screen pointer_;  // where the next report starts from
  nanos hold_until_{0};
};

}  // namespace zolt
