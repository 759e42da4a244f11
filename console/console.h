// The PC services the program calls: display probe and text modes, clearing, the hardware
// cursor, characters with an attribute, the console output stream, the bell, the timer pause,
// the keyboard (BIOS and DOS reads) and the mouse driver. They act on the screen model and
// reach the outside world only through a device, which shows the model before every wait.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/device.h"
#include "console/input_queue.h"
#include "console/keys.h"
#include "console/mouse_driver.h"
#include "console/screen.h"
#include "pc/display_mode.h"

namespace zolt {

// The display mode of one main cycle: is_ega when the display can show 43 lines, and the
// last grid row a generation evaluates (the screen then has row_limit - 1 lines).
struct display_mode {
  std::int16_t is_ega = 0;
  std::int16_t row_limit = pc::SHORT_SCREEN.row_limit;

  static display_mode from_probe(std::int16_t is_ega) {
    return {is_ega, static_cast<std::int16_t>(pc::screen_for(is_ega != 0).row_limit)};
  }
};

// The attribute of text written through the console output stream: bright white on blue,
// legible on the blue fill of every ordinary screen.
inline constexpr std::uint8_t STREAM_ATTR = 0x1F;

class console {
 public:
  explicit console(device& dev) : dev_(dev) {}

  // Set by the main cycle at the start of every cycle; read by the services below.
  display_mode mode;

  // 1 when the display can show 80 x 43, else 0.
  std::int16_t probe_display();
  // 80 x 25 text mode; blanks the screen in 0x07, cursor home.
  void set_text_mode();
  // 80 x 43 text mode when mode.is_ega, blanking as set_text_mode; nothing otherwise.
  void set_tall_mode();
  // Cursor home, row_limit x 80 blanks in attr from there, cursor to row 1, column 0.
  void clear_screen(std::uint8_t attr);
  // Moves the hardware cursor; only the low 8 bits of each reach the screen, and a row
  // below the last line hides the cursor.
  void set_cursor(int row, int col);
  // Writes ch count times in attr from the cursor on, in reading order; the cursor stays.
  void write_char_attr(std::uint8_t ch, std::uint8_t attr, std::uint16_t count);
  void ring_bell();
  // Pauses n timer ticks (none for n <= 0): between n - 1 and n tick periods. Input that
  // arrives meanwhile is kept.
  void wait_ticks(std::int32_t n);

  // Keyboard input, through the input queue (input_queue.h). Ctrl-C ends the program with
  // status 130 as soon as it comes in. Only a line input, which asks for it, reads it as a
  // key; one that a line input leaves unread ends the program when another reader comes to
  // it.
  // DOS console input. Nonzero when a keystroke is pending; consumes nothing.
  std::int16_t key_waiting();
  // Waits for a keystroke and echoes it at the cursor; a key without a character gives 0,
  // and the next call gives its scan code. A click on one of clicks is its key, typed.
  std::uint8_t read_key_echo(std::span<const click_target> clicks = {});
  // Reads and drops one pending keystroke (echoed), if there is one.
  void discard_key();
  // Whether a keystroke has come in, as far as the latest look at the input saw: for loops
  // that poll the mouse, which takes the input in, without disturbing their rhythm.
  bool key_in_buffer() const { return queue_.key_in_buffer(); }
  // Marks, for as long as it lives, a screen that reads the keys while it polls the mouse
  // (the list, the editor): its polls take every key of a burst, as a reader that waits
  // does, and only keys that come while no screen reads them count against KEY_BUFFER_SIZE.
  class key_reader {
   public:
    explicit key_reader(console& con) : con_(con), outer_(con.polls_read_keys_) {
      con.polls_read_keys_ = true;
    }
    ~key_reader() { con_.polls_read_keys_ = outer_; }
    key_reader(const key_reader&) = delete;
    key_reader& operator=(const key_reader&) = delete;

   private:
    console& con_;
    bool outer_;
  };
  // BIOS keyboard read: waits for a keystroke, no echo; 0 for a key without a character.
  // A click on one of clicks is its key, typed.
  std::uint8_t read_key(std::span<const click_target> clicks = {});
  // The same read giving the whole keystroke, its scan code too, for line input that
  // acts on keys without a character (and, when it asks, on Ctrl-C).
  key_event read_keystroke(ctrl_c c = ctrl_c::ends_program,
                           std::span<const click_target> clicks = {});
  // Ends the program as Ctrl-C does, with status 130.
  [[noreturn]] void control_break();
  // Tells the device that a line input waits, or no longer does (device::line_input).
  void line_input(bool waiting, std::size_t capacity) { dev_.line_input(waiting, capacity); }

  // The console output stream: characters land at the cursor in STREAM_ATTR and advance
  // it; "\n" is carriage return and line feed; output past the last line scrolls.
  void put_char(std::uint8_t c);
  void print(std::string_view text);
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // How many lines the stream has scrolled the screen up so far, for a caller that follows
  // text it wrote as later output moves it.
  std::uint64_t lines_scrolled() const { return lines_scrolled_; }

  // The mouse driver, function number in regs.ax (see mouse_functions.h); the answers come
  // back in regs.
  void mouse_call(mouse_regs& regs);
  // The same call with the words given, returning the answers.
  mouse_regs mouse_call(std::uint16_t function, std::uint16_t bx = 0, std::uint16_t cx = 0,
                        std::uint16_t dx = 0);
  // The answer of the latest reset (function 0): nonzero when a driver was found.
  std::int16_t mouse_present() const { return mouse_present_; }
  // Whether a mouse driver is installed at all (the terminal can report the mouse), for
  // code that must know before any reset.
  bool has_mouse_driver() const { return dev_.has_mouse(); }

  // Direct access to the screen's memory, as a window kit uses it: cells are read and
  // written without moving the cursor. Positions off the model are ignored (put) or read
  // as a blank (get).
  screen_cell get_cell(int row, int col) const;
  void put_cell(int row, int col, screen_cell c);

  // The device's clock, for a loop that paces its own looks at the input.
  nanos clock() { return dev_.now(); }

  // The screen model for a batch of direct writes, such as put_cell makes one at a time,
  // by a caller that draws many cells at once (a generation's changed cells).
  // REQUIRES: the caller writes only rows 0 to MAX_LINES - 1 and columns 0 to COLUMNS - 1.
  screen& cells_for_batch() {
    busy();
    changed();
    return screen_;
  }

  // The screen as the program has drawn it.
  const screen& view() const { return screen_; }
  // Shows the screen now if anything changed since it was last shown.
  void present();

 private:
  void teletype(std::uint8_t c);
  void line_feed();
  void changed() { dirty_ = true; }
  // Takes what the device has without waiting; returns true when anything was taken in.
  bool take_input(key_intake how = {});
  // Waits for input until deadline, showing the screen first; returns once some is taken in
  // (true) or at the deadline (false).
  bool wait_for_input(nanos deadline, key_intake how = {});
  // Lets the device hand what it has to the queue, waiting until deadline at most, and
  // takes in what the queue lets go; true when anything was taken in.
  bool pull(nanos deadline, key_intake how);
  // Shows the screen if something changed and the last show is long enough ago.
  void present_now_and_then();
  key_event next_key(ctrl_c c = ctrl_c::ends_program, std::span<const click_target> clicks = {});
  // Any service but a mouse poll ends a run of idle polls.
  void busy() { idle_polls_ = 0; }

  device& dev_;
  screen screen_;
  mouse_driver mouse_;
  std::int16_t mouse_present_ = 0;
  input_queue queue_;
  std::optional<std::uint8_t> pending_scan_;
  bool dirty_ = true;
  std::optional<pointer_overlay> shown_pointer_;
  nanos last_present_{0};
  int idle_polls_ = 0;
  bool polls_read_keys_ = false;  // a key_reader lives
  std::uint64_t lines_scrolled_ = 0;
};

}  // namespace zolt
