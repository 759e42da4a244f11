// The real zolt in every kind of terminal a user may have: each terminal type, with and
// without a UTF-8 locale, at the smallest size, the tall size and a large one. Each case walks
// the main menu, the list screen, a run and the editor, and checks texts, frame glyphs,
// colours and the mouse where the terminal has one.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <ostream>
#include <string>
#include <tuple>

#include "tests/support/running_zolt.h"
#include "tests/support/vterm_terminal.h"

namespace zolt {
namespace {

using testing::cell_info;
using testing::left_click;
using testing::pattern_bytes;
using testing::pointer_to;
using testing::right_click;
using testing::running_zolt;
using testing::scratch_directory;
using testing::text_at;
using testing::vterm_terminal;
using testing::zolt_options;

struct terminal_case {
  const char* term;
  const char* locale;
  int rows;
  int cols;
};

void PrintTo(const terminal_case& c, std::ostream* os) {
  *os << "TERM=" << c.term << " LANG=" << c.locale << " " << c.cols << "x" << c.rows;
}

bool eight_colours(const terminal_case& c) {
  const std::string t = c.term;
  return t == "xterm" || t == "linux";
}
bool has_mouse(const terminal_case& c) {
  return std::string(c.term) != "linux";
}
bool utf8(const terminal_case& c) {
  return std::string(c.locale) == "C.UTF-8";
}

// How a PC attribute byte shows: curses orders the colours differently, and where only eight
// colours exist a bright foreground is the base colour in bold.
struct shown_colour {
  int fg;
  int bg;
  bool bold;
};
shown_colour colour_of(std::uint8_t attr, bool eight) {
  constexpr int CURSES[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  const bool bright = (fg & 8) != 0;
  if (eight) return {CURSES[fg & 7], CURSES[bg], bright};
  return {CURSES[fg & 7] + (bright ? 8 : 0), CURSES[bg], false};
}

// The double-line frame in UTF-8; without it, the terminal's single line-drawing set.
struct frame_glyphs {
  char32_t tl, tr, bl, br, h, v;
};
frame_glyphs frame_of(bool utf8) {
  if (utf8) return {U'\u2554', U'\u2557', U'\u255A', U'\u255D', U'\u2550', U'\u2551'};
  return {U'\u250C', U'\u2510', U'\u2514', U'\u2518', U'\u2500', U'\u2502'};
}

class every_terminal : public ::testing::TestWithParam<terminal_case> {
 protected:
  void SetUp() override {
    files.write("BLINKER.ZOL", pattern_bytes("Blinker", {"1020", "1021", "1022"}));
    files.write("GLIDER.ZOL", pattern_bytes("Glider", {"0510", "0611", "0709", "0710", "0711"}));
  }

  void expect_colour(const vterm_terminal& t, int row, int col, std::uint8_t attr) const {
    const shown_colour want = colour_of(attr, eight_colours(GetParam()));
    const cell_info c = t.cell(row, col);
    EXPECT_EQ(c.fg, want.fg) << "at " << row << "," << col;
    EXPECT_EQ(c.bg, want.bg) << "at " << row << "," << col;
    EXPECT_EQ(c.bold, want.bold) << "at " << row << "," << col;
  }
  void expect_glyph(const vterm_terminal& t, int row, int col, char32_t ch) const {
    EXPECT_EQ(static_cast<std::uint32_t>(t.cell(row, col).ch), static_cast<std::uint32_t>(ch))
        << "at " << row << "," << col;
  }

  scratch_directory files;
};

TEST_P(every_terminal, shows_the_menus_and_the_list_screen_and_takes_the_mouse) {
  const terminal_case& tc = GetParam();
  zolt_options o = running_zolt::sized(tc.rows, tc.cols, tc.term);
  o.locale = tc.locale;
  o.dir = files.path();
  running_zolt z(o);
  vterm_terminal& t = z.term;
  const int last_line = tc.rows >= 43 ? 42 : 24;

  // The title screen and the main menu.
  ASSERT_TRUE(z.main_menu()) << t.screen_text();
  t.settle(std::chrono::milliseconds(50));
  EXPECT_EQ(text_at(t, 1, 28, 16), "THE GAME OF ZOLT");
  EXPECT_EQ(text_at(t, 4, 23, 14), " Options Menu ");
  EXPECT_EQ(text_at(t, 6, 5, 19), " Select Option ==> ");
  const char* items[] = {"1. Load a Game From Disk", "2. Create a New Game",
                         "3. Edit an Existing Game", "4. Display Instructions", "5. Terminate"};
  for (int i = 0; i < 5; ++i) {
    const std::string item = items[i];
    EXPECT_EQ(text_at(t, 8 + i, 11, item.size()), item);
  }
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.cursor_row(), 6);
  EXPECT_EQ(t.cursor_col(), 24);

  const frame_glyphs g = frame_of(utf8(tc));
  expect_glyph(t, 4, 4, g.tl);
  expect_glyph(t, 4, 55, g.tr);
  expect_glyph(t, 15, 4, g.bl);
  expect_glyph(t, 15, 55, g.br);
  for (int col : {5, 22, 37, 54}) {
    expect_glyph(t, 4, col, g.h);
    expect_glyph(t, 15, col, g.h);
  }
  for (int row : {5, 10, 14}) {
    expect_glyph(t, row, 4, g.v);
    expect_glyph(t, row, 55, g.v);
  }
  for (const auto& [row, col] : {std::pair{4, 4}, {4, 23}, {15, 30}, {10, 55}})
    expect_colour(t, row, col, 0x04);  // the frame and its title: red on black
  for (const auto& [row, col] : {std::pair{5, 5}, {8, 11}, {12, 15}, {14, 54}})
    expect_colour(t, row, col, 0x70);  // the text: black on light grey

  // The list screen: both files, the first highlighted.
  t.send("1");
  ASSERT_TRUE(t.wait_for_text("Games of Zolt", running_zolt::WAIT)) << t.screen_text();
  ASSERT_TRUE(t.wait_for(
      [&](const vterm_terminal& v) {
        return text_at(v, 5, 3, 6) == "GLIDER" && v.cell(24, 79).ch == g.v;
      },
      running_zolt::WAIT));
  t.settle(std::chrono::milliseconds(50));
  EXPECT_EQ(text_at(t, 0, 31, 13), "Games of Zolt");
  expect_colour(t, 0, 31, 0x1C);
  expect_colour(t, 0, 43, 0x1C);
  for (int col = 0; col < 80; col += 13) {
    expect_glyph(t, 3, col, g.h);
    expect_colour(t, 3, col, 0x1C);
  }
  expect_glyph(t, 3, 79, g.h);
  for (int row : {4, 14, 24}) {
    for (int col : {0, 12, 25, 38, 51, 64, 79}) {
      expect_glyph(t, row, col, g.v);
      expect_colour(t, row, col, 0x1C);
    }
  }
  EXPECT_EQ(text_at(t, 4, 3, 8), "BLINKER ");
  EXPECT_EQ(text_at(t, 5, 3, 8), "GLIDER  ");
  for (int col : {3, 10}) {
    expect_colour(t, 4, col, 0x4B);
    expect_colour(t, 5, col, 0x1B);
  }
  expect_colour(t, 1, 40, 0x13);  // the cleared screen: cyan on blue

  // The highlight follows the pointer (or the arrow keys, without a mouse) and the choice
  // loads its pattern and runs it.
  if (has_mouse(tc)) {
    t.send(pointer_to(5, 5));
  } else {
    t.send("\x1b[B");
  }
  ASSERT_TRUE(
      t.wait_for([](const vterm_terminal& v) { return v.cell(5, 3).bg == 1; }, running_zolt::WAIT));
  t.settle(std::chrono::milliseconds(50));
  for (int col : {3, 10}) {
    expect_colour(t, 4, col, 0x1B);
    expect_colour(t, 5, col, 0x4B);
  }
  t.send(has_mouse(tc) ? left_click(5, 5) : std::string("\r"));
  ASSERT_TRUE(t.wait_for(
      [](const vterm_terminal& v) {
        return v.row_text(0).find("Glider") != std::string::npos && text_at(v, 0, 70, 4) == "Gen.";
      },
      running_zolt::WAIT))
      << t.screen_text();
  ASSERT_TRUE(z.stop_run());
  EXPECT_EQ(t.row_text(last_line).find("Would you like to run ZOLT again?"), 5u);
  t.send("y");

  if (has_mouse(tc)) {
    // A click in the editor draws a cell; the play menu ends the program.
    ASSERT_TRUE(z.create()) << t.screen_text();
    t.send(left_click(10, 20));
    ASSERT_TRUE(t.wait_for([](const vterm_terminal& v) { return v.cell(10, 20).ch == U'*'; },
                           running_zolt::WAIT))
        << t.screen_text();
    ASSERT_TRUE(z.play_menu());
    EXPECT_EQ(text_at(t, 8, 11, 12), "1. Play Game");
    expect_glyph(t, 4, 4, g.tl);
    expect_colour(t, 8, 11, 0x70);
    t.send("3");
  } else {
    // Without a mouse the keys draw: the cursor starts on line 1, column 0, in the
    // pointer's colours; Space flips the cell under it and Enter ends drawing.
    ASSERT_TRUE(z.create()) << t.screen_text();
    t.send("\x1b[C \x1b[C");
    ASSERT_TRUE(t.wait_for(
        [](const vterm_terminal& v) { return v.cell(1, 1).ch == U'*' && v.cell(1, 2).bg == 3; },
        running_zolt::WAIT))
        << t.screen_text();
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("1. Play Game", running_zolt::WAIT)) << t.screen_text();
    t.send("3");
  }
  z.expect_exit(0);
  z.expect_terminal_given_back();
}

std::string case_name(const ::testing::TestParamInfo<terminal_case>& info) {
  std::string name = info.param.term;
  for (char& ch : name)
    if (ch == '-') ch = '_';
  name += utf8(info.param) ? "_utf8_" : "_c_";
  return name + std::to_string(info.param.cols) + "x" + std::to_string(info.param.rows);
}

std::vector<terminal_case> all_cases() {
  std::vector<terminal_case> cases;
  for (const char* term : {"xterm-256color", "tmux-256color", "screen-256color", "xterm", "linux"})
    for (const char* locale : {"C.UTF-8", "C"})
      for (const auto& [cols, rows] : {std::pair{80, 25}, {80, 43}, {132, 50}})
        cases.push_back({term, locale, rows, cols});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(zolt, every_terminal, ::testing::ValuesIn(all_cases()), case_name);

}  // namespace
}  // namespace zolt
