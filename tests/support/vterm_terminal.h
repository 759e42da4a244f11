// A user's terminal for tests: a pseudo-terminal whose master side is read by libvterm. A test
// either runs a real program with the slave side as its controlling terminal, or hands the
// slave to an in-process terminal device, and then reads back what a user would see: text,
// colours, attributes, the cursor and the modes the program switched on.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolt::testing {

struct rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const rgb&, const rgb&) = default;
};

// One screen cell as libvterm holds it.
struct cell_info {
  char32_t ch = U' ';  // first code point; ' ' when empty, 0 on the right half of a wide char
  int width = 1;       // 2 for a wide character, 0 on its right half
  // Palette index 0-15, or -1 for the terminal's default colour. The 16 colours are the PC's
  // (in ANSI order: red is 1, brown 3). A direct (RGB) colour or one of the 256-colour
  // palette beyond the 16 is reported as the nearest of them, with its exact value in
  // fg_rgb / bg_rgb.
  int fg = -1;
  int bg = -1;
  bool fg_default = true;
  bool bg_default = true;
  std::optional<rgb> fg_rgb;
  std::optional<rgb> bg_rgb;
  // The index of the 256-colour palette the program sent; -1 for a direct or default colour.
  int fg_index = -1;
  int bg_index = -1;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool italic = false;
  friend bool operator==(const cell_info&, const cell_info&) = default;
};

class vterm_terminal {
 public:
  static constexpr std::chrono::milliseconds MAX_SETTLE{5000};
  // How long a child has to exit after the hangup before the destructor kills it.
  static constexpr std::chrono::milliseconds KILL_GRACE{500};
  // How much of the program's output output() keeps: enough for any test's whole run.
  static constexpr std::size_t MAX_KEPT_OUTPUT = 16 << 20;

  // Opens the pty pair with the window size set and starts reading the master. Throws
  // std::system_error when the pty cannot be set up.
  vterm_terminal(int rows, int cols);
  // Hangs up a child still running (SIGKILL after KILL_GRACE), reaps it and stops the reader.
  ~vterm_terminal();
  vterm_terminal(const vterm_terminal&) = delete;
  vterm_terminal& operator=(const vterm_terminal&) = delete;

  // The master is non-blocking. The slave stays open and owned by the harness for the whole
  // lifetime, so an in-process device may use it directly (dup it to own a descriptor).
  // Note that resize() signals only a spawned child: with no session on the slave the kernel
  // has no foreground process group to send SIGWINCH to.
  int master_fd() const;
  int slave_fd() const;
  int rows() const;
  int cols() const;

  // Runs argv[0] (a path: there is no PATH search) with the slave as its controlling terminal
  // on fds 0-2, in a new session, with exactly `env` as its environment. A child that cannot
  // be executed exits with status 127. One child at a time: throws std::logic_error while a
  // previous one has not been reaped by wait_exit.
  pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env);
  // The raw wait status of the spawned child (for WIFEXITED, WTERMSIG...), or nullopt if it
  // is still running after `timeout`. Once reaped, later calls return the same status.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);

  // Writes to the master as the user's typing: keys, escape sequences, raw mouse reports.
  // Throws std::runtime_error if the bytes cannot all be written within a few seconds.
  void send(std::string_view bytes);
  // Resizes the emulated screen, then the pty (the kernel sends SIGWINCH to the foreground
  // process group), so a redraw after the signal lands on a screen of the new size.
  void resize(int rows, int cols);

  // True once `pred` holds. It is evaluated under the harness's lock, so it sees one
  // consistent screen; it is re-evaluated after each chunk of output until `timeout`.
  bool wait_for(const std::function<bool(const vterm_terminal&)>& pred,
                std::chrono::milliseconds timeout);
  // True once some row contains `text` (UTF-8).
  bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout);
  // Waits until no output has arrived for `quiet`, counted from the call at the earliest.
  // False if output kept coming until `max`.
  bool settle(std::chrono::milliseconds quiet, std::chrono::milliseconds max = MAX_SETTLE);
  // Waits until everything written to the terminal before the call has been read and shown:
  // once a child has ended, its whole output, with no guess at how long that takes. False if
  // not within `timeout`. Throws std::system_error if the harness cannot write to the slave.
  bool drain(std::chrono::milliseconds timeout);

  // Screen read-back; safe while output is arriving. Rows and columns count from 0, and
  // out-of-range positions throw std::out_of_range. Row text leaves out the right halves of
  // wide characters and shows empty cells as ' '.
  std::u32string row_text32(int row) const;
  std::string row_text(int row) const;
  // Rows first_row..last_row (inclusive) joined with '\n', trailing blanks trimmed per row.
  std::string screen_text(int first_row, int last_row) const;
  std::string screen_text() const;
  cell_info cell(int row, int col) const;

  int cursor_row() const;
  int cursor_col() const;
  bool cursor_visible() const;
  bool alt_screen() const;
  // 0 none, 1 clicks, 2 drags, 3 all motion (libvterm's VTERM_PROP_MOUSE values).
  int mouse_mode() const;
  // Whether the program last set (rather than reset, or never touched) the DEC private mode
  // `mode`: 1000, 1003 and 1006 for the mouse, 1049 for the alternate screen, 25 the cursor.
  bool private_mode(int mode) const;
  std::string title() const;
  int bell_count() const;
  // The bytes read from the master since construction, as the program wrote them (the first
  // MAX_KEPT_OUTPUT of them).
  std::string output() const;
  // Total bytes read from the master since construction.
  std::size_t bytes_received() const;

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

}  // namespace zolt::testing
