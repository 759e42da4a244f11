// The terminal device's state, shared by the files that do its jobs: terminal_device.cpp
// takes the terminal over, draws and gives it back; palette.cpp builds the colour and glyph
// tables; size_notice.cpp covers a terminal that is too small; input_pump.cpp reads input
// into keys and reports; signals.cpp restores the terminal on signals and job control.
// Private to terminal/, the one place that includes curses.
#pragma once

#include <signal.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/input_queue.h"
#include "console/poll_rhythm.h"
#include "pc/display_mode.h"
#include "terminal/input_parser.h"
#include "terminal/terminal_device.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

// curses defines these as macros; they clash with ordinary names.
#undef lines
#undef columns

namespace zolt {

using steady = std::chrono::steady_clock;

// Mouse reporting: button presses and releases, motion with and without a button held (the
// picker's highlight follows the bare pointer), and SGR coordinates. Each mode gets its own
// sequence, since some terminals apply only the first mode of a combined one.
inline constexpr char MOUSE_ON[] = "\033[?1000h\033[?1003h\033[?1006h";
inline constexpr char MOUSE_OFF[] = "\033[?1006l\033[?1003l\033[?1000l";

// The least terminal that shows the 25-line screen.
inline constexpr int MIN_COLUMNS = 80;
inline constexpr int MIN_LINES = pc::SHORT_SCREEN.lines;

// Whether the locale's character set is UTF-8 (palette.cpp).
bool is_utf8_locale();

// Writes all n bytes, however many writes it takes; gives up on an error.
void write_all(int fd, const char* data, std::size_t n);

// The device's state, shared by the files that do its jobs.
struct terminal_device::impl {
  options opts;
  SCREEN* scr = nullptr;
  FILE* out_file = nullptr;
  FILE* in_file = nullptr;
  int wake_fd = -1;  // signalfd for the watched signals
  sigset_t watched{};
  sigset_t old_mask{};
  std::vector<std::pair<int, struct sigaction>> old_actions;
  struct sigaction old_xfsz {};
  bool took_signals = false;
  bool utf8 = false;
  bool mouse = false;
  steady::time_point start = steady::now();

  term::input_parser parser{false};
  std::vector<term::input> parsed;
  // Where input goes, while wait_input or show runs: the console's input queue.
  input_sink* sink = nullptr;
  std::size_t arrivals = 0;  // inputs handed to sink so far
  // While the size notice is up, the pointer's reports fold into the latest, handed on when
  // it goes (size_notice.cpp).
  std::optional<mouse_event> report_over_notice;
  std::uint16_t buttons = 0;
  nanos last_quick_poll{-QUICK_POLL_INTERVAL};

  // Colour: the pair and the attributes of every PC attribute byte.
  std::array<short, 256> pair_of{};
  std::array<attr_t, 256> attrs_of{};
  // The glyph of every code: a wide character, or an alternate-charset character where
  // the locale is not UTF-8.
  std::array<wchar_t, 256> wide_of{};
  std::array<chtype, 256> narrow_of{};

  // The model and pointer last drawn. Curses holds the first shown_lines lines of it as
  // drawn (0 after the screen was erased): a draw hands curses only the cells that differ
  // from them, and curses' refresh sends those to the terminal.
  screen last_model;
  std::optional<pointer_overlay> last_pointer;
  bool have_model = false;
  int shown_lines = 0;
  int cursor_mode = -1;

  int term_rows = 0;
  int term_cols = 0;
  bool notice_up = false;

  ~impl();

  // terminal_device.cpp: taking the terminal over, giving it back, drawing the model.
  bool start_up(std::string& error);
  void restore();
  // Sends the sequence that turns mouse reporting on or off, when the terminal reports it.
  void mouse_reporting(bool on);
  // Takes the terminal's present size; true when it changed.
  bool read_size();
  // Redraws the last screen after the terminal changed its size.
  void redraw_after_resize();
  void draw(const screen& model, const std::optional<pointer_overlay>& pointer);
  // Writes one cell into curses' screen, in its colours and glyph.
  void put_cell(int row, int col, screen_cell cell);

  // palette.cpp: the colour pair, attributes and glyph of every PC attribute and code.
  void set_up_colours();
  void set_up_glyphs();

  // size_notice.cpp: while the terminal is too small for need_lines, a notice instead of
  // the screen, until it has grown.
  void draw_notice(int need_lines);
  void wait_until_large_enough(int need_lines);

  // input_pump.cpp. Reads what the terminal sends and hands it to sink, waiting at most
  // until deadline. Returns once input has come, the terminal has been resized, or deadline
  // has passed.
  enum class pumped { input, resized, timeout };
  pumped pump(nanos deadline);
  void convert(const term::input& in);
  // Hands one input to sink, or keeps it while the size notice is up.
  void hand_on(const input_event& e);

  // signals.cpp. Keeps the terminal's modes for the signal handler; false with a reason
  // when they cannot be read.
  bool save_modes(std::string& error);
  // Blocks the watched signals and opens the signalfd that reports them.
  void watch_signals();
  // What the signal handler writes to give the terminal back.
  void record_restore_bytes(const std::string& bytes);
  void arm_signals();
  void disarm_signals();
  // Puts back the handlers, the signal mask and the signals that came meanwhile.
  void release_signals();
  // Reads the watched signals; a stop gives the terminal back, stops the process and takes
  // the terminal over again once it is continued.
  void take_signals();
  void leave_terminal();
  void stop_process();
  void retake_terminal();
  nanos now() const { return std::chrono::duration_cast<nanos>(steady::now() - start); }
};

// Lends the device the sink for one call.
class terminal_device::lend_sink {
 public:
  lend_sink(impl& d, input_sink& in) : d_(d), outer_(d.sink) { d.sink = &in; }
  ~lend_sink() { d_.sink = outer_; }
  lend_sink(const lend_sink&) = delete;
  lend_sink& operator=(const lend_sink&) = delete;

 private:
  impl& d_;
  input_sink* outer_;
};

}  // namespace zolt
