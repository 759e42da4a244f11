// The real zolt on a pseudo-terminal read by libvterm, among strange files: names and
// titles full of control bytes and bytes that are not UTF-8 show as glyphs and never drive
// the terminal, and a pick that cannot be opened ends with status 1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/running_zolt.h"
#include "tests/support/vterm_terminal.h"

namespace zolt {
namespace {

using namespace std::chrono_literals;
using testing::left_click;
using testing::pattern_bytes;
using testing::pointer_to;
using testing::running_zolt;
using testing::scratch_directory;
using testing::vterm_terminal;
namespace fsys = std::filesystem;

constexpr auto WAIT = running_zolt::WAIT;

// The eight characters of a name on the list screen.
std::u32string entry(const vterm_terminal& t, int row) {
  return t.row_text32(row).substr(3, 8);
}

// The list screen with its frame and every name drawn, the last one, name, on row.
bool list_screen(running_zolt& z, int row, std::u32string_view name) {
  return z.picker() &&
         z.term.wait_for([&](const vterm_terminal& t) { return entry(t, row) == name; }, WAIT);
}

TEST(strange_files, names_show_as_glyphs_on_the_list_screen) {
  scratch_directory dir;
  const std::string long_name = std::string(251, 'L') + ".zol";  // 255 bytes, the most
  for (const std::string& name :
       {long_name, std::string("esc\x1b[2Jx.zol"), std::string("new\nline.zol"),
        std::string("with space.zol"), std::string("\xe9t\xe9.ZOL"), std::string("\xff\xfe.zol")})
    dir.write(name, "");
  fsys::create_directory(dir.path() / "dir.zol");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.zol").c_str(), 0600), 0);
  fsys::create_symlink("nowhere.zol", dir.path() / "dangling.zol");

  running_zolt z(dir);
  ASSERT_TRUE(list_screen(z, 9, U"\u00A0\u25A0      ")) << z.term.screen_text();
  // Regular files only, in byte order, each shown by the code page 437 glyphs of its bytes.
  EXPECT_EQ(entry(z.term, 4), U"LLLLLLLL");
  EXPECT_EQ(entry(z.term, 5), U"esc\u2190[2Jx");
  EXPECT_EQ(entry(z.term, 6), U"new\u25D9line");
  EXPECT_EQ(entry(z.term, 7), U"with spa");
  EXPECT_EQ(entry(z.term, 8), U"\u0398t\u0398     ");
  EXPECT_EQ(entry(z.term, 9), U"\u00A0\u25A0      ");
  EXPECT_EQ(entry(z.term, 10), U"        ");
  // Nothing drove the terminal: the frame is whole, the title bar untouched.
  for (int row = 4; row <= 24; ++row)
    for (int col : {0, 12, 25, 38, 51, 64, 79})
      ASSERT_EQ(z.term.cell(row, col).ch, U'\u2551') << row << "," << col;
  EXPECT_EQ(z.term.row_text(0).substr(31, 13), "Games of Zolt");
  EXPECT_EQ(z.term.title(), "");

  // The name with the escape is picked and loads (an empty file: nothing to run).
  z.term.send(pointer_to(5, 5) + left_click(5, 5));
  ASSERT_TRUE(z.term.wait_for_text("This colony has died out.", WAIT));
  z.term.send("n");
  z.expect_exit(0);
}

TEST(strange_files, a_title_of_escapes_stays_on_the_status_line) {
  scratch_directory dir;
  // The title holds an attempt to retitle the window and clear the screen.
  dir.write("T.ZOL", pattern_bytes("\x1b]0;owned\x07\x1b[2J\x1b[31mRED", {"1020", "1021", "1022"}));
  running_zolt z(dir);
  ASSERT_TRUE(list_screen(z, 4, U"T       ")) << z.term.screen_text();
  z.term.send(left_click(4, 5));
  ASSERT_TRUE(z.term.wait_for(
      [](const vterm_terminal& t) { return t.row_text(0).find("Gen.") != std::string::npos; },
      WAIT));
  ASSERT_TRUE(z.stop_run());
  EXPECT_EQ(z.term.title(), "");
  // The blinker still stands below the title; the title's escape bytes are glyphs.
  const std::u32string status_line = z.term.row_text32(0);
  EXPECT_NE(status_line.find(U"\u2190]0;owned"), std::u32string::npos);
  EXPECT_NE(status_line.find(U"\u2190[31mRED"), std::u32string::npos);
  EXPECT_EQ(z.term.cell(9, 21).ch, U'*');
  EXPECT_NE(z.term.cell(0, 60).fg, 1);  // no red
  z.term.send("n");
  EXPECT_EQ(WEXITSTATUS(z.wait_status()), 0);
}

TEST(strange_files, a_pick_that_cannot_be_opened_ends_with_status_1) {
  scratch_directory dir;
  dir.write("GONE.ZOL", pattern_bytes("", {}));
  running_zolt z(dir);
  ASSERT_TRUE(list_screen(z, 4, U"GONE    ")) << z.term.screen_text();
  // Listed, then gone (or unreadable) before the pick.
  fsys::remove(dir.path() / "GONE.ZOL");
  z.term.send(left_click(4, 5));
  z.expect_exit(1);
  z.expect_terminal_given_back();
  EXPECT_NE(z.term.screen_text().find("zolt: Error opening GONE.ZOL"), std::string::npos);
  EXPECT_EQ(z.term.screen_text().find("Games of Zolt"), std::string::npos)
      << "the program's screen is gone with the alternate screen";
}

TEST(strange_files, output_that_is_not_a_terminal_leaves_the_terminal_alone) {
  // Standard input and error on the terminal, standard output into a file.
  testing::zolt_options o = running_zolt::sized(25, 80, "xterm-256color");
  o.redirections = ">/dev/null";
  running_zolt z(o);
  z.expect_exit(1);
  ASSERT_TRUE(z.term.drain(WAIT));
  EXPECT_EQ(z.term.screen_text().find_first_not_of(" \n"), 0u);
  EXPECT_EQ(z.term.row_text(0).substr(0, 40), "zolt: needs an interactive terminal (sta");
  EXPECT_EQ(z.term.row_text(1).find_first_not_of(' '), std::string::npos);
  EXPECT_FALSE(z.term.alt_screen());
  EXPECT_EQ(z.term.mouse_mode(), 0);
  EXPECT_TRUE(z.term.cursor_visible());
}

}  // namespace
}  // namespace zolt
