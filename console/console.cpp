#include "console/console.h"

#include <cstdarg>
#include <string>

#include "console/format.h"
#include "console/poll_rhythm.h"

namespace zolt {

namespace {
// Between waits, the view is brought up to date at most this often, so that fast runs are
// not slowed by terminal output.
constexpr nanos SHOW_INTERVAL = std::chrono::microseconds(8333);
}  // namespace

std::int16_t console::probe_display() {
  busy();
  return dev_.has_tall_display() ? 1 : 0;
}

void console::set_text_mode() {
  busy();
  screen_.set_mode(pc::SHORT_SCREEN.lines);
  changed();
}

void console::set_tall_mode() {
  busy();
  if (!mode.is_ega) return;
  screen_.set_mode(screen::MAX_LINES);
  changed();
}

void console::clear_screen(std::uint8_t attr) {
  set_cursor(0, 0);
  write_char_attr(' ', attr, static_cast<std::uint16_t>(mode.row_limit * screen::COLUMNS));
  set_cursor(1, 0);
}

void console::set_cursor(int row, int col) {
  busy();
  screen_.set_cursor_pos(row & 0xFF, col & 0xFF);
  changed();
}

void console::write_char_attr(std::uint8_t ch, std::uint8_t attr, std::uint16_t count) {
  busy();
  const int start = screen_.cursor_row() * screen::COLUMNS + screen_.cursor_col();
  for (int i = 0; i < count; ++i)
    screen_.put(start + i, {ch, attr});
  changed();
}

screen_cell console::get_cell(int row, int col) const {
  if (row < 0 || row >= screen::MAX_LINES || col < 0 || col >= screen::COLUMNS) return {};
  return screen_.at(row, col);
}

void console::put_cell(int row, int col, screen_cell c) {
  busy();
  if (row < 0 || row >= screen::MAX_LINES || col < 0 || col >= screen::COLUMNS) return;
  screen_.at(row, col) = c;
  changed();
}

void console::ring_bell() {
  busy();
  dev_.bell();
}

void console::wait_ticks(std::int32_t n) {
  busy();
  if (n <= 0) return;
  present();
  const nanos end = time_of_tick(ticks_at(dev_.now()) + n);
  while (dev_.now() < end)
    wait_for_input(end);
}

// Keyboard ---------------------------------------------------------------------------------

void console::control_break() {
  throw program_exit{CTRL_C_STATUS};
}

std::int16_t console::key_waiting() {
  busy();
  take_input();
  present_now_and_then();
  if (pending_scan_) return 0xFF;
  return queue_.key_in_buffer() ? 0xFF : 0;
}

key_event console::next_key(ctrl_c c, std::span<const click_target> clicks) {
  const key_intake reader{true, c, clicks};
  // While the buffer has room, a look comes first, so that a Ctrl-C behind typed-ahead keys
  // ends the program before they are acted on. Keys beyond the room wait in the terminal
  // until these are read: what is held stays bounded however much is pasted.
  if (queue_.buffer_has_room()) take_input(reader);
  while (!queue_.key_in_buffer())
    wait_for_input(NO_DEADLINE, reader);
  return queue_.read_key(c);
}

std::uint8_t console::read_key_echo(std::span<const click_target> clicks) {
  busy();
  std::uint8_t ch;
  if (pending_scan_) {
    ch = *pending_scan_;
    pending_scan_.reset();
  } else {
    const key_event k = next_key(ctrl_c::ends_program, clicks);
    if (k.ch == 0) pending_scan_ = k.scan;
    ch = k.ch;
  }
  teletype(ch);
  // An echo answers the user: it goes out at once, not at the next periodic show.
  present();
  return ch;
}

void console::discard_key() {
  if (key_waiting()) read_key_echo();
}

std::uint8_t console::read_key(std::span<const click_target> clicks) {
  return read_keystroke(ctrl_c::ends_program, clicks).ch;
}

key_event console::read_keystroke(ctrl_c c, std::span<const click_target> clicks) {
  busy();
  return next_key(c, clicks);
}

// Console output stream --------------------------------------------------------------------

void console::line_feed() {
  const int row = screen_.cursor_row();
  if (row == screen_.lines() - 1) {
    // The new line takes the attribute found at the cursor, as the PC's teletype does.
    const int col = std::min(screen_.cursor_col(), screen::COLUMNS - 1);
    screen_.scroll_up(screen_.at(row, col).attr);
    ++lines_scrolled_;
  } else if (row < 0xFF) {
    screen_.set_cursor_pos(row + 1, screen_.cursor_col());
  }
}

void console::teletype(std::uint8_t c) {
  changed();
  switch (c) {
    case 7:
      dev_.bell();
      return;
    case 8:
      if (screen_.cursor_col() > 0)
        screen_.set_cursor_pos(screen_.cursor_row(),
                               std::min(screen_.cursor_col(), screen::COLUMNS) - 1);
      return;
    case 9:
      do
        teletype(' ');
      while (screen_.cursor_col() % 8 != 0 && screen_.cursor_col() < screen::COLUMNS);
      return;
    case 10:
      line_feed();
      return;
    case 13:
      screen_.set_cursor_pos(screen_.cursor_row(), 0);
      return;
    default:
      break;
  }
  // A character written in the last column leaves the cursor just behind it; the wrap
  // happens with the next character, so a cell drawn in the bottom-right corner does not
  // scroll the screen.
  if (screen_.cursor_col() >= screen::COLUMNS) {
    screen_.set_cursor_pos(screen_.cursor_row(), 0);
    line_feed();
  }
  const int row = screen_.cursor_row(), col = screen_.cursor_col();
  if (row < screen::MAX_LINES) screen_.at(row, col) = {c, STREAM_ATTR};
  screen_.set_cursor_pos(row, col + 1);
}

void console::put_char(std::uint8_t c) {
  busy();
  if (c == '\n') teletype('\r');
  teletype(c);
}

void console::print(std::string_view text) {
  for (char c : text)
    put_char(static_cast<std::uint8_t>(c));
}

void console::printf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string text = vformat(format, args);
  va_end(args);
  print(text);
}

// Mouse ------------------------------------------------------------------------------------

void console::mouse_call(mouse_regs& regs) {
  const std::uint16_t function = regs.ax;
  if (!dev_.has_mouse()) {
    regs = {};
    if (function == MOUSE_RESET) mouse_present_ = 0;
    return;
  }
  const bool poll = function == MOUSE_GET_STATE || function == MOUSE_GET_PRESSES ||
                    function == MOUSE_GET_RELEASES;
  if (poll) {
    // The editor and the picker poll in tight loops; once IDLE_POLLS polls in a row have
    // found nothing new, wait a little for input instead of spinning (console/poll_rhythm.h).
    // A screen that reads the keys takes a burst whole while the buffer has room. When it
    // has none, the poll leaves the keys in the terminal, as a key read does, so that what
    // is held stays bounded however much is pasted: the loop acts on the keys before it
    // polls again. Only a wait (a click being followed) takes input then, within the limit.
    const bool room = queue_.buffer_has_room();
    const key_intake how{.reading = polls_read_keys_ && room};
    const bool fresh = ((room || !polls_read_keys_) && take_input(how)) || queue_.has_reports();
    if (fresh) {
      idle_polls_ = 0;
    } else if (++idle_polls_ >= IDLE_POLLS &&
               wait_for_input(dev_.now() + dev_.idle_poll_wait(), how)) {
      // What the wait took in starts a new run of polls, a key as much as a report: the
      // loop's next look at the keys must come before another poll waits.
      idle_polls_ = 0;
    }
    present_now_and_then();
  } else {
    busy();
  }
  queue_.hand_reports(mouse_);
  mouse_.call(regs, screen_.lines());
  if (function == MOUSE_RESET) mouse_present_ = static_cast<std::int16_t>(regs.ax);
  if (mouse_.overlay() != shown_pointer_) changed();
}

mouse_regs console::mouse_call(std::uint16_t function, std::uint16_t bx, std::uint16_t cx,
                               std::uint16_t dx) {
  mouse_regs regs{function, bx, cx, dx};
  mouse_call(regs);
  return regs;
}

// Input and the view -----------------------------------------------------------------------

bool console::pull(nanos deadline, key_intake how) {
  queue_.expect(how.break_key, screen_.lines());
  dev_.wait_input(deadline, queue_);
  const bool any = queue_.release(dev_.now(), how);
  // One bell for all that a burst lost.
  for (int n = queue_.take_bells(); n > 0; --n)
    dev_.bell();
  return any;
}

bool console::take_input(key_intake how) {
  return pull(nanos{0}, how);
}

bool console::wait_for_input(nanos deadline, key_intake how) {
  present();
  while (true) {
    // Input held back in the queue is due when its moment is over: the wait ends then.
    const nanos until = queue_.holds_input() ? std::min(deadline, queue_.held_until()) : deadline;
    if (pull(until, how)) return true;
    if (dev_.now() >= deadline) return false;
  }
}

void console::present() {
  const std::optional<pointer_overlay> pointer = mouse_.overlay();
  if (!dirty_ && pointer == shown_pointer_) return;
  // What arrives while the device cannot show the screen is no reader's: Ctrl-C ends.
  queue_.expect(ctrl_c::ends_program, screen_.lines());
  dev_.show(screen_, pointer, queue_);
  shown_pointer_ = pointer;
  dirty_ = false;
  last_present_ = dev_.now();
}

void console::present_now_and_then() {
  if (!dirty_ && mouse_.overlay() == shown_pointer_) return;
  if (dev_.now() - last_present_ >= SHOW_INTERVAL) present();
}

}  // namespace zolt
