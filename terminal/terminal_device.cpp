#include "terminal/terminal_device.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>

#include "console/poll_rhythm.h"
#include "terminal/cp437.h"
#include "terminal/input_parser.h"
#include "terminal/terminal_type.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

// curses defines these as macros; they clash with ordinary names.
#undef lines
#undef columns

namespace zolt {

namespace {

using steady = std::chrono::steady_clock;

// Mouse reporting: button presses and releases, motion with and without a button held (the
// picker's highlight follows the bare pointer), and SGR coordinates. Each mode gets its own
// sequence, since some terminals apply only the first mode of a combined one.
constexpr char MOUSE_ON[] = "\033[?1000h\033[?1003h\033[?1006h";
constexpr char MOUSE_OFF[] = "\033[?1006l\033[?1003l\033[?1000l";

constexpr int MIN_COLUMNS = 80;
constexpr int MIN_LINES = 25;

// What a signal handler needs to give the terminal back. A handler can reach only static
// storage, so this one record is written when the terminal is taken over and read by the
// handler alone.
struct emergency_restore {
  volatile sig_atomic_t armed = 0;
  int in_fd = -1;
  int out_fd = -1;
  termios saved{};
  std::array<char, 512> bytes{};
  std::size_t length = 0;
};
emergency_restore emergency;

// Every signal whose default action ends the process: each gives the terminal back first,
// then ends the process as it would have. SIGXFSZ is not among them: it is ignored, so that
// a write over the file size limit fails with EFBIG and the save reports it.
std::vector<int> fatal_signals() {
  std::vector<int> sigs = {SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                           SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                           SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    sigs.push_back(sig);
  return sigs;
}

// The signals read from the signalfd rather than by a handler: resizes always; a stop from
// job control and the continue after it when the device handles signals.
sigset_t watched_signals(bool job_control) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGWINCH);
  if (job_control) {
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
  }
  return set;
}

extern "C" void restore_and_reraise(int sig) {
  if (emergency.armed) {
    emergency.armed = 0;
    ssize_t ignored = write(emergency.out_fd, emergency.bytes.data(), emergency.length);
    (void)ignored;
    tcsetattr(emergency.in_fd, TCSANOW, &emergency.saved);
  }
  // The handler was installed with SA_RESETHAND: the default action ends the process.
  raise(sig);
}

void write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
}

// PC colour numbers 0 to 7 in curses' order: blue and red swap places, brown is yellow.
constexpr std::array<short, 8> PC_TO_CURSES = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                               COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                               COLOR_YELLOW, COLOR_WHITE};

bool is_utf8_locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

chtype line_piece_acs(term::line_piece p) {
  using term::line_piece;
  switch (p) {
    case line_piece::corner_tl:
      return ACS_ULCORNER;
    case line_piece::corner_tr:
      return ACS_URCORNER;
    case line_piece::corner_bl:
      return ACS_LLCORNER;
    case line_piece::corner_br:
      return ACS_LRCORNER;
    case line_piece::horizontal:
      return ACS_HLINE;
    case line_piece::vertical:
      return ACS_VLINE;
    case line_piece::tee_left:
      return ACS_RTEE;
    case line_piece::tee_right:
      return ACS_LTEE;
    case line_piece::tee_up:
      return ACS_BTEE;
    case line_piece::tee_down:
      return ACS_TTEE;
    case line_piece::cross:
      return ACS_PLUS;
    case line_piece::none:
      break;
  }
  return 0;
}

}  // namespace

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
  std::deque<input_event> pending;
  std::uint16_t buttons = 0;
  std::uint16_t delivered_buttons = 0;
  nanos hold_until{0};  // input queued behind a button change waits until then
  nanos last_quick_poll{-QUICK_POLL_INTERVAL};

  // Colour: the pair and the attributes of every PC attribute byte.
  std::array<short, 256> pair_of{};
  std::array<attr_t, 256> attrs_of{};
  // The glyph of every code: a wide character, or an alternate-charset character where
  // the locale is not UTF-8.
  std::array<wchar_t, 256> wide_of{};
  std::array<chtype, 256> narrow_of{};

  // What the terminal shows now, to send only the cells that changed.
  struct shown_cell {
    screen_cell cell;
    bool valid = false;
  };
  std::array<shown_cell, screen::COLUMNS * screen::MAX_LINES> shown{};
  int shown_lines = 0;
  int cursor_mode = -1;
  screen last_model;
  std::optional<pointer_overlay> last_pointer;
  bool have_model = false;

  int term_rows = 0;
  int term_cols = 0;
  bool notice_up = false;

  ~impl();
  bool start_up(std::string& error);
  void set_up_colours();
  void set_up_glyphs();
  void arm_signals();
  void restore();
  // Takes the terminal's present size; true when it changed.
  bool read_size();
  // Redraws the last screen after the terminal changed its size.
  void redraw_after_resize();
  void draw(const screen& model, const std::optional<pointer_overlay>& pointer);
  void draw_notice(int need_lines);
  void wait_until_large_enough(int need_lines);
  // Reads what the terminal sends into pending, waiting at most until deadline. Returns
  // once input has come, the terminal has been resized, or deadline has passed.
  enum class pumped { input, resized, timeout };
  pumped pump(nanos deadline);
  void convert(const term::input& in);
  // Reads the watched signals; a stop gives the terminal back, stops the process and takes
  // the terminal over again once it is continued.
  void take_signals();
  void leave_terminal();
  void stop_process();
  void retake_terminal();
  nanos now() const { return std::chrono::duration_cast<nanos>(steady::now() - start); }
};

std::unique_ptr<terminal_device> terminal_device::open(const options& opts, std::string& error) {
  auto p = std::make_unique<impl>();
  p->opts = opts;
  if (!p->start_up(error)) return nullptr;
  return std::unique_ptr<terminal_device>(new terminal_device(std::move(p)));
}

terminal_device::terminal_device(std::unique_ptr<impl> p) : impl_(std::move(p)) {}
terminal_device::~terminal_device() = default;

bool terminal_device::impl::start_up(std::string& error) {
  if (!isatty(opts.in_fd) || !isatty(opts.out_fd)) {
    error = "needs an interactive terminal (standard input and output must be one)";
    return false;
  }
  const char* type = opts.term.empty() ? std::getenv("TERM") : opts.term.c_str();
  if (!can_place_cursor(type, opts.out_fd, error)) return false;
  utf8 = is_utf8_locale();
  parser = term::input_parser(utf8);

  if (tcgetattr(opts.in_fd, &emergency.saved) != 0) {
    error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return false;
  }
  // Resizes, stops and continues arrive through a signalfd, so no handler and no global
  // flag are needed: they are acted on where the device waits for input.
  watched = watched_signals(opts.handle_signals);
  pthread_sigmask(SIG_BLOCK, &watched, &old_mask);
  wake_fd = signalfd(-1, &watched, SFD_NONBLOCK | SFD_CLOEXEC);

  out_file = fdopen(dup(opts.out_fd), "w");
  in_file = fdopen(dup(opts.in_fd), "r");
  if (!out_file || !in_file) {
    error = "cannot open the terminal";
    return false;
  }
  use_tioctl(TRUE);
  scr = newterm(type, out_file, in_file);
  if (!scr) {
    error = std::string("unknown terminal type '") + type + "'";
    return false;
  }
  set_term(scr);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  typeahead(-1);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);

  set_up_colours();
  set_up_glyphs();

  const std::string name = type;
  const char* kmous = tigetstr("kmous");
  const bool known_mouse_terminal = name.rfind("xterm", 0) == 0 || name.rfind("tmux", 0) == 0 ||
                                    name.rfind("screen", 0) == 0 || name.rfind("rxvt", 0) == 0;
  // The Linux console names a mouse key but reports nothing without a mouse server.
  mouse = name.rfind("linux", 0) != 0 &&
          (known_mouse_terminal || (kmous != nullptr && kmous != reinterpret_cast<char*>(-1)));

  // The bytes that give the terminal back, for the signal handler.
  std::string bytes = mouse ? MOUSE_OFF : "";
  for (const char* cap : {"sgr0", "cnorm", "rmcup"}) {
    const char* s = tigetstr(cap);
    if (s && s != reinterpret_cast<char*>(-1)) bytes += s;
  }
  bytes.resize(std::min(bytes.size(), emergency.bytes.size()));
  std::copy(bytes.begin(), bytes.end(), emergency.bytes.begin());
  emergency.length = bytes.size();
  emergency.in_fd = opts.in_fd;
  emergency.out_fd = opts.out_fd;

  read_size();
  erase();
  refresh();
  if (mouse) write_all(opts.out_fd, MOUSE_ON, sizeof MOUSE_ON - 1);
  if (opts.handle_signals) arm_signals();
  return true;
}

void terminal_device::impl::arm_signals() {
  emergency.armed = 1;
  struct sigaction sa {};
  sa.sa_handler = restore_and_reraise;
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  for (const int sig : fatal_signals()) {
    struct sigaction old {};
    // A signal ignored by whoever started us (nohup, a shell's background job) stays
    // ignored; one the C library keeps for itself refuses a handler.
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    if (sigaction(sig, &sa, nullptr) == 0) old_actions.emplace_back(sig, old);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &old_xfsz);
  took_signals = true;
}

void terminal_device::impl::restore() {
  if (!scr) return;
  if (mouse) write_all(opts.out_fd, MOUSE_OFF, sizeof MOUSE_OFF - 1);
  curs_set(1);
  endwin();
  delscreen(scr);
  scr = nullptr;
}

terminal_device::impl::~impl() {
  emergency.armed = 0;
  restore();
  if (took_signals) {
    for (const auto& [sig, old] : old_actions)
      sigaction(sig, &old, nullptr);
    sigaction(SIGXFSZ, &old_xfsz, nullptr);
  }
  if (out_file) std::fclose(out_file);
  if (in_file) std::fclose(in_file);
  if (wake_fd >= 0) {
    close(wake_fd);
    // A resize or a stop that came meanwhile is dropped with the mask, not left to act on
    // the process once it is unblocked.
    timespec zero{};
    while (sigtimedwait(&watched, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  }
}

void terminal_device::impl::set_up_colours() {
  const bool colour = has_colors() && start_color() == OK;
  const bool sixteen = colour && COLORS >= 16 && COLOR_PAIRS > 128;
  const bool eight = colour && !sixteen && COLORS >= 8 && COLOR_PAIRS >= 64;
  // Pair 0 is fixed; on eight-colour terminals it becomes black on black, the one
  // combination that then needs no pair of its own.
  if (eight) assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  for (int a = 0; a < 256; ++a) {
    const int fg = a & 0x0F, bg = (a >> 4) & 0x07;
    attr_t attrs = (a & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (sixteen) {
      pair = static_cast<short>(1 + bg * 16 + fg);
      const short cfg = static_cast<short>(PC_TO_CURSES[fg & 7] + ((fg & 8) ? 8 : 0));
      init_pair(pair, cfg, PC_TO_CURSES[bg]);
    } else if (eight) {
      pair = static_cast<short>(bg * 8 + (fg & 7));
      if (pair != 0) init_pair(pair, PC_TO_CURSES[fg & 7], PC_TO_CURSES[bg]);
      if (fg & 8) attrs |= A_BOLD;
    } else {
      if (fg & 8) attrs |= A_BOLD;
      // Without colour, a light background reads as reverse video.
      if (bg >= 4 && bg > (fg & 7)) attrs |= A_REVERSE;
    }
    pair_of[a] = pair;
    attrs_of[a] = attrs;
  }
}

void terminal_device::impl::set_up_glyphs() {
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    wide_of[c] = 0;
    narrow_of[c] = static_cast<chtype>(static_cast<unsigned char>(term::ascii_fallback(code)));
    if (utf8) {
      const auto u = static_cast<wchar_t>(term::cp437_to_unicode(code));
      // A glyph that the locale would not show in exactly one cell falls back to ASCII,
      // so that every cell stays in its column.
      if (wcwidth(u) == 1) wide_of[c] = u;
    } else if (const chtype acs = line_piece_acs(term::cp437_line_piece(code)); acs != 0) {
      narrow_of[c] = acs;
    }
  }
}

bool terminal_device::impl::read_size() {
  winsize ws{};
  if (ioctl(opts.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    if (ws.ws_row != LINES || ws.ws_col != COLS) resizeterm(ws.ws_row, ws.ws_col);
  }
  const bool changed = term_rows != LINES || term_cols != COLS;
  term_rows = LINES;
  term_cols = COLS;
  return changed;
}

void terminal_device::impl::redraw_after_resize() {
  for (auto& s : shown)
    s.valid = false;
  shown_lines = 0;
  erase();
  if (have_model) {
    const screen model = last_model;
    draw(model, last_pointer);
  } else {
    refresh();
  }
}

void terminal_device::impl::draw_notice(int need_lines) {
  erase();
  // Short lines, so that even a very small terminal shows most of it.
  char need[64], have[64];
  std::snprintf(need, sizeof need, "ZOLT needs a terminal of %d x %d.", MIN_COLUMNS, need_lines);
  std::snprintf(have, sizeof have, "This one is %d x %d.", term_cols, term_rows);
  const char* notice[] = {need, have, "Please make it larger."};
  for (int row = 0; row < 3 && row < term_rows; ++row)
    mvaddnstr(row, 0, notice[row], term_cols);
  curs_set(0);
  cursor_mode = 0;
  refresh();
  notice_up = true;
}

void terminal_device::impl::wait_until_large_enough(int need_lines) {
  while (term_cols < MIN_COLUMNS || term_rows < need_lines) {
    draw_notice(need_lines);
    // Input is kept for the program; Ctrl-C is the way out while nothing can be shown.
    const std::size_t before = pending.size();
    pump(NO_DEADLINE);
    for (std::size_t i = before; i < pending.size(); ++i) {
      if (const auto* k = std::get_if<key_event>(&pending[i]); k && k->ch == KEY_CTRL_C)
        throw program_exit{130};
    }
  }
  if (notice_up) {
    notice_up = false;
    for (auto& s : shown)
      s.valid = false;
    erase();
  }
}

void terminal_device::impl::draw(const screen& model,
                                 const std::optional<pointer_overlay>& pointer) {
  last_model = model;
  last_pointer = pointer;
  have_model = true;
  // The size is checked here too, for terminals whose resizes send no signal to us.
  if (read_size()) {
    for (auto& s : shown)
      s.valid = false;
    shown_lines = 0;
    erase();
  }
  const int need = std::max(MIN_LINES, model.lines());
  if (term_cols < MIN_COLUMNS || term_rows < need) wait_until_large_enough(need);

  if (shown_lines != model.lines()) {
    // Lines the new mode does not use are blanked, and no longer show what the model last
    // had there: a mode that uses them again must draw every one of their cells.
    for (int r = model.lines(); r < std::min(shown_lines, term_rows); ++r) {
      move(r, 0);
      clrtoeol();
    }
    for (int r = model.lines(); r < screen::MAX_LINES; ++r)
      for (int c = 0; c < screen::COLUMNS; ++c)
        shown[r * screen::COLUMNS + c].valid = false;
    shown_lines = model.lines();
  }
  for (int r = 0; r < model.lines(); ++r) {
    for (int c = 0; c < screen::COLUMNS; ++c) {
      screen_cell cell = model.at(r, c);
      if (pointer && pointer->row == r && pointer->col == c) {
        const auto word = static_cast<std::uint16_t>(cell.attr << 8 | cell.ch);
        const auto drawn =
            static_cast<std::uint16_t>((word & pointer->screen_mask) ^ pointer->pointer_mask);
        cell = {static_cast<std::uint8_t>(drawn & 0xFF), static_cast<std::uint8_t>(drawn >> 8)};
      }
      shown_cell& s = shown[r * screen::COLUMNS + c];
      if (s.valid && s.cell == cell) continue;
      s = {cell, true};
      if (wide_of[cell.ch] != 0) {
        const wchar_t w[2] = {wide_of[cell.ch], 0};
        cchar_t cc;
        setcchar(&cc, w, attrs_of[cell.attr], pair_of[cell.attr], nullptr);
        mvadd_wch(r, c, &cc);
      } else {
        mvaddch(r, c, narrow_of[cell.ch] | attrs_of[cell.attr] | COLOR_PAIR(pair_of[cell.attr]));
      }
    }
  }
  const bool visible = model.cursor_visible();
  if (visible) move(model.cursor_row(), std::min(model.cursor_col(), screen::COLUMNS - 1));
  if (cursor_mode != (visible ? 1 : 0)) {
    curs_set(visible ? 1 : 0);
    cursor_mode = visible ? 1 : 0;
  }
  refresh();
}

terminal_device::impl::pumped terminal_device::impl::pump(nanos deadline) {
  const std::size_t before = pending.size();
  while (true) {
    nanos until = deadline;
    if (auto d = parser.deadline())
      until = std::min(until, std::chrono::duration_cast<nanos>(*d - start));
    pollfd fds[2] = {{opts.in_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    timespec ts{};
    timespec* timeout = nullptr;
    if (until != NO_DEADLINE) {
      const nanos left = std::max(until - now(), nanos{0});
      ts.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
      ts.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
      timeout = &ts;
    }
    const int n = ppoll(fds, wake_fd >= 0 ? 2 : 1, timeout, nullptr);
    if (n < 0 && errno != EINTR) throw program_exit{1};
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[4096];
      const ssize_t got = read(opts.in_fd, buf, sizeof buf);
      if (got > 0) {
        parser.feed(std::string_view(buf, static_cast<std::size_t>(got)), steady::now(), parsed);
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal has gone away: end as a hang-up would.
        throw program_exit{129};
      }
    }
    if (auto d = parser.deadline(); d && steady::now() >= *d) parser.expire(steady::now(), parsed);
    for (const term::input& in : parsed)
      convert(in);
    parsed.clear();
    if (n > 0 && wake_fd >= 0 && (fds[1].revents & POLLIN)) {
      take_signals();
      // Even when the size is the one we know, the terminal may have been smaller in
      // between (resizes come faster than we look, and their signals merge) and lost what
      // lay outside: what curses believes is shown can no longer be trusted. After a stop
      // the shell has had the terminal: all of it is drawn again.
      read_size();
      clearok(curscr, TRUE);
      return pumped::resized;
    }
    if (pending.size() > before) return pumped::input;
    if (deadline != NO_DEADLINE && now() >= deadline) return pumped::timeout;
  }
}

void terminal_device::impl::take_signals() {
  bool stop = false, continued = false;
  signalfd_siginfo info;
  while (read(wake_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo == SIGTSTP) stop = true;
    if (info.ssi_signo == SIGCONT) continued = true;
  }
  if (!stop && !continued) return;
  // Stopped from outside (SIGSTOP) and continued: the shell may have changed the modes and
  // the screen meanwhile, so the terminal is given back and taken over again all the same.
  // While the shell has the terminal, a fatal signal just ends the process: there is
  // nothing of ours on the terminal to give back.
  const sig_atomic_t armed = emergency.armed;
  emergency.armed = 0;
  leave_terminal();
  if (stop) stop_process();
  retake_terminal();
  emergency.armed = armed;
  // The continue that woke us is part of the same stop.
  while (read(wake_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
  }
}

void terminal_device::impl::leave_terminal() {
  if (mouse) write_all(opts.out_fd, MOUSE_OFF, sizeof MOUSE_OFF - 1);
  curs_set(1);
  cursor_mode = -1;
  endwin();
}

void terminal_device::impl::stop_process() {
  // Stopped as job control stops any program: by SIGTSTP's default action, which the
  // kernel skips for a process group that no shell could continue.
  struct sigaction stop {
  }, old{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &old);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  raise(SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);  // the stop happens here
  pthread_sigmask(SIG_BLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &old, nullptr);
}

void terminal_device::impl::retake_terminal() {
  // The modes the shell left are the ones to give back next time.
  def_shell_mode();
  tcgetattr(opts.in_fd, &emergency.saved);
  // The next refresh takes the terminal over again (modes, alternate screen); the caller
  // draws everything anew.
  refresh();
  if (mouse) write_all(opts.out_fd, MOUSE_ON, sizeof MOUSE_ON - 1);
  for (auto& cell : shown)
    cell.valid = false;
  shown_lines = 0;
}

void terminal_device::impl::convert(const term::input& in) {
  if (const auto* k = std::get_if<key_event>(&in)) {
    pending.push_back(*k);
    return;
  }
  const auto& m = std::get<term::mouse_input>(in);
  // Bits of the driver's button word: left, right, middle.
  const std::uint16_t bit = m.button == 0 ? 1 : m.button == 2 ? 2 : m.button == 1 ? 4 : 0;
  switch (m.what) {
    case term::mouse_input::action::press:
      buttons |= bit;
      break;
    case term::mouse_input::action::release:
      // A release that does not say which button (the older report form) lets go of all.
      buttons = bit ? static_cast<std::uint16_t>(buttons & ~bit) : 0;
      break;
    case term::mouse_input::action::motion:
      // Drag reports do not reliably name the buttons; the ones held stay held.
      break;
  }
  const int col = std::clamp(m.col, 0, screen::COLUMNS - 1);
  const int row = std::clamp(m.row, 0, screen::MAX_LINES - 1);
  pending.push_back(mouse_event{col, row, buttons});
}

// device ----------------------------------------------------------------------------------

nanos terminal_device::now() {
  return impl_->now();
}

void terminal_device::wait_input(nanos deadline, std::vector<input_event>& out) {
  impl& d = *impl_;
  // A call that must not wait looks at the terminal at most once per QUICK_POLL_INTERVAL
  // (console/poll_rhythm.h).
  if (d.pending.empty() && deadline <= d.now()) {
    const nanos now = d.now();
    if (now - d.last_quick_poll < QUICK_POLL_INTERVAL) return;
    d.last_quick_poll = now;
  }
  // Even a call that must not wait takes what has already arrived.
  while (d.pending.empty()) {
    const impl::pumped p = d.pump(deadline);
    if (p == impl::pumped::resized) d.redraw_after_resize();
    if (p == impl::pumped::timeout) break;
  }
  // After a change of the buttons, the reports behind it wait BUTTON_SETTLE, as they would
  // have on the wire (console/poll_rhythm.h).
  if (!d.pending.empty() && d.now() < d.hold_until) {
    const nanos until = std::min(deadline, d.hold_until);
    while (d.now() < until) {
      const impl::pumped p = d.pump(until);
      if (p == impl::pumped::resized) d.redraw_after_resize();
      if (p == impl::pumped::timeout) break;
    }
    if (d.now() < d.hold_until) return;
  }
  while (!d.pending.empty()) {
    const input_event e = d.pending.front();
    d.pending.pop_front();
    out.push_back(e);
    if (const auto* m = std::get_if<mouse_event>(&e); m && m->buttons != d.delivered_buttons) {
      d.delivered_buttons = m->buttons;
      if (!d.pending.empty()) d.hold_until = d.now() + BUTTON_SETTLE;
      break;
    }
  }
}

void terminal_device::show(const screen& model, const std::optional<pointer_overlay>& pointer) {
  impl_->draw(model, pointer);
}

void terminal_device::bell() {
  beep();
}

bool terminal_device::has_tall_display() {
  impl_->read_size();
  return impl_->term_cols >= MIN_COLUMNS && impl_->term_rows >= screen::MAX_LINES;
}

bool terminal_device::has_mouse() {
  return impl_->mouse;
}

}  // namespace zolt
