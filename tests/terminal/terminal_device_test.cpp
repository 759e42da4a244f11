// The terminal device against a real terminal emulator: model screens rendered through it
// are read back from libvterm (glyphs, colours, cursor), and the bytes a terminal sends are
// read back as PC keys and mouse-driver state.
#include "terminal/terminal_device.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/input_queue.h"
#include "console/view.h"
#include "tests/support/vterm_terminal.h"

namespace zolt {
namespace {

using namespace std::chrono_literals;
using testing::cell_info;
using testing::vterm_terminal;

constexpr auto WAIT = 5s;

// The device reads the locale when it starts; the test process runs in "C" otherwise.
struct locale_guard {
  explicit locale_guard(const char* name) { std::setlocale(LC_ALL, name); }
  ~locale_guard() { std::setlocale(LC_ALL, "C"); }
};

// Keeps what the device hands on, all of it, as it came.
struct collecting_sink : input_sink {
  std::vector<input_event> got;
  void arrive(const input_event& e) override { got.push_back(e); }
};

struct terminal_rig {
  locale_guard locale;
  vterm_terminal term;
  std::unique_ptr<terminal_device> dev;

  terminal_rig(const char* term_type, const char* locale_name, int rows = 43, int cols = 80)
      : locale(locale_name), term(rows, cols) {
    std::string error;
    terminal_device::options o;
    o.in_fd = term.slave_fd();
    o.out_fd = term.slave_fd();
    o.term = term_type;
    o.handle_signals = false;
    dev = terminal_device::open(o, error);
    if (!dev) ADD_FAILURE() << error;
  }
  // Shows model and waits until the terminal has taken in everything the device wrote (a
  // mark written after it has come back), however slowly a loaded machine runs the reader.
  void show(const screen& model, const std::optional<pointer_overlay>& pointer = std::nullopt) {
    collecting_sink unread;
    dev->show(model, pointer, unread);
    EXPECT_TRUE(term.drain(WAIT));
  }
  std::vector<input_event> read(std::string_view bytes,
                                nanos wait = std::chrono::milliseconds(200)) {
    term.send(bytes);
    collecting_sink in;
    const nanos end = dev->now() + wait;
    while (dev->now() < end)
      dev->wait_input(end, in);
    return in.got;
  }
};

screen tall_screen() {
  screen s;
  s.set_mode(43);
  return s;
}

void put(screen& s, int row, int col, std::string_view text, std::uint8_t attr) {
  for (char ch : text)
    s.at(row, col++) = {static_cast<std::uint8_t>(ch), attr};
}

TEST(terminal_device, renders_attributes_as_terminal_colours) {
  struct row {
    const char* term;
    std::uint8_t attr;
    int fg, bg;
    bool bold, blink;
  };
  const row rows[] = {
      {"xterm-256color", 0x1F, 15, 4, false, false},  // bright white on blue
      {"xterm-256color", 0x1C, 9, 4, false, false},   // light red on blue
      {"xterm-256color", 0x4B, 14, 1, false, false},  // light cyan on red
      {"xterm-256color", 0x70, 0, 7, false, false},   // black on light grey
      {"xterm-256color", 0x04, 1, 0, false, false},   // red on black
      {"xterm-256color", 0x16, 3, 4, false, false},   // brown is curses' yellow
      {"xterm-256color", 0x9E, 11, 4, false, true},   // blink
      {"xterm", 0x1F, 7, 4, true, false},             // eight colours: bright is bold
      {"xterm", 0x4B, 6, 1, true, false},
      {"linux", 0x13, 6, 4, false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.term << " attr " << int{r.attr});
    terminal_rig rig(r.term, "C.UTF-8");
    screen s = tall_screen();
    put(s, 2, 3, "Zolt", r.attr);
    rig.show(s);
    const cell_info c = rig.term.cell(2, 4);
    EXPECT_EQ(c.ch, U'o');
    EXPECT_EQ(c.fg, r.fg);
    EXPECT_EQ(c.bg, r.bg);
    EXPECT_EQ(c.bold, r.bold);
    EXPECT_EQ(c.blink, r.blink);
  }
}

TEST(terminal_device, shows_code_page_437_glyphs_and_never_control_characters) {
  struct row {
    const char* locale;
    std::uint8_t ch;
    char32_t shown;
  };
  const row rows[] = {
      {"C.UTF-8", 0xC9, U'\u2554'},
      {"C.UTF-8", 0xCD, U'\u2550'},
      {"C.UTF-8", 0xBA, U'\u2551'},
      {"C.UTF-8", 0xBC, U'\u255D'},
      {"C.UTF-8", 0x1B, U'\u2190'},
      {"C.UTF-8", 0x07, U'\u2022'},
      {"C.UTF-8", 0x9B, U'\u00A2'},
      {"C.UTF-8", 0x00, U' '},
      // Without UTF-8 the frame comes from the terminal's line-drawing set.
      {"C", 0xC9, U'\u250C'},
      {"C", 0xCD, U'\u2500'},
      {"C", 0xBA, U'\u2502'},
      {"C", 0x1B, U'<'},
      {"C", 0x82, U'e'},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.locale << " code " << int{r.ch});
    terminal_rig rig("xterm-256color", r.locale);
    screen s = tall_screen();
    put(s, 5, 10, "[", 0x1F);
    s.at(5, 11) = {r.ch, 0x1F};
    put(s, 5, 12, "]", 0x1F);
    rig.show(s);
    EXPECT_EQ(rig.term.cell(5, 11).ch, r.shown);
    // Nothing moved: whatever the code, it took exactly one cell.
    EXPECT_EQ(rig.term.cell(5, 12).ch, U']');
    EXPECT_EQ(rig.term.cell(5, 10).ch, U'[');
    EXPECT_EQ(rig.term.cell(6, 0).ch, U' ');
  }
}

TEST(terminal_device, places_and_hides_the_cursor_and_blanks_lines_a_mode_drops) {
  terminal_rig rig("xterm-256color", "C.UTF-8");
  screen s = tall_screen();
  put(s, 40, 0, "bottom", 0x1F);
  s.set_cursor_pos(12, 48);
  rig.show(s);
  EXPECT_EQ(rig.term.row_text(40), "bottom" + std::string(74, ' '));
  EXPECT_TRUE(rig.term.cursor_visible());
  EXPECT_EQ(rig.term.cursor_row(), 12);
  EXPECT_EQ(rig.term.cursor_col(), 48);

  screen small;
  small.set_mode(25);
  small.set_cursor_pos(26, 1);
  rig.show(small);
  EXPECT_FALSE(rig.term.cursor_visible());
  EXPECT_EQ(rig.term.row_text(40), std::string(80, ' '));
}

// The terminal's colour number of a PC colour on a 256-colour terminal: the PC and ANSI
// orders differ in where blue, red, cyan and brown stand.
int ansi_colour(int pc) {
  constexpr int ORDER[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return ORDER[pc & 7] + (pc & 8 ? 8 : 0);
}

// Every visible cell of the model as the terminal shows it: character, and the colours of
// blank cells too.
void expect_terminal_shows(const terminal_rig& rig, const screen& model) {
  int wrong = 0;
  for (int r = 0; r < model.lines(); ++r) {
    for (int c = 0; c < screen::COLUMNS; ++c) {
      const screen_cell want = model.at(r, c);
      const cell_info got = rig.term.cell(r, c);
      if (got.ch == static_cast<char32_t>(want.ch) && got.fg == ansi_colour(want.attr & 0x0F) &&
          got.bg == ansi_colour((want.attr >> 4) & 0x07))
        continue;
      if (++wrong <= 5)
        ADD_FAILURE() << "cell " << r << "," << c << ": shows U+" << std::hex << int(got.ch)
                      << " fg " << std::dec << got.fg << " bg " << got.bg << ", model has "
                      << int(want.ch) << " attr " << int(want.attr);
    }
  }
  EXPECT_EQ(wrong, 0);
}

screen filled(int lines, std::uint8_t attr, std::string_view text) {
  screen s;
  s.set_mode(lines);
  for (int r = 0; r < lines; ++r)
    for (int c = 0; c < screen::COLUMNS; ++c)
      s.at(r, c) = {' ', attr};
  put(s, 1, 0, text, 0x1F);
  return s;
}

TEST(terminal_device, shows_every_cell_of_the_model_after_each_change_of_mode) {
  terminal_rig rig("xterm-256color", "C.UTF-8");
  // An ordinary screen, the list screen in 25 lines, and back: the lines the short screen
  // left blank are blue again, as the model has them.
  const screen sequence[] = {filled(43, 0x11, "tall"), filled(25, 0x13, "list"),
                             filled(43, 0x11, "tall again"), filled(25, 0x11, "pages"),
                             filled(43, 0x1E, "yellow on blue")};
  for (const screen& s : sequence) {
    SCOPED_TRACE(s.lines());
    rig.show(s);
    expect_terminal_shows(rig, s);
  }
}

TEST(terminal_device, draws_the_text_pointer_over_the_cell) {
  terminal_rig rig("xterm-256color", "C.UTF-8");
  screen s = tall_screen();
  put(s, 7, 9, "A", 0x1F);
  rig.show(s, pointer_overlay{7, 9, 0x77FF, 0x7700});
  // (0x1F41 AND 0x77FF) XOR 0x7700 = 0x6041: black on brown, the character kept.
  cell_info c = rig.term.cell(7, 9);
  EXPECT_EQ(c.ch, U'A');
  EXPECT_EQ(c.fg, 0);
  EXPECT_EQ(c.bg, 3);
  rig.show(s);
  c = rig.term.cell(7, 9);
  EXPECT_EQ(c.fg, 15);
  EXPECT_EQ(c.bg, 4);
}

TEST(terminal_device, turns_mouse_reporting_on_and_gives_the_terminal_back) {
  {
    terminal_rig rig("xterm-256color", "C.UTF-8");
    EXPECT_TRUE(rig.term.drain(WAIT));
    EXPECT_TRUE(rig.dev->has_mouse());
    EXPECT_EQ(rig.term.mouse_mode(), 3);  // motion reports with no button held too
    EXPECT_TRUE(rig.term.alt_screen());
    rig.dev.reset();
    EXPECT_TRUE(rig.term.drain(WAIT));
    EXPECT_EQ(rig.term.mouse_mode(), 0);
    EXPECT_FALSE(rig.term.alt_screen());
    EXPECT_TRUE(rig.term.cursor_visible());
  }
  terminal_rig console_rig("linux", "C.UTF-8");
  EXPECT_FALSE(console_rig.dev->has_mouse());
}

TEST(terminal_device, turns_terminal_input_into_pc_keys) {
  terminal_rig rig("xterm-256color", "C.UTF-8");
  const auto got = rig.read("a\r\x7f\x03\x1b[A\x1b[6~\x1bOP\x1b[21~\t\xc3\xa9");
  const std::uint8_t want[][2] = {{'a', 0},     {KEY_ENTER, 0}, {KEY_BACKSPACE, 0}, {KEY_CTRL_C, 0},
                                  {0, SCAN_UP}, {0, SCAN_PGDN}, {0, SCAN_F1},       {0, SCAN_F10},
                                  {KEY_TAB, 0}, {0x82, 0}};
  ASSERT_EQ(got.size(), std::size(want));
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    const auto* k = std::get_if<key_event>(&got[i]);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->ch, want[i][0]);
    if (k->ch == 0) {
      EXPECT_EQ(k->scan, want[i][1]);
    }
  }
  // A lone Esc is a key once the escape delay has passed.
  const auto esc = rig.read("\x1b");
  ASSERT_EQ(esc.size(), 1u);
  EXPECT_EQ(std::get<key_event>(esc[0]).ch, KEY_ESC);
}

// Polls the button state as the program's loops do until wanted holds or WAIT has passed,
// and gives the last state: each poll takes at most one change of the buttons from the
// terminal, and what came behind a change is held back a moment.
template <class Wanted>
mouse_regs state_once(console& con, Wanted wanted) {
  const auto end = std::chrono::steady_clock::now() + WAIT;
  mouse_regs state{3};
  do {
    state = {3};
    con.mouse_call(state);
  } while (!wanted(state) && std::chrono::steady_clock::now() < end);
  return state;
}
mouse_regs state_at(console& con, int col, int row) {
  return state_once(con, [&](const mouse_regs& s) { return s.cx == col * 8 && s.dx == row * 8; });
}
mouse_regs state_with_buttons(console& con, std::uint16_t buttons) {
  return state_once(con, [&](const mouse_regs& s) { return s.bx == buttons; });
}

TEST(terminal_device, follows_mouse_reports_into_the_driver) {
  terminal_rig rig("xterm-256color", "C.UTF-8");
  console con(*rig.dev);
  mouse_regs r{0};
  con.mouse_call(r);
  ASSERT_NE(r.ax, 0);

  // SGR reports: press the left button on column 10, row 5 (1-based 11;6), drag without a
  // button bit, then release: the driver remembers the button until the release.
  rig.term.send("\x1b[<0;11;6M");
  rig.term.send("\x1b[<32;14;7M");
  mouse_regs state = state_at(con, 13, 6);
  EXPECT_EQ(state.bx, 1);
  EXPECT_EQ(state.cx, 13 * 8);
  EXPECT_EQ(state.dx, 6 * 8);

  rig.term.send("\x1b[<0;14;7m");
  EXPECT_EQ(state_with_buttons(con, 0).bx, 0);
  mouse_regs release{6, 0};
  con.mouse_call(release);
  EXPECT_EQ(release.ax, 0);
  EXPECT_EQ(release.bx, 1);

  // The older X10 form: right button down at column 2, row 3, then a release of "any".
  rig.term.send("\x1b[M\x22\x23\x24");
  state = state_with_buttons(con, 2);
  EXPECT_EQ(state.bx, 2);
  EXPECT_EQ(state.cx, 2 * 8);
  EXPECT_EQ(state.dx, 3 * 8);
  rig.term.send("\x1b[M\x23\x23\x24");
  EXPECT_EQ(state_with_buttons(con, 0).bx, 0);

  // A press and its release in one read are both seen: the release is held back a moment
  // after the press, so the poll right after the one that took the press still finds the
  // button down.
  rig.term.send("\x1b[<0;5;5M\x1b[<0;5;5m");
  EXPECT_EQ(state_with_buttons(con, 1).bx, 1);
  state = {3};
  con.mouse_call(state);
  EXPECT_EQ(state.bx, 1);
  EXPECT_EQ(state_with_buttons(con, 0).bx, 0);

  // A click right of the screen, on a terminal wider than it, or below its lines reaches the
  // console as it came, and the console keeps it on the edge: nothing is pressed, and the
  // pointer ends on the last line, below where it was let go. The key sent behind them shows
  // when they have all been taken.
  mouse_regs releases{6, 0};
  con.mouse_call(releases);
  rig.term.send("\x1b[<0;111;6M\x1b[<0;111;6m\x1b[<0;5;45M\x1b[<0;5;45mk");
  state = state_once(con, [&](const mouse_regs&) { return con.key_in_buffer(); });
  ASSERT_TRUE(con.key_in_buffer()) << "the key behind the clicks did not come";
  EXPECT_EQ(state.bx, 0);
  EXPECT_EQ(state.cx, 4 * 8);
  EXPECT_EQ(state.dx, 24 * 8);
  releases = {6, 0};
  con.mouse_call(releases);
  EXPECT_EQ(releases.bx, 0);
}

TEST(terminal_device, a_small_terminal_shows_a_notice_until_it_is_large_enough) {
  terminal_rig rig("xterm-256color", "C.UTF-8", 20, 60);
  screen s;
  s.set_mode(25);
  put(s, 3, 0, "model text", 0x1F);
  // An in-process terminal sends no resize signal of its own: grow it and signal the
  // device's thread from outside.
  const pthread_t self = pthread_self();
  std::thread grower([&] {
    rig.term.wait_for_text("Please make it larger.", WAIT);
    EXPECT_NE(rig.term.screen_text().find("ZOLT needs a terminal of 80 x 25."), std::string::npos);
    EXPECT_NE(rig.term.screen_text().find("This one is 60 x 20."), std::string::npos);
    rig.term.resize(25, 80);
    pthread_kill(self, SIGWINCH);
  });
  collecting_sink unread;
  rig.dev->show(s, std::nullopt, unread);
  grower.join();
  EXPECT_TRUE(rig.term.drain(WAIT));
  EXPECT_EQ(rig.term.row_text(3).substr(0, 10), "model text");
  EXPECT_EQ(rig.term.screen_text().find("80 x 25"), std::string::npos);
}

// What comes while the notice is up is kept for the screen that comes back, but no more of
// it than the input queue would hold: a megabyte pasted meanwhile leaves MAX_KEYS keys, the
// first ones, and the pointer's thousands of reports fold into one.
TEST(terminal_device, the_notice_keeps_input_within_the_queues_bound) {
  terminal_rig rig("xterm-256color", "C.UTF-8", 20, 60);
  screen s;
  s.set_mode(25);
  const pthread_t self = pthread_self();
  std::thread paster([&] {
    rig.term.wait_for_text("Please make it larger.", WAIT);
    // More reports after the keys than the pty holds: once the write has gone in, the
    // device has read every key.
    std::string reports;
    for (int i = 0; i < 10000; ++i)
      reports += "\x1b[<0;5;5M\x1b[<32;6;5M\x1b[<0;6;5m";
    rig.term.send("a" + std::string(1 << 20, 'k') + reports + "\x1b[<0;7;8M");
    rig.term.resize(25, 80);
    pthread_kill(self, SIGWINCH);
  });
  // The console's queue, and how many reports the device handed it.
  struct counting_queue : input_sink {
    input_queue queue;
    std::size_t reports = 0;
    void arrive(const input_event& e) override {
      reports += std::holds_alternative<mouse_event>(e);
      queue.arrive(e);
    }
  } in;
  in.queue.expect(ctrl_c::ends_program, 25);
  rig.dev->show(s, std::nullopt, in);
  paster.join();
  // First what came while the notice was up: the queue dropped the keys past its bound.
  EXPECT_EQ(in.reports, 1u);
  EXPECT_EQ(in.queue.take_bells(), 1);
  // Then the reports the pty still held, up to the last, with the button it left down.
  const nanos end = rig.dev->now() + std::chrono::duration_cast<nanos>(WAIT);
  nanos held_until{0};  // each hold waited out on a clock of the queue's own
  const auto last_came = [&] {
    while (in.queue.holds_input()) {
      held_until = std::max(held_until, in.queue.held_until());
      in.queue.release(held_until, key_intake{.reading = true});
    }
    return in.queue.has_reports() && in.queue.reports().back().row == 7;
  };
  while (!last_came() && rig.dev->now() < end)
    rig.dev->wait_input(end, in);
  const std::deque<key_event>& keys = in.queue.buffered_keys();
  ASSERT_EQ(keys.size(), input_queue::MAX_KEYS);
  EXPECT_EQ(keys.front().ch, 'a');
  EXPECT_EQ(keys.back().ch, 'k');
  EXPECT_EQ(in.queue.reports().back(), (mouse_event{6, 7, 1}));
}

// Each frame sends only what changed since the last: cells of lines that changed, the
// pointer's cells where it left and where it came, and after a mode change the lines the
// last mode did not show, even when the model holds the same cells there as before.
TEST(terminal_device, a_frame_after_another_still_shows_every_cell) {
  terminal_rig rig("xterm-256color", "C.UTF-8");
  const screen base = filled(43, 0x11, "a run");
  screen changed = base;
  put(changed, 30, 5, "*", 0x1E);
  screen under_pointer = base;
  put(under_pointer, 11, 20, "X", 0x1F);
  // Lines below the mode's exist in the model, and may hold cells that it does not show.
  screen short_one;
  short_one.set_mode(25);
  put(short_one, 30, 0, "below", 0x1E);
  screen tall_again = tall_screen();
  put(tall_again, 30, 0, "below", 0x1E);
  struct frame {
    const char* what;
    const screen& model;
    std::optional<pointer_overlay> pointer;
  };
  const pointer_overlay at_10_10{10, 10, 0x77FF, 0x7700};
  const pointer_overlay at_11_20{11, 20, 0x77FF, 0x7700};
  const frame frames[] = {
      {"first", base, at_10_10},
      {"pointer moved, no cell changed", base, at_11_20},
      {"the cell under the pointer changed", under_pointer, at_11_20},
      {"pointer gone, one cell changed", changed, std::nullopt},
      {"the cell changed back", base, std::nullopt},
      {"a short mode", short_one, std::nullopt},
      {"tall again, the lines below as the short model held them", tall_again, std::nullopt},
  };
  for (const frame& f : frames) {
    SCOPED_TRACE(f.what);
    rig.show(f.model, f.pointer);
    screen shown = f.model;
    for (int r = 0; r < f.model.lines(); ++r)
      for (int c = 0; c < screen::COLUMNS; ++c)
        shown.at(r, c) = shown_cell(f.model, f.pointer, r, c);
    expect_terminal_shows(rig, shown);
  }
}

}  // namespace
}  // namespace zolt
