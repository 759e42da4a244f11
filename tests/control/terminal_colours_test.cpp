// The real zolt on the terminals people start it in: a size notice that reads in eight
// colours, the lines chosen once a terminal that starts small has grown, the PC's own colours
// on 256-colour and direct-colour terminals, and the user's palette left as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/running_zolt.h"
#include "tests/support/vterm_terminal.h"

namespace zolt {
namespace {

using testing::cell_info;
using testing::pointer_to;
using testing::rgb;
using testing::running_zolt;
using testing::scratch_directory;
using testing::text_at;
using testing::vterm_terminal;
using testing::zolt_options;

constexpr auto WAIT = running_zolt::WAIT;

bool notice_shows(const vterm_terminal& t) {
  return t.row_text(0).find("ZOLT needs a terminal of 80 x 25.") == 0;
}

TEST(zolt_first_screen, the_size_notice_reads_on_every_terminal_type) {
  for (const char* type : {"xterm", "xterm-256color", "linux"}) {
    SCOPED_TRACE(type);
    running_zolt z(24, 80, type);
    ASSERT_TRUE(z.term.wait_for(notice_shows, WAIT)) << z.term.screen_text();
    z.term.settle(std::chrono::milliseconds(50));
    for (const auto& [row, col] : {std::pair{0, 0}, {1, 3}, {2, 10}}) {
      const cell_info c = z.term.cell(row, col);
      EXPECT_FALSE(c.fg_default) << row << "," << col;
      EXPECT_EQ(c.fg, 7) << row << "," << col;  // light grey on black
      EXPECT_EQ(c.bg, 0) << row << "," << col;
    }
    z.term.send("\x03");
    z.expect_exit(130);
    z.expect_terminal_given_back();
  }
}

// A terminal that starts its program at 80 x 24 and takes its real size a moment later.
TEST(zolt_first_screen, a_terminal_that_grows_from_24_to_43_lines_gets_43) {
  running_zolt z(24, 80);
  ASSERT_TRUE(z.term.wait_for(notice_shows, WAIT)) << z.term.screen_text();
  z.term.resize(43, 80);
  ASSERT_TRUE(z.main_menu()) << z.term.screen_text();
  // The editor's pointer goes down to the last of the 43 lines.
  ASSERT_TRUE(z.create()) << z.term.screen_text();
  z.term.send(pointer_to(42, 10));
  EXPECT_TRUE(z.term.wait_for([](const vterm_terminal& t) { return t.cell(42, 10).bg == 3; }, WAIT))
      << z.term.screen_text();
  z.term.send("\x03");
  z.expect_exit(130);
}

// How a PC colour (0 to 15) shows on a terminal that is sent the PC's own colours: directly,
// or as the nearest of the 256-colour palette's cube and greys, never bold.
rgb direct(int pc_colour) {
  constexpr std::uint32_t VGA[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                     0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  const std::uint32_t v = VGA[pc_colour];
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}
// The 256-colour palette's cube and greys are the same in every terminal; the PC's colours
// are taken from them.
int of_256(int pc_colour) {
  constexpr int SHOWN[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                             240, 63, 83, 87, 203, 207, 227, 231};
  return SHOWN[pc_colour];
}

struct colour_case {
  const char* name;
  const char* term;
  const char* env;  // what more the terminal says of itself
  bool direct;
};

// A terminfo entry with direct colour, as ncurses' own xterm-direct has it, compiled into a
// directory of the test's own.
void write_direct_entry(const scratch_directory& dir, const std::string& name) {
  std::ofstream(dir.path() / "direct.src")
      << name << "|xterm with direct colour,\n"
      << "\tRGB, colors#0x1000000, pairs#0x10000,\n"
      << "\tsetab=\\E[%?%p1%{8}%<%t4%p1%d%e48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;"
         "%p1%{255}%&%d%;m,\n"
      << "\tsetaf=\\E[%?%p1%{8}%<%t3%p1%d%e38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;"
         "%p1%{255}%&%d%;m,\n"
      << "\tinitc@, ccc@, use=xterm-256color,\n";
  const std::string cmd = "tic -x -o '" + (dir.path() / "terminfo").string() + "' '" +
                          (dir.path() / "direct.src").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

void PrintTo(const colour_case& c, std::ostream* os) {
  *os << c.name;
}

class pc_colours : public ::testing::TestWithParam<colour_case> {};

TEST_P(pc_colours, show_on_the_menus_the_list_and_the_pointer) {
  const colour_case& cc = GetParam();
  scratch_directory dir;
  dir.write("BLINKER.ZOL", testing::pattern_bytes("Blinker", {"1020", "1021", "1022"}));
  dir.write("GLIDER.ZOL", testing::pattern_bytes("Glider", {"0510", "0611", "0709"}));
  zolt_options o = running_zolt::in(dir);
  o.term = cc.term;
  if (cc.direct) {
    // The entry is found under the name of ncurses' own, which a terminal that says it
    // has direct colour (COLORTERM) is drawn with.
    write_direct_entry(dir, std::string(cc.term) == "xterm-256color" ? "xterm-direct" : cc.term);
    o.env.push_back("TERMINFO=" + (dir.path() / "terminfo").string());
  }
  if (*cc.env) o.env.push_back(cc.env);
  running_zolt z(o);
  vterm_terminal& t = z.term;

  const auto expect_shown = [&](int row, int col, std::uint8_t attr) {
    const cell_info c = t.cell(row, col);
    const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    // The PC's black may go as the terminal's own black, which the test terminal has too.
    if (cc.direct && fg == 0) {
      EXPECT_EQ(c.fg, 0) << row << "," << col;
    } else {
      if (cc.direct)
        EXPECT_EQ(c.fg_rgb, direct(fg)) << row << "," << col;
      else
        EXPECT_EQ(c.fg_index, of_256(fg)) << row << "," << col;
    }
    if (cc.direct && bg == 0) {
      EXPECT_EQ(c.bg, 0) << row << "," << col;
    } else {
      if (cc.direct)
        EXPECT_EQ(c.bg_rgb, direct(bg)) << row << "," << col;
      else
        EXPECT_EQ(c.bg_index, of_256(bg)) << row << "," << col;
    }
    EXPECT_FALSE(c.bold) << row << "," << col;
  };

  ASSERT_TRUE(z.main_menu()) << t.screen_text();
  t.settle(std::chrono::milliseconds(50));
  expect_shown(4, 4, 0x04);   // the frame: red on black
  expect_shown(8, 11, 0x70);  // the items: black on light grey

  t.send("1");
  ASSERT_TRUE(
      t.wait_for([](const vterm_terminal& v) { return text_at(v, 5, 3, 6) == "GLIDER"; }, WAIT))
      << t.screen_text();
  t.settle(std::chrono::milliseconds(50));
  expect_shown(4, 3, 0x4B);  // the list: the highlight light cyan on red, the rest on blue
  expect_shown(5, 3, 0x1B);
  expect_shown(4, 0, 0x1C);  // its frame: light red on blue
  t.send("\x1b");
  ASSERT_TRUE(t.wait_for_text("5. Terminate", WAIT)) << t.screen_text();
  t.send("2");
  ASSERT_TRUE(t.wait_for([](const vterm_terminal& v) { return v.cell(1, 0).bg == 3; }, WAIT))
      << t.screen_text();
  t.send(pointer_to(10, 20));
  ASSERT_TRUE(t.wait_for([](const vterm_terminal& v) { return v.cell(10, 20).bg == 3; }, WAIT))
      << t.screen_text();
  expect_shown(10, 20, 0x66);  // the pointer: brown, not yellow
  t.send("\x03");
  z.expect_exit(130);
}

INSTANTIATE_TEST_SUITE_P(
    zolt, pc_colours,
    ::testing::Values(colour_case{"xterm_256color", "xterm-256color", "", false},
                      colour_case{"tmux_256color", "tmux-256color", "", false},
                      colour_case{"direct_entry", "zolt-direct", "", true},
                      colour_case{"colorterm_truecolor", "xterm-256color", "COLORTERM=truecolor",
                                  true},
                      // xterm and mlterm under TERM=xterm, which has eight colours.
                      colour_case{"xterm_itself", "xterm", "XTERM_VERSION=XTerm(379)", false},
                      colour_case{"mlterm_itself", "xterm", "MLTERM=3.9.3", false}),
    [](const ::testing::TestParamInfo<colour_case>& p) { return p.param.name; });

// The terminal's palette is the user's: no way in or out of zolt resets it (OSC 104).
TEST(zolt_palette, is_not_reset_on_the_way_in_or_out) {
  struct way_out {
    const char* keys;
    int status;
  };
  for (const way_out& w : {way_out{"5", 0}, way_out{"\x03", 130}}) {
    SCOPED_TRACE(w.keys);
    running_zolt z(43, 80, "xterm-256color");
    ASSERT_TRUE(z.main_menu()) << z.term.screen_text();
    z.term.send(w.keys);
    z.expect_exit(w.status);
    ASSERT_TRUE(z.term.drain(WAIT));
    EXPECT_EQ(z.term.output().find("\x1b]104"), std::string::npos);
  }
}

}  // namespace
}  // namespace zolt
