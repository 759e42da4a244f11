// The console's one input buffer, from the device to the program. Every device hands its
// keys and mouse reports to it as they come (input_sink); it ends the program on Ctrl-C,
// keeps the pointer on the screen, holds back what comes behind a change of the buttons for
// a moment (console/poll_rhythm.h), and stays small however much comes at once: motion folds
// into one report, and keys and button changes beyond a few hundred are dropped. What it
// lets go waits in the keyboard buffer (the 15-key type-ahead, with clicks typed as keys)
// and in the driver's reports until the program reads a key or calls the mouse driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "console/device.h"
#include "console/mouse_driver.h"
#include "pc/display_mode.h"

namespace zolt {

// Keystrokes that wait to be read, as many as the PC's keyboard buffer holds; a key typed
// while it is full is refused with the bell. Keys that come while a reader waits for them
// are read as they come, so none of them is refused, however many come at once (a paste).
inline constexpr std::size_t KEY_BUFFER_SIZE = 15;

// The exit status of a program ended by Ctrl-C, as a shell reports it.
inline constexpr int CTRL_C_STATUS = 130;

// What Ctrl-C is to a read: the end of the program, or a key for the reader to act on (a
// line input, where it clears the text).
enum class ctrl_c { ends_program, is_key };

// A place on the screen where a click of the left button types a key: cells first_col to
// last_col of row. A click is a press and a release both on the place while a reader that
// takes clicks waits, and the key comes on the release, in its turn among the typed keys.
// So the buttons are up again when the key is acted on, and the click leaves nothing for the
// next screen's mouse loop but the release that the driver counts, as it counts every one.
struct click_target {
  int row = 0;
  int first_col = 0;
  int last_col = 0;
  std::uint8_t key = 0;

  bool covers(int r, int c) const { return r == row && c >= first_col && c <= last_col; }
};

// How the console takes keys in: by a look while nobody reads them, when they count against
// KEY_BUFFER_SIZE, or for a reader that waits for them, with Ctrl-C as it says, and clicks on
// the targets given as keys.
struct key_intake {
  bool reading = false;
  ctrl_c break_key = ctrl_c::ends_program;
  std::span<const click_target> clicks{};
};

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

class input_queue final : public input_sink {
 public:
  // At most this many button changes, 256 clicks, wait at once: 5 s of holding back. The
  // ones beyond are dropped, though the buttons end as the last report left them.
  static constexpr std::size_t MAX_BUTTON_CHANGES = 512;
  // At most this many keys wait behind held reports: one read of the terminal's worth.
  static constexpr std::size_t MAX_KEYS = 4096;

  // What arrives from now on: Ctrl-C ends the program unless break_key makes it a key, and
  // the screen shows lines lines.
  void expect(ctrl_c break_key, int lines) {
    break_key_ = break_key;
    lines_ = lines;
  }
  // Takes one event in as a device gave it. Throws program_exit on Ctrl-C, as expect says.
  void arrive(const input_event& e) override;

  // The time before which nothing more is let go; past times when nothing is held.
  nanos held_until() const { return hold_until_; }
  bool holds_input() const { return !line_.empty(); }
  // Lets go what may be taken at time now, up to and including the first report that
  // changes the buttons (what stays waits BUTTON_SETTLE from now): keys to the keyboard
  // buffer as how says, reports to the driver's. True when anything was let go.
  bool release(nanos now, key_intake how);
  // How many bells are due for what was lost since the last call: one for all that the
  // bounds dropped, one for all the keys that a full buffer refused.
  int take_bells();

  // The keyboard buffer.
  bool key_in_buffer() const { return !keys_.empty(); }
  bool buffer_has_room() const { return keys_.size() < KEY_BUFFER_SIZE; }
  // REQUIRES: key_in_buffer(). The first key; Ctrl-C ends the program unless c makes it a
  // key (a line input may leave one for a later reader that is no line input).
  key_event read_key(ctrl_c c);

  // The reports let go and not yet given to the driver.
  bool has_reports() const { return !reports_.empty(); }
  // The driver follows them, in order; they are gone from the queue.
  void hand_reports(mouse_driver& driver);

  // What has been let go, for tests.
  const std::deque<key_event>& buffered_keys() const { return keys_; }
  const std::deque<mouse_event>& reports() const { return reports_; }

 private:
  struct queued {
    input_event event;
    std::uint16_t buttons_before = 0;  // for a report: the buttons as the report before left them
    bool changes_buttons() const;
  };
  // Of a run of reports with the same buttons only the first (where they changed, and a
  // release is counted) and the last (where the pointer is now) matter: a report that
  // changes nothing folds into one before it that changed nothing either.
  static bool folds(bool back_changes, bool report_changes) {
    return !back_changes && !report_changes;
  }
  void let_go(const queued& q, key_intake how);
  // Follows the left button through one report for a reader that takes clicks: a release
  // that ends a click on a target types the target's key.
  void follow_click(const mouse_event& m, std::span<const click_target> clicks);

  // Arrived, not let go yet.
  std::deque<queued> line_;
  std::size_t changes_ = 0;  // reports in line_ that change the buttons
  bool full_ = false;        // changes_ reached the bound, and no release has brought it below
  std::size_t line_keys_ = 0;
  pointer_on_screen pointer_;  // where the next report starts from
  nanos hold_until_{0};
  ctrl_c break_key_ = ctrl_c::ends_program;
  int lines_ = pc::SHORT_SCREEN.lines;
  bool dropped_ = false;
  bool refused_ = false;

  // Let go.
  std::deque<key_event> keys_;
  std::deque<mouse_event> reports_;
  std::uint16_t last_report_before_ = 0;  // the buttons before reports_.back()
  std::uint16_t released_buttons_ = 0;    // the buttons as the last report let go left them
  // Where the left button went down while a reader that takes clicks waited; forgotten at
  // any release without click targets, so that a press on another screen never starts a
  // click.
  std::optional<mouse_event> click_press_;
};

}  // namespace zolt
