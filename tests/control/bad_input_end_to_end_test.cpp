// The real zolt on a pseudo-terminal read by libvterm, among strange files: names and
// titles full of control bytes and bytes that are not UTF-8 show as glyphs and never drive
// the terminal, and a pick that cannot be opened ends with status 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/vterm_terminal.h"

namespace zolt {
namespace {

using namespace std::chrono_literals;
using testing::vterm_terminal;
namespace fsys = std::filesystem;

constexpr auto WAIT = 10s;

// A temporary directory to run the program in, removed at the end.
struct scratch_dir {
  fsys::path path;
  scratch_dir() {
    std::string templ = (fsys::temp_directory_path() / "zolt-bad-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path = templ;
  }
  ~scratch_dir() {
    std::error_code ignored;
    fsys::remove_all(path, ignored);
  }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path / name, std::ios::binary) << bytes;
  }
};

// zolt started in dir.
struct zolt_in {
  vterm_terminal term{43, 80};
  pid_t pid;
  explicit zolt_in(const scratch_dir& dir) {
    const fsys::path previous = fsys::current_path();
    fsys::current_path(dir.path);  // the child starts where the test stands
    pid = term.spawn({ZOLT_BINARY},
                     {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=/tmp"});
    fsys::current_path(previous);
  }
  bool list_screen() {
    if (!term.wait_for_text("5. Terminate", WAIT)) return false;
    term.send("1");
    return term.wait_for_text("Games of Zolt", WAIT) && term.settle(100ms);
  }
  std::u32string entry(int row, int col = 3) const { return term.row_text32(row).substr(col, 8); }
  int status() {
    const auto s = term.wait_exit(WAIT);
    EXPECT_TRUE(s.has_value()) << "zolt did not end";
    return s.value_or(-1);
  }
};

TEST(strange_files, names_show_as_glyphs_on_the_list_screen) {
  scratch_dir dir;
  const std::string long_name = std::string(251, 'L') + ".zol";  // 255 bytes, the most
  for (const std::string& name :
       {long_name, std::string("esc\x1b[2Jx.zol"), std::string("new\nline.zol"),
        std::string("with space.zol"), std::string("\xe9t\xe9.ZOL"), std::string("\xff\xfe.zol")})
    dir.put(name, "");
  fsys::create_directory(dir.path / "dir.zol");
  ASSERT_EQ(::mkfifo((dir.path / "fifo.zol").c_str(), 0600), 0);
  fsys::create_symlink("nowhere.zol", dir.path / "dangling.zol");

  zolt_in z(dir);
  ASSERT_TRUE(z.list_screen());
  // Regular files only, in byte order, each shown by the code page 437 glyphs of its bytes.
  EXPECT_EQ(z.entry(4), U"LLLLLLLL");
  EXPECT_EQ(z.entry(5), U"esc\u2190[2Jx");
  EXPECT_EQ(z.entry(6), U"new\u25D9line");
  EXPECT_EQ(z.entry(7), U"with spa");
  EXPECT_EQ(z.entry(8), U"\u0398t\u0398     ");
  EXPECT_EQ(z.entry(9), U"\u00A0\u25A0      ");
  EXPECT_EQ(z.entry(10), U"        ");
  // Nothing drove the terminal: the frame is whole, the title bar untouched.
  for (int row = 4; row <= 24; ++row)
    for (int col : {0, 12, 25, 38, 51, 64, 79})
      ASSERT_EQ(z.term.cell(row, col).ch, U'\u2551') << row << "," << col;
  EXPECT_EQ(z.term.row_text(0).substr(31, 13), "Games of Zolt");
  EXPECT_EQ(z.term.title(), "");

  // The name with the escape is picked and loads (an empty file: nothing to run).
  z.term.send("\x1b[<35;6;6M\x1b[<0;6;6M\x1b[<0;6;6m");
  ASSERT_TRUE(z.term.wait_for_text("This colony has died out.", WAIT));
  z.term.send("n");
  const int status = z.status();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(strange_files, a_title_of_escapes_stays_on_the_status_line) {
  scratch_dir dir;
  // The title holds an attempt to retitle the window and clear the screen.
  const std::string title = "\x1b]0;owned\x07\x1b[2J\x1b[31mRED";
  dir.put("T.ZOL", "E" + std::string(40 - title.size(), ' ') + title + "1020" + "1021" + "1022");
  zolt_in z(dir);
  ASSERT_TRUE(z.list_screen());
  z.term.send("\x1b[<0;6;5M\x1b[<0;6;5m");
  ASSERT_TRUE(z.term.wait_for(
      [](const vterm_terminal& t) { return t.row_text(0).find("Gen.") != std::string::npos; },
      WAIT));
  z.term.send("x");
  ASSERT_TRUE(z.term.wait_for_text("Would you like to run ZOLT again?", WAIT));
  EXPECT_EQ(z.term.title(), "");
  // The blinker still stands below the title; the title's escape bytes are glyphs.
  const std::u32string status_line = z.term.row_text32(0);
  EXPECT_NE(status_line.find(U"\u2190]0;owned"), std::u32string::npos);
  EXPECT_NE(status_line.find(U"\u2190[31mRED"), std::u32string::npos);
  EXPECT_EQ(z.term.cell(9, 21).ch, U'*');
  EXPECT_NE(z.term.cell(0, 60).fg, 1);  // no red
  z.term.send("n");
  EXPECT_EQ(WEXITSTATUS(z.status()), 0);
}

TEST(strange_files, a_pick_that_cannot_be_opened_ends_with_status_1) {
  scratch_dir dir;
  dir.put("GONE.ZOL", "E" + std::string(40, ' '));
  zolt_in z(dir);
  ASSERT_TRUE(z.list_screen());
  // Listed, then gone (or unreadable) before the pick.
  fsys::remove(dir.path / "GONE.ZOL");
  z.term.send("\x1b[<0;6;5M\x1b[<0;6;5m");
  const int status = z.status();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  z.term.settle(50ms);
  EXPECT_FALSE(z.term.alt_screen());
  EXPECT_EQ(z.term.mouse_mode(), 0);
  EXPECT_NE(z.term.screen_text().find("zolt: Error opening GONE.ZOL"), std::string::npos);
}

TEST(strange_files, output_that_is_not_a_terminal_leaves_the_terminal_alone) {
  // Standard input and error on the terminal, standard output into a file.
  vterm_terminal term(25, 80);
  term.spawn({"/bin/sh", "-c", std::string("exec ") + ZOLT_BINARY + " >/dev/null"},
             {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"});
  const auto status = term.wait_exit(WAIT);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  term.settle(50ms);
  EXPECT_EQ(term.screen_text().find_first_not_of(" \n"), 0u);
  EXPECT_EQ(term.row_text(0).substr(0, 40), "zolt: needs an interactive terminal (sta");
  EXPECT_EQ(term.row_text(1).find_first_not_of(' '), std::string::npos);
  EXPECT_FALSE(term.alt_screen());
  EXPECT_EQ(term.mouse_mode(), 0);
  EXPECT_TRUE(term.cursor_visible());
}

}  // namespace
}  // namespace zolt
