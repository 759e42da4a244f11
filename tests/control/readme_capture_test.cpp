// The screen captures in the README are the real program's screens: each is taken here
// from zolt on a pseudo-terminal and compared with the README's copy, so that the two never
// drift apart. On a difference the test prints the screen as it is now.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/support/vterm_terminal.h"

namespace zolt {
namespace {

using namespace std::chrono_literals;
using testing::vterm_terminal;
namespace fsys = std::filesystem;

constexpr auto WAIT = 10s;

// The text between "<!-- capture: NAME -->" and the end of the code block after it.
std::string readme_capture(const std::string& name) {
  std::ifstream in(fsys::path(ZOLT_SOURCE_DIR) / "README.md");
  const std::string readme{std::istreambuf_iterator<char>(in), {}};
  const std::string marker = "<!-- capture: " + name + " -->";
  std::size_t at = readme.find(marker);
  if (at == std::string::npos) return "(no capture named " + name + ")";
  at = readme.find("```text\n", at);
  if (at == std::string::npos) return "(no code block after " + marker + ")";
  at += 8;
  return readme.substr(at, readme.find("```", at) - at);
}

// Rows of the screen, trailing blanks dropped, trailing empty rows too.
std::string capture(const vterm_terminal& term) {
  std::string text = term.screen_text() + "\n";
  while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0)
    text.pop_back();
  return text;
}

void expect_capture(const std::string& name, const std::string& now) {
  EXPECT_EQ(readme_capture(name), now) << "the README's capture '" << name
                                       << "' is out of date; the screen is now:\n"
                                       << now;
}

TEST(readme, shows_the_real_title_screen_and_a_running_colony) {
  std::string templ = (fsys::temp_directory_path() / "zolt-readme-XXXXXX").string();
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  const fsys::path dir = templ;
  // A Gosper glider gun, in screen rows and columns.
  const char* gun[] = {
      "........................O",           "......................O.O",
      "............OO......OO............OO", "...........O...O....OO............OO",
      "OO........O.....O...OO",              "OO........O...O.OO....O.O",
      "..........O.....O.......O",           "...........O...O",
      "............OO",
  };
  const std::string title = "Gosper glider gun";
  std::string bytes = "C" + std::string(40 - title.size(), ' ') + title;
  for (int r = 0; r < 9; ++r)
    for (int c = 0; gun[r][c]; ++c)
      if (gun[r][c] == 'O') {
        char record[16];
        std::snprintf(record, sizeof record, "%02d%02d", r + 3, c + 2);
        bytes += record;
      }
  std::ofstream(dir / "GOSPER.ZOL", std::ios::binary) << bytes;

  const fsys::path previous = fsys::current_path();
  fsys::current_path(dir);
  vterm_terminal term(25, 80);
  term.spawn({ZOLT_BINARY}, {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"});
  fsys::current_path(previous);

  ASSERT_TRUE(term.wait_for_text("5. Terminate", WAIT));
  term.settle(100ms);
  expect_capture("title", capture(term));

  term.send("1");
  ASSERT_TRUE(term.wait_for_text("Games of Zolt", WAIT));
  term.settle(100ms);
  term.send("\x1b[<0;6;5M\x1b[<0;6;5m");
  // Each generation stands on the screen for the length of its pause.
  ASSERT_TRUE(term.wait_for(
      [](const vterm_terminal& t) { return t.row_text(0).find("Gen.   30") != std::string::npos; },
      40s));
  term.settle(50ms);
  expect_capture("running", capture(term));

  term.send("x");
  ASSERT_TRUE(term.wait_for_text("Would you like to run ZOLT again?", WAIT));
  term.send("n");
  EXPECT_TRUE(term.wait_exit(WAIT).has_value());
  std::error_code ignored;
  fsys::remove_all(dir, ignored);
}

}  // namespace
}  // namespace zolt
