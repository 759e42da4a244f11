// The command line: what each form of it asks for, and the real program answering --help,
// --version and mistakes without a terminal, and playing in a directory it is given.
#include "control/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/running_zolt.h"

namespace zolt {
namespace {

using action = command_line::action;
using testing::scratch_directory;

// Checks the parser directly, with no process started: each row's arguments go to
// parse_command_line and all four result fields are compared. The rows fix the precedence. After
// "--" even "--help" is a directory, so adding "two" makes one too many and an error; a lone "-"
// is a directory; help wins over a directory or --home beside it.
TEST(command_line, each_form_asks_for_one_thing) {
  struct form {
    std::vector<std::string> args;
    action what;
    std::optional<std::string> directory;
    // Rows that leave this out expect false, including "--home" followed by "--help": once help is
    // chosen, the home request is not reported.
    bool home = false;
  };
  const form forms[] = {
      {{}, action::play, std::nullopt},
      {{"games"}, action::play, "games"},
      {{"--", "-odd-name"}, action::play, "-odd-name"},
      {{"-"}, action::play, "-"},
      {{"--help"}, action::help, std::nullopt},
      {{"-h", "games"}, action::help, std::nullopt},
      {{"--version"}, action::version, std::nullopt},
      {{"-V"}, action::version, std::nullopt},
      {{"--verbose"}, action::usage_error, std::nullopt},
      {{"-x"}, action::usage_error, std::nullopt},
      {{"one", "two"}, action::usage_error, std::nullopt},
      {{"--", "--help", "two"}, action::usage_error, std::nullopt},
      {{"--home"}, action::play, std::nullopt, true},
      {{"--home", "games"}, action::usage_error, std::nullopt},
      {{"--", "--home"}, action::play, "--home"},
      {{"--home", "--help"}, action::help, std::nullopt},
  };
  for (const form& f : forms) {
    std::string shown;
    for (const auto& a : f.args)
      shown += "'" + a + "' ";
    // Quoting each argument shows where one ends and the next starts, so a failure names its row
    // exactly; the empty command line gives an empty trace.
    SCOPED_TRACE(shown);
    const command_line cl = parse_command_line(f.args);
    EXPECT_EQ(cl.what, f.what);
    EXPECT_EQ(cl.directory,
              f.directory ? std::optional<std::filesystem::path>(*f.directory) : std::nullopt);
    EXPECT_EQ(cl.home, f.home);
    // The error text and usage_error go together: a message must be present for a mistake and
    // absent for every other action.
    EXPECT_EQ(cl.error.empty(), f.what != action::usage_error);
  }
}

struct outcome {
  // Stays -1 unless the command ends by a normal exit, so it cannot match an expected exit code.
  int status = -1;
  std::string out;
  std::string err;
};

// The real program with no terminal at all: standard input from /dev/null, its output into
// files.
outcome run_without_a_terminal(const std::string& args) {
  scratch_directory files;
  const std::string out = (files.path() / "out").string();
  const std::string err = (files.path() / "err").string();
  // The arguments are pasted in unquoted and the shell splits them: "one two" reaches the program
  // as two arguments.
  const std::string command =
      std::string(ZOLT_BINARY) + " " + args + " </dev/null >" + out + " 2>" + err;
  outcome o;
  // std::system waits for the command to finish, so both files are complete when read below. It
  // returns a wait status, from which the exit code must be extracted.
  const int status = std::system(command.c_str());
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const auto read = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  o.out = read(out);
  o.err = read(err);
  return o;
}

TEST(zolt_command_line, help_and_version_need_no_terminal_and_mistakes_get_the_usage) {
  const outcome help = run_without_a_terminal("--help");
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the very start, so this tests a prefix: the usage line
  // must come first.
  EXPECT_EQ(help.out.rfind("Usage: zolt [DIRECTORY]\n", 0), 0u) << help.out;
  for (const char* keys :
       {"Ctrl-C ends ZOLT at once", "Space flips the cell", "Esc goes back", "/zolt/patterns/43"}) {
    EXPECT_NE(help.out.find(keys), std::string::npos) << keys;
  }
  EXPECT_EQ(help.err, "");

  const outcome version = run_without_a_terminal("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "zolt " ZOLT_TEST_VERSION "\n");

  // Mistakes on the command line end with 2 and write to standard error only, while a directory
  // that cannot be used ends with 1.
  for (const char* wrong : {"--bogus", "one two"}) {
    SCOPED_TRACE(wrong);
    const outcome o = run_without_a_terminal(wrong);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("Usage: zolt [DIRECTORY]"), std::string::npos) << o.err;
  }
  const outcome bogus = run_without_a_terminal("--bogus");
  EXPECT_EQ(bogus.err.rfind("zolt: unknown option '--bogus'\n", 0), 0u) << bogus.err;

  // The whole of standard error is compared, so this failure must not print the usage.
  const outcome missing = run_without_a_terminal("/no/such/directory");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "zolt: cannot play in /no/such/directory: No such file or directory\n");
}

// The save dialog refuses an empty name, which would save a hidden ".ZOL"; --help, the man
// page and the README each say so and why, since the bell alone does not.
TEST(zolt_command_line, every_guide_tells_why_an_empty_name_is_refused) {
  const auto text_of = [](const char* file) {
    // A guide that cannot be opened reads as empty text, and the searches below then fail.
    std::ifstream in(std::filesystem::path(ZOLT_SOURCE_DIR) / file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::pair<const char*, std::string> guides[] = {
      {"zolt --help", run_without_a_terminal("--help").out},
      {"man/zolt.6.in", text_of("man/zolt.6.in")},
      {"README.md", text_of("README.md")},
  };
  for (const auto& [name, text] : guides) {
    SCOPED_TRACE(name);
    // The search is literal: a line break inside either phrase, as from rewrapping a guide, fails
    // the test.
    EXPECT_NE(text.find("empty name"), std::string::npos);
    EXPECT_NE(text.find("the list never shows"), std::string::npos);
  }
}

// Given a directory, zolt lists the pattern files there and saves there, wherever it was
// started.
TEST(zolt_command_line, plays_in_the_directory_it_is_given) {
  scratch_directory games;
  games.write("GLIDER.ZOL", testing::pattern_bytes("Glider", {"0510", "0611", "0709"}));
  testing::vterm_terminal term(43, 80);
  term.spawn({ZOLT_BINARY, games.path().string()}, testing::zolt_environment());
  // Each step waits for the screen it needs before sending more, and ASSERT stops at the first
  // that never appears, since later keys would reach the wrong screen.
  ASSERT_TRUE(term.wait_for_text("5. Terminate", testing::ZOLT_WAIT));
  term.send("1");
  ASSERT_TRUE(term.wait_for_text("GLIDER", testing::ZOLT_WAIT)) << term.screen_text();
  // Row 4, column 5 lies on the first name in the list.
  term.send(testing::left_click(4, 5));
  // This is the title stored in the file, not the listed name. The "x" must wait for it, because
  // the list drops keys it does not use instead of keeping them for the run.
  ASSERT_TRUE(term.wait_for_text("Glider", testing::ZOLT_WAIT)) << term.screen_text();
  term.send("x");
  ASSERT_TRUE(term.wait_for_text("Would you like to run ZOLT again?", testing::ZOLT_WAIT));
  term.send("y");
  ASSERT_TRUE(term.wait_for_text("5. Terminate", testing::ZOLT_WAIT));
  term.send("2");
  // The editor is recognised by the background colour at row 1, column 0, before any mouse report
  // is sent.
  ASSERT_TRUE(term.wait_for([](const testing::vterm_terminal& t) { return t.cell(1, 0).bg == 3; },
                            testing::ZOLT_WAIT));
  // The left click draws a cell at row 10, column 20; the right click ends drawing and brings up
  // the play menu.
  term.send(testing::left_click(10, 20) + testing::right_click(9, 39));
  ASSERT_TRUE(term.wait_for_text(" Options Menu ", testing::ZOLT_WAIT));
  term.send("2");
  ASSERT_TRUE(term.wait_for_text("filename: ", testing::ZOLT_WAIT));
  term.send("MINE\r");
  ASSERT_TRUE(term.wait_for_text("title: ", testing::ZOLT_WAIT));
  // The "3" is typed ahead: Enter completes the save, then the play menu takes it as Terminate.
  term.send("Mine\r3");
  const auto status = term.wait_exit(testing::ZOLT_WAIT);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(std::filesystem::exists(games.path() / "MINE.ZOL"));
}

}  // namespace
}  // namespace zolt
