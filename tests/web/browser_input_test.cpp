// The web page's input and frame: browser key names against the keystrokes the terminal's
// input parser gives for the same keys, the input queue's hold behind a change of the
// buttons, and the cells the page paints with the pointer laid over them.
#include "web/browser_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "console/poll_rhythm.h"
#include "console/printable.h"
#include "terminal/input_parser.h"

namespace zolt::web {
namespace {

using namespace std::chrono_literals;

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
  const term::input_parser::clock::time_point t0{};
  parser.feed(bytes, t0, out);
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
    SCOPED_TRACE(std::string(r.key) + (r.ctrl ? " with Ctrl" : "") + (r.alt ? " with Alt" : ""));
    const std::optional<key_event> got = browser_key(r.key, r.ctrl, r.alt);
    EXPECT_EQ(describe(got), describe(r.expected));
    if (r.terminal == nullptr) continue;
    // Ctrl-@ is the NUL byte, which a C string cannot hold.
    const std::string bytes = *r.terminal ? std::string(r.terminal) : std::string(1, '\0');
    const std::vector<term::input> from_terminal = terminal_keys(bytes);
    std::optional<key_event> terminal_key;
    if (from_terminal.size() == 1) terminal_key = std::get<key_event>(from_terminal[0]);
    EXPECT_LE(from_terminal.size(), 1u) << printable(bytes);
    EXPECT_EQ(describe(got), describe(terminal_key))
        << "the terminal's keystroke for " << printable(bytes);
  }
}

constexpr nanos T0 = std::chrono::seconds(5);

key_event key(char c) {
  return key_event{static_cast<std::uint8_t>(c), 0};
}
mouse_event mouse(int col, std::uint16_t buttons) {
  return mouse_event{col, 3, buttons};
}

std::vector<input_event> take(input_queue& q, nanos now) {
  std::vector<input_event> out;
  q.take(now, out);
  return out;
}

using events = std::vector<input_event>;

TEST(input_queue, press_and_release_queued_together_each_meet_a_take) {
  input_queue q;
  for (const input_event& e : events{mouse(1, 0), mouse(2, 1), mouse(2, 0), mouse(3, 0)})
    q.push(e);
  EXPECT_EQ(take(q, T0), (events{mouse(1, 0), mouse(2, 1)}));
  EXPECT_EQ(q.held_until(), T0 + BUTTON_SETTLE);
  EXPECT_EQ(take(q, T0 + BUTTON_SETTLE - 1ns), events{});
  EXPECT_EQ(take(q, T0 + BUTTON_SETTLE), events{mouse(2, 0)});
  const nanos later = T0 + BUTTON_SETTLE;
  EXPECT_EQ(q.held_until(), later + BUTTON_SETTLE);
  EXPECT_EQ(take(q, later + BUTTON_SETTLE), events{mouse(3, 0)});
  EXPECT_TRUE(q.empty());
  EXPECT_LE(q.held_until(), later + BUTTON_SETTLE);
}

TEST(input_queue, keys_and_motion_keep_their_order_and_wait_behind_a_button_change) {
  input_queue q;
  // Motion with the buttons as they were is no change: all of it comes at once.
  for (const input_event& e : events{key('a'), mouse(1, 0), key('b'), mouse(2, 0)})
    q.push(e);
  EXPECT_EQ(take(q, T0), (events{key('a'), mouse(1, 0), key('b'), mouse(2, 0)}));
  EXPECT_LE(q.held_until(), T0);

  for (const input_event& e :
       events{key('c'), mouse(2, 2), key('d'), mouse(3, 2), mouse(3, 3), key('e'), mouse(3, 0)})
    q.push(e);
  EXPECT_EQ(take(q, T0), (events{key('c'), mouse(2, 2)}));
  // Left pressed while right is held is a change of its own.
  EXPECT_EQ(take(q, T0 + BUTTON_SETTLE), (events{key('d'), mouse(3, 2), mouse(3, 3)}));
  EXPECT_EQ(take(q, T0 + 2 * BUTTON_SETTLE), (events{key('e'), mouse(3, 0)}));
  EXPECT_TRUE(q.empty());
}

TEST(input_queue, a_change_with_nothing_behind_it_holds_nothing_back) {
  input_queue q;
  q.push(mouse(1, 1));
  EXPECT_EQ(take(q, T0), events{mouse(1, 1)});
  EXPECT_LE(q.held_until(), T0);
  // The release came in later on its own: the time between was real.
  q.push(mouse(1, 0));
  q.push(key('q'));
  EXPECT_EQ(take(q, T0 + 1ms), events{mouse(1, 0)});
  EXPECT_EQ(q.held_until(), T0 + 1ms + BUTTON_SETTLE);
  EXPECT_EQ(take(q, T0 + 1ms + BUTTON_SETTLE), events{key('q')});
}

// The character and attribute the frame shows at a cell.
screen_cell shown(const frame& f, int row, int col) {
  const auto i = static_cast<std::size_t>(row * screen::COLUMNS + col) * 2;
  return {f.cells[i], f.cells[i + 1]};
}

// A model whose every cell differs from its neighbours.
screen patterned(int lines) {
  screen s;
  s.set_mode(lines);
  for (int r = 0; r < screen::MAX_LINES; ++r)
    for (int c = 0; c < screen::COLUMNS; ++c)
      s.at(r, c) = {static_cast<std::uint8_t>(r * 7 + c), static_cast<std::uint8_t>(r + c * 3)};
  return s;
}

TEST(compose_frame, shows_the_visible_lines_as_the_model_holds_them) {
  for (const int lines : {25, 43}) {
    SCOPED_TRACE(lines);
    const screen s = patterned(lines);
    frame f;
    compose_frame(s, std::nullopt, f);
    EXPECT_EQ(f.lines, lines);
    for (int r = 0; r < lines; ++r)
      for (int c = 0; c < screen::COLUMNS; ++c)
        ASSERT_EQ(shown(f, r, c), s.at(r, c)) << "row " << r << " column " << c;
  }
}

TEST(compose_frame, the_cell_under_the_pointer_is_masked) {
  struct row {
    int lines;
    pointer_overlay pointer;
    screen_cell under;     // the model's cell there
    screen_cell expected;  // what the frame shows
  } rows[] = {
      // The driver's default masks: (0x1E41 AND 0x77FF) XOR 0x7700 = 0x6141.
      {25, {3, 10}, {'A', 0x1E}, {'A', 0x61}},
      {43, {42, 79, 0x77FF, 0x7700}, {0xDB, 0x8F}, {0xDB, 0x70}},
      // A screen mask of 0 shows the pointer mask alone.
      {25, {24, 0, 0x0000, 0x4F18}, {'x', 0x07}, {0x18, 0x4F}},
      {25, {0, 79, 0xFFFF, 0x0000}, {'z', 0x17}, {'z', 0x17}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.lines << " lines, pointer at row " << r.pointer.row
                                    << " column " << r.pointer.col);
    screen s = patterned(r.lines);
    s.at(r.pointer.row, r.pointer.col) = r.under;
    frame f;
    compose_frame(s, r.pointer, f);
    EXPECT_EQ(shown(f, r.pointer.row, r.pointer.col), r.expected);
    // Every other cell is as the model has it.
    for (int row = 0; row < r.lines; ++row) {
      for (int c = 0; c < screen::COLUMNS; ++c) {
        if (row == r.pointer.row && c == r.pointer.col) continue;
        ASSERT_EQ(shown(f, row, c), s.at(row, c)) << "row " << row << " column " << c;
      }
    }
  }
}

TEST(compose_frame, a_pointer_below_the_visible_lines_changes_no_cell) {
  const screen s = patterned(25);
  frame f;
  compose_frame(s, pointer_overlay{30, 5, 0, 0x7700}, f);
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < screen::COLUMNS; ++c)
      ASSERT_EQ(shown(f, r, c), s.at(r, c));
}

TEST(compose_frame, carries_the_cursor_where_it_stands_on_a_cell) {
  struct row {
    int lines, cursor_row, cursor_col;
    bool visible;
  } rows[] = {
      {25, 0, 0, true},   {25, 24, 79, true}, {43, 42, 12, true},
      {43, 30, 1, true},  {25, 30, 1, false},  // below the visible lines
      {25, 5, 80, false},                      // just past the last column, before the wrap
      {25, -1, 0, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message()
                 << r.lines << " lines, cursor at " << r.cursor_row << "," << r.cursor_col);
    screen s;
    s.set_mode(r.lines);
    s.set_cursor_pos(r.cursor_row, r.cursor_col);
    frame f;
    compose_frame(s, std::nullopt, f);
    EXPECT_EQ(f.cursor_visible, r.visible);
    if (r.visible) {
      EXPECT_EQ(f.cursor_row, r.cursor_row);
      EXPECT_EQ(f.cursor_col, r.cursor_col);
    }
  }
}

}  // namespace
}  // namespace zolt::web
