// The web page's input and frame: browser key names against the keystrokes the terminal's
// input parser gives for the same keys, and the cells the page paints.
#include "web/browser_input.h"

#include <gtest/gtest.h>

#include "tests/support/screen_text.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/printable.h"
#include "console/view.h"
#include "terminal/input_parser.h"

namespace zolt::web {
namespace {

using namespace std::chrono_literals;

// Every row of a key table goes through browser_key, and the keystroke is compared twice: with the
// one written in the row, and with what term::input_parser makes of a terminal's bytes. Both
// comparisons are made on the text from describe, so a missing keystroke reads "none" and a
// failure shows both codes in hex. The frame tests compose a patterned screen and read cells back
// through shown, against the model's cells or the view's shown_cell.
std::string describe(const std::optional<key_event>& k) {
  if (!k) return "none";
  char buf[32];
  std::snprintf(buf, sizeof buf, "ch=%02X scan=%02X", k->ch, k->scan);
  return buf;
}

// The keystrokes the terminal's parser makes of bytes, the escape delay let pass.
std::vector<term::input> terminal_keys(const std::string& bytes) {
  term::input_parser parser(true);
  std::vector<term::input> out;
  // The parser is handed its times instead of reading a clock, so a fixed start and a moment one
  // second later stand in for real waiting.
  const term::input_parser::clock::time_point t0{};
  parser.feed(bytes, t0, out);
  // ESC alone is also the first byte of sequences such as ESC [ A, so a lone one is settled by
  // time passing. Both calls write to the same list, so keystrokes from either are counted.
  parser.expire(t0 + 1s, out);
  return out;
}

TEST(browser_key, gives_the_keystroke_the_terminal_gives_for_the_same_key) {
  constexpr std::optional<key_event> NONE;
  struct row {
    const char* key;
    bool ctrl, alt;
    std::optional<key_event> expected;
    // What a terminal (xterm, UTF-8) sends for the same keystroke; nullptr when it sends
    // nothing comparable.
    const char* terminal;
  };
  // The scan code names the key and the character what it types. Ctrl with a letter keeps the
  // letter's low five bits: 'z' is 0x7A, and 0x7A & 0x1F is 0x1A, while the scan code stays 0x2C
  // as for a plain Z.
  const row rows[] = {
      // Characters, shifted or not.
      {"a", false, false, key_event{'a', 0x1E}, "a"},
      {"Z", false, false, key_event{'Z', 0x2C}, "Z"},
      {"5", false, false, key_event{'5', 0x06}, "5"},
      {"0", false, false, key_event{'0', 0x0B}, "0"},
      {"~", false, false, key_event{'~', 0x29}, "~"},
      {"?", false, false, key_event{'?', 0x35}, "?"},
      {" ", false, false, key_event{' ', 0x39}, " "},
      // Keys named by a word.
      {"Enter", false, false, key_event{KEY_ENTER, SCAN_ENTER}, "\r"},
      {"Escape", false, false, key_event{KEY_ESC, SCAN_ESC}, "\x1B"},
      {"Backspace", false, false, key_event{KEY_BACKSPACE, SCAN_BACKSPACE}, "\x7F"},
      {"Tab", false, false, key_event{KEY_TAB, SCAN_TAB}, "\t"},
      {"ArrowUp", false, false, key_event{0, SCAN_UP}, "\x1B[A"},
      {"ArrowDown", false, false, key_event{0, SCAN_DOWN}, "\x1B[B"},
      {"ArrowLeft", false, false, key_event{0, SCAN_LEFT}, "\x1B[D"},
      {"ArrowRight", false, false, key_event{0, SCAN_RIGHT}, "\x1B[C"},
      {"Home", false, false, key_event{0, SCAN_HOME}, "\x1B[H"},
      {"End", false, false, key_event{0, SCAN_END}, "\x1B[F"},
      {"PageUp", false, false, key_event{0, SCAN_PGUP}, "\x1B[5~"},
      {"PageDown", false, false, key_event{0, SCAN_PGDN}, "\x1B[6~"},
      {"Insert", false, false, key_event{0, SCAN_INS}, "\x1B[2~"},
      {"Delete", false, false, key_event{0, SCAN_DEL}, "\x1B[3~"},
      {"F1", false, false, key_event{0, SCAN_F1}, "\x1BOP"},
      {"F5", false, false, key_event{0, SCAN_F5}, "\x1B[15~"},
      {"F10", false, false, key_event{0, SCAN_F10}, "\x1B[21~"},
      {"F11", false, false, NONE, "\x1B[23~"},
      {"F12", false, false, NONE, "\x1B[24~"},
      {"F", false, false, key_event{'F', 0x21}, "F"},
      // Ctrl: the control codes, on the keys of their letters.
      {"c", true, false, key_event{KEY_CTRL_C, 0x2E}, "\x03"},
      {"C", true, false, key_event{KEY_CTRL_C, 0x2E}, "\x03"},
      {"a", true, false, key_event{0x01, 0x1E}, "\x01"},
      {"u", true, false, key_event{KEY_CTRL_U, 0x16}, "\x15"},
      {"x", true, false, key_event{KEY_CTRL_X, 0x2D}, "\x18"},
      {"z", true, false, key_event{0x1A, 0x2C}, "\x1A"},
      {"2", true, false, key_event{0, SCAN_2}, ""},
      {"@", true, false, key_event{0, SCAN_2}, ""},
      {"6", true, false, key_event{0x1E, 0x07}, "\x1E"},
      {"-", true, false, key_event{0x1F, 0x0C}, "\x1F"},
      {"\\", true, false, key_event{0x1C, 0x2B}, "\x1C"},
      {"]", true, false, key_event{0x1D, 0x1B}, "\x1D"},
      {"ArrowUp", true, false, key_event{0, SCAN_UP}, "\x1B[1;5A"},
      {"1", true, false, NONE, nullptr},
      {"é", true, false, NONE, nullptr},
      // Characters of code page 437 beyond ASCII come as text, with no key of their own.
      {"é", false, false, key_event{0x82, 0}, "\xC3\xA9"},
      {"£", false, false, key_event{0x9C, 0}, "\xC2\xA3"},
      {"░", false, false, key_event{0xB0, 0}, "\xE2\x96\x91"},
      // Keys the PC program never sees.
      {"€", false, false, NONE, "\xE2\x82\xAC"},
      {"😀", false, false, NONE, "\xF0\x9F\x98\x80"},
      {"Shift", false, false, NONE, nullptr},
      {"Control", true, false, NONE, nullptr},
      {"Alt", false, true, NONE, nullptr},
      {"CapsLock", false, false, NONE, nullptr},
      {"Dead", false, false, NONE, nullptr},
      {"Unidentified", false, false, NONE, nullptr},
      {"Fn", false, false, NONE, nullptr},
      {"", false, false, NONE, nullptr},
      {"x", false, true, NONE, nullptr},
      {"Enter", false, true, NONE, nullptr},
      {"F1", false, true, NONE, nullptr},
      {"c", true, true, NONE, nullptr},
  };
  for (const row& r : rows) {
    // The same key stands in several rows, such as ArrowUp with and without Ctrl, so the trace
    // needs the modifiers to tell them apart.
    SCOPED_TRACE(std::string(r.key) + (r.ctrl ? " with Ctrl" : "") + (r.alt ? " with Alt" : ""));
    const std::optional<key_event> got = browser_key(r.key, r.ctrl, r.alt);
    EXPECT_EQ(describe(got), describe(r.expected));
    // A row without terminal bytes, such as Ctrl-1, is held to its expected keystroke alone.
    if (r.terminal == nullptr) continue;
    // Ctrl-@ is the NUL byte, which a C string cannot hold.
    const std::string bytes = *r.terminal ? std::string(r.terminal) : std::string(1, '\0');
    const std::vector<term::input> from_terminal = terminal_keys(bytes);
    std::optional<key_event> terminal_key;
    // Anything but exactly one input leaves terminal_key empty. std::get throws if that one input
    // is not a key_event, which fails the test.
    if (from_terminal.size() == 1) terminal_key = std::get<key_event>(from_terminal[0]);
    // Two or more inputs would leave terminal_key empty and so pass for a key that should give
    // none; the count has to be checked separately.
    EXPECT_LE(from_terminal.size(), 1u) << printable(bytes);
    EXPECT_EQ(describe(got), describe(terminal_key))
        << "the terminal's keystroke for " << printable(bytes);
  }
}

// The character and attribute the frame shows at a cell.
screen_cell shown(const frame& f, int row, int col) {
  // Cells lie row by row, two bytes each with the character first: row 0, column 5 starts at byte
  // 10.
  const auto i = static_cast<std::size_t>(row * screen::COLUMNS + col) * 2;
  return {f.cells[i], f.cells[i + 1]};
}

TEST(compose_frame, shows_the_visible_lines_as_the_model_holds_them) {
  for (const int lines : {25, 43}) {
    SCOPED_TRACE(lines);
    const screen s = testing::patterned_screen(lines);
    frame f;
    // Without a pointer no cell is altered, so the frame must equal the model everywhere.
    compose_frame(s, std::nullopt, f);
    EXPECT_EQ(f.lines, lines);
    // ASSERT ends the test at the first wrong cell, instead of reporting thousands when the whole
    // frame is shifted.
    for (int r = 0; r < lines; ++r)
      for (int c = 0; c < screen::COLUMNS; ++c)
        ASSERT_EQ(shown(f, r, c), s.at(r, c)) << "row " << r << " column " << c;
  }
}

TEST(compose_frame, carries_the_pointer_and_the_cursor_as_the_view_shows_them) {
  screen s = testing::patterned_screen(25);
  // The row comes out as it was set and the column one lower: 5, 80 is expected in the frame as
  // row 5, column 79.
  s.set_cursor_pos(5, 80);
  const pointer_overlay pointer{3, 10, 0x77FF, 0x7700};
  frame f;
  compose_frame(s, pointer, f);
  // The expected cell comes from shown_cell, so this checks that frame and view agree, not how the
  // pointer changes a cell.
  EXPECT_EQ(shown(f, 3, 10), shown_cell(s, pointer, 3, 10));
  EXPECT_TRUE(f.cursor_visible);
  EXPECT_EQ(f.cursor_row, 5);
  EXPECT_EQ(f.cursor_col, 79);
  // Row 30 lies below the 25 lines. The frame is the one used above, whose cursor_visible is true,
  // so compose_frame has to clear the flag and not merely leave it unset.
  s.set_cursor_pos(30, 1);
  compose_frame(s, std::nullopt, f);
  EXPECT_FALSE(f.cursor_visible);
}

}  // namespace
}  // namespace zolt::web
