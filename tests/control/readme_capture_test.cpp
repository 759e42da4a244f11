// The screen captures in the README are the real program's screens: each is taken here
// from zolt on a pseudo-terminal and compared with the README's copy, so that the two never
// drift apart. On a difference the test prints the screen as it is now.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/known_patterns.h"
#include "tests/support/running_zolt.h"
#include "tests/support/vterm_terminal.h"

namespace zolt {
namespace {

using namespace std::chrono_literals;
using testing::cell_record;
using testing::left_click;
using testing::pattern_bytes;
using testing::running_zolt;
using testing::scratch_directory;
using testing::vterm_terminal;
namespace fsys = std::filesystem;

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
  EXPECT_EQ(readme_capture(name), now)
      << "the README's capture '" << name << "' is out of date; the screen is now:\n"
      << now;
}

TEST(readme, shows_the_real_title_screen_and_a_running_colony) {
  scratch_directory dir;
  // A Gosper glider gun from row 3, column 2 of the screen.
  const auto& gun = testing::GOSPER_GUN;
  std::vector<std::string> cells;
  for (int r = 0; r < 9; ++r)
    for (int c = 0; gun[r][c]; ++c)
      if (gun[r][c] == 'O') cells.push_back(cell_record(r + 3, c + 2));
  dir.write("GOSPER.ZOL", pattern_bytes("Gosper glider gun", cells, 'C'));
  running_zolt z(dir, 25, 80);

  ASSERT_TRUE(z.main_menu());
  z.term.settle(100ms);
  expect_capture("title", capture(z.term));

  ASSERT_TRUE(z.picker());
  z.term.settle(100ms);
  z.term.send(left_click(4, 5));
  // Each generation stands on the screen for the length of its pause.
  ASSERT_TRUE(z.term.wait_for(
      [](const vterm_terminal& t) { return t.row_text(0).find("Gen.   30") != std::string::npos; },
      40s));
  z.term.settle(50ms);
  expect_capture("running", capture(z.term));

  ASSERT_TRUE(z.stop_run());
  z.term.send("n");
  z.expect_exit(0);
}

}  // namespace
}  // namespace zolt
