// The narrow interface between the program and the outside world: the view of the screen
// model, keys and mouse reports, the bell and the clock. The terminal device implements it
// over a real terminal; the scripted device plays it back in tests with a virtual clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "console/keys.h"
#include "console/mouse_functions.h"
#include "console/poll_rhythm.h"
#include "console/screen.h"
#include "console/ticks.h"

namespace zolt {

// The mouse as one report leaves it: the cell under the pointer, as the device saw it (it may
// lie off the screen: input_queue.h says what such a report does), and the buttons held
// (bit 0 left, bit 1 right, bit 2 middle).
struct mouse_event {
  int col = 0;
  int row = 0;
  std::uint16_t buttons = 0;
  friend bool operator==(const mouse_event&, const mouse_event&) = default;
};

using input_event = std::variant<key_event, mouse_event>;

// Where a device hands its input, one event at a time, as it came: the console's input
// queue, which holds it back, bounds it and acts on Ctrl-C (input_queue.h). arrive may end
// the program (program_exit) on Ctrl-C.
class input_sink {
 public:
  virtual void arrive(const input_event& e) = 0;

 protected:
  ~input_sink() = default;
};

// The mouse driver's software text pointer, drawn over the view: the cell under it shows
// (cell word AND screen_mask) XOR pointer_mask, the cell word being attribute * 256 + character.
struct pointer_overlay {
  int row = 0;
  int col = 0;
  std::uint16_t screen_mask = POINTER_SCREEN_MASK;
  std::uint16_t pointer_mask = POINTER_CURSOR_MASK;
  friend bool operator==(const pointer_overlay&, const pointer_overlay&) = default;
};

inline constexpr nanos NO_DEADLINE = nanos::max();

class device {
 public:
  virtual ~device() = default;

  // Time since the program started, from a steady clock.
  virtual nanos now() = 0;
  // Hands the input that has arrived to in, in order, as it came: holding back, bounds and
  // the screen's edges are the queue's. Waits until some arrives or the clock reaches
  // deadline; returns at once when input is already there or deadline has passed.
  virtual void wait_input(nanos deadline, input_sink& in) = 0;
  // Shows the model's visible lines, with the pointer drawn over them when there is one, by
  // the rules of view.h. A device that cannot show them yet (a terminal too small) waits
  // until it can, handing what arrives meanwhile to in.
  virtual void show(const screen& model, const std::optional<pointer_overlay>& pointer,
                    input_sink& in) = 0;
  virtual void bell() = 0;
  // True when the display can show 80 columns by 43 lines.
  virtual bool has_tall_display() = 0;
  // True when the terminal reports the mouse.
  virtual bool has_mouse() = 0;
  // How long a mouse poll may wait for input once polls in a row have found nothing new
  // (console/poll_rhythm.h). A device for which every wake costs much may allow longer.
  virtual nanos idle_poll_wait() { return IDLE_POLL_WAIT; }
  // True when the screen stays on view once the program has ended (a page, under its end
  // notice): the last screen drawn is then shown before the end. A terminal is handed back
  // to the shell instead, and one too small to show the screen would wait to be enlarged.
  virtual bool keeps_screen_after_end() { return false; }
  // A line input starts (waiting, taking up to capacity characters) or ends: a device
  // without a keyboard of its own (a web page on a phone) brings one up meanwhile.
  virtual void line_input(bool /*waiting*/, std::size_t /*capacity*/) {}
};

// Thrown to end the program with an exit status; unwinding restores the terminal. A
// message is repeated on standard error once the terminal is back, since the screen that
// showed it is gone by then.
struct program_exit {
  explicit program_exit(int s, std::string m = {}) : status(s), message(std::move(m)) {}
  int status;
  std::string message;
};

}  // namespace zolt
