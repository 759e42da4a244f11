#include "terminal/terminal_device.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/view.h"
#include "terminal/device_impl.h"
#include "terminal/mouse_capability.h"
#include "terminal/terminal_type.h"

namespace zolt {

namespace {

// A string capability of the terminal's entry; null when it has none.
const char* string_capability(const char* name) {
  const char* s = tigetstr(name);
  return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

}  // namespace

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

  if (!save_modes(error)) return false;
  watch_signals();

  out_file = fdopen(dup(opts.out_fd), "w");
  in_file = fdopen(dup(opts.in_fd), "r");
  if (!out_file || !in_file) {
    error = "cannot open the terminal";
    return false;
  }
  terminal_claims claims;
  if (opts.term.empty()) {
    const char* colorterm = std::getenv("COLORTERM");
    claims.colorterm = colorterm ? colorterm : "";
    claims.xterm = std::getenv("XTERM_VERSION") != nullptr || std::getenv("MLTERM") != nullptr;
  }
  const std::string drawn_as = drawing_type(type, claims, opts.out_fd);
  use_tioctl(TRUE);
  scr = newterm(drawn_as.c_str(), out_file, in_file);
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

  mouse = term::reports_mouse(type, string_capability("kmous") != nullptr);

  // The bytes that give the terminal back, for the signal handler.
  std::string bytes = mouse ? MOUSE_OFF : "";
  for (const char* cap : {"sgr0", "cnorm", "rmcup"}) {
    if (const char* s = string_capability(cap)) bytes += s;
  }
  record_restore_bytes(bytes);

  // Until the screen has once been given back and taken again, ncurses flushes its output
  // after every cursor move, so that a frame would reach the terminal in many writes.
  // Giving it back now, before anything is drawn, lets each refresh leave in one write.
  endwin();
  read_size();
  erase();
  refresh();
  mouse_reporting(true);
  if (opts.handle_signals) arm_signals();
  return true;
}

void terminal_device::impl::restore() {
  if (!scr) return;
  mouse_reporting(false);
  curs_set(1);
  endwin();
  delscreen(scr);
  scr = nullptr;
}

terminal_device::impl::~impl() {
  disarm_signals();
  restore();
  if (out_file) std::fclose(out_file);
  if (in_file) std::fclose(in_file);
  release_signals();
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
  shown_lines = 0;
  erase();
  if (have_model) {
    const screen model = last_model;
    draw(model, last_pointer);
  } else {
    refresh();
  }
}

void terminal_device::impl::put_cell(int row, int col, screen_cell cell) {
  if (wide_of[cell.ch] != 0) {
    const wchar_t w[2] = {wide_of[cell.ch], 0};
    cchar_t cc;
    setcchar(&cc, w, attrs_of[cell.attr], pair_of[cell.attr], nullptr);
    mvadd_wch(row, col, &cc);
  } else {
    mvaddch(row, col, narrow_of[cell.ch] | attrs_of[cell.attr] | COLOR_PAIR(pair_of[cell.attr]));
  }
}

void terminal_device::impl::draw(const screen& model,
                                 const std::optional<pointer_overlay>& pointer) {
  // The size is checked here too, for terminals whose resizes send no signal to us.
  if (read_size()) {
    shown_lines = 0;
    erase();
  }
  const int need = std::max(MIN_LINES, model.lines());
  if (term_cols < MIN_COLUMNS || term_rows < need) wait_until_large_enough(need);

  // Lines the new mode does not use are blanked; a mode that uses them again draws every
  // one of their cells.
  for (int r = model.lines(); r < std::min(shown_lines, term_rows); ++r) {
    move(r, 0);
    clrtoeol();
  }
  // Only the cells that changed go to curses: whole lines are compared first, since most
  // frames of a run change a few cells of a few lines.
  static_assert(sizeof(screen_cell) == 2, "a line of cells is compared as bytes");
  const int known = std::min(shown_lines, model.lines());
  for (int r = 0; r < model.lines(); ++r) {
    const screen_cell* now = &model.at(r, 0);
    const screen_cell* before = &last_model.at(r, 0);
    if (r < known && std::memcmp(now, before, screen::COLUMNS * sizeof(screen_cell)) == 0) continue;
    for (int c = 0; c < screen::COLUMNS; ++c)
      if (r >= known || now[c] != before[c]) put_cell(r, c, zolt::shown_cell(model, pointer, r, c));
  }
  // The text pointer's cells, where it was and where it is, when it moved or changed.
  if (pointer != last_pointer) {
    for (const std::optional<pointer_overlay>& p : {last_pointer, pointer}) {
      if (p && p->row >= 0 && p->row < model.lines() && p->col >= 0 && p->col < screen::COLUMNS)
        put_cell(p->row, p->col, zolt::shown_cell(model, pointer, p->row, p->col));
    }
  }
  last_model = model;
  last_pointer = pointer;
  have_model = true;
  shown_lines = model.lines();

  const std::optional<cursor_place> cursor = shown_cursor(model);
  const bool visible = cursor.has_value();
  if (cursor) move(cursor->row, cursor->col);
  if (cursor_mode != (visible ? 1 : 0)) {
    curs_set(visible ? 1 : 0);
    cursor_mode = visible ? 1 : 0;
  }
  refresh();
}

void terminal_device::impl::mouse_reporting(bool on) {
  if (!mouse) return;
  if (on) {
    write_all(opts.out_fd, MOUSE_ON, sizeof MOUSE_ON - 1);
  } else {
    write_all(opts.out_fd, MOUSE_OFF, sizeof MOUSE_OFF - 1);
  }
}

// device ----------------------------------------------------------------------------------

nanos terminal_device::now() {
  return impl_->now();
}

void terminal_device::show(const screen& model, const std::optional<pointer_overlay>& pointer,
                           input_sink& in) {
  const lend_sink lent(*impl_, in);
  impl_->draw(model, pointer);
}

void terminal_device::bell() {
  beep();
}

bool terminal_device::has_tall_display() {
  impl_->read_size();
  // A terminal too small for any screen may still be taking its size (some start their
  // program at 80 x 24 and grow a moment later): the lines are chosen once it has grown.
  if (impl_->term_cols < MIN_COLUMNS || impl_->term_rows < MIN_LINES)
    impl_->wait_until_large_enough(MIN_LINES);
  return impl_->term_cols >= MIN_COLUMNS && impl_->term_rows >= screen::MAX_LINES;
}

bool terminal_device::has_mouse() {
  return impl_->mouse;
}

}  // namespace zolt
