// tools/play's first game: it plays in a directory under the build directory, filled the
// first time with the pattern library for the screen, so the first Load lists patterns and a
// save leaves the source tree as it was.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <array>
#include <filesystem>
#include <string>

#include "tests/support/running_zolt.h"

namespace zolt {
namespace {

using testing::ZOLT_WAIT;

// Runs the command through the shell and returns its standard output whole, trailing newline
// included. The exit status is dropped and a failed popen gives an empty string, so callers can
// judge a command only by its text.
std::string output_of(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0)
    out.append(buffer.data(), n);
  ::pclose(p);
  return out;
}

TEST(tools_play, plays_a_copy_of_the_library_and_saves_outside_the_source_tree) {
  namespace fs = std::filesystem;
  testing::scratch_directory build;
  const std::string source = ZOLT_SOURCE_DIR;
  // The status is compared with itself later, so a tree that already has changes does not fail the
  // test.
  const std::string git_status = "git -C '" + source + "' status --porcelain 2>/dev/null";
  const std::string tree_before = output_of(git_status);
  // The word after bash -c's script becomes its $0, here the source directory. The single quotes
  // keep the outer shell from expanding $0 first.
  std::string games = output_of("ZOLT_BUILD_DIR='" + build.path().string() +
                                "' bash -c 'source \"$0\"/tools/common.sh && "
                                "zolt_games_directory 43' '" +
                                source + "'");
  ASSERT_FALSE(games.empty());
  games.pop_back();  // the newline
  EXPECT_EQ(fs::path(games), build.path() / "play" / "43");
  int copied = 0;
  // Checks one way only: each library entry must be in the games directory. The count keeps an
  // empty library from passing unnoticed.
  for (const auto& entry : fs::directory_iterator(source + "/patterns/library/43")) {
    EXPECT_TRUE(fs::exists(fs::path(games) / entry.path().filename())) << entry.path();
    ++copied;
  }
  EXPECT_GT(copied, 0);

  testing::vterm_terminal term(43, 80);
  term.spawn({ZOLT_BINARY, games}, testing::zolt_environment());
  ASSERT_TRUE(term.wait_for_text("5. Terminate", ZOLT_WAIT));
  term.send("1");
  ASSERT_TRUE(term.wait_for_text("ACORN", ZOLT_WAIT)) << term.screen_text();
  term.send(testing::left_click(4, 5));
  ASSERT_TRUE(term.wait_for_text("Gen.", ZOLT_WAIT)) << term.screen_text();
  term.send("x");
  ASSERT_TRUE(term.wait_for_text("Would you like to run ZOLT again?", ZOLT_WAIT));
  term.send("y");
  ASSERT_TRUE(term.wait_for_text("5. Terminate", ZOLT_WAIT));
  term.send("2");
  // Colour 3 is the inverted pointer cell on the blue field: the editor is up, so the clicks that
  // follow go to it and not to the menu.
  ASSERT_TRUE(term.wait_for([](const testing::vterm_terminal& t) { return t.cell(1, 0).bg == 3; },
                            ZOLT_WAIT));
  // Flips one cell, so there is a colony to save, then opens the play menu.
  term.send(testing::left_click(10, 20) + testing::right_click(9, 39));
  ASSERT_TRUE(term.wait_for_text(" Options Menu ", ZOLT_WAIT));
  term.send("2");
  ASSERT_TRUE(term.wait_for_text("filename: ", ZOLT_WAIT));
  term.send("MINE\r");
  ASSERT_TRUE(term.wait_for_text("title: ", ZOLT_WAIT));
  // The 3 is sent ahead for the menu that returns after the save, where it is Terminate. Once zolt
  // has exited, the file can be checked without polling.
  term.send("Mine\r3");
  ASSERT_TRUE(term.wait_exit(ZOLT_WAIT).has_value());
  EXPECT_TRUE(fs::exists(fs::path(games) / "MINE.ZOL"));
  EXPECT_EQ(output_of(git_status), tree_before) << "the save touched the source tree";

  // The second time the directory is kept as it is, the save included.
  const std::string again = output_of("ZOLT_BUILD_DIR='" + build.path().string() +
                                      "' bash -c 'source \"$0\"/tools/common.sh && "
                                      "zolt_games_directory 43' '" +
                                      source + "'");
  // The newline was cut from games but not from this output.
  EXPECT_EQ(again, games + "\n");
  EXPECT_TRUE(fs::exists(fs::path(games) / "MINE.ZOL"));
}

}  // namespace
}  // namespace zolt
