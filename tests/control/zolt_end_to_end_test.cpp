// The real zolt on a pseudo-terminal read by libvterm, as a user's terminal would see it:
// the run and its question, the ways out and the terminal given back after each of them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/support/vterm_terminal.h"

namespace zolt {
namespace {

using namespace std::chrono_literals;
using testing::vterm_terminal;

constexpr auto WAIT = 10s;

std::vector<std::string> environment(const std::string& term = "xterm-256color") {
  return {"TERM=" + term, "LANG=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=/tmp"};
}

struct running_zolt {
  vterm_terminal term;
  pid_t pid;
  running_zolt(int rows, int cols, const std::string& type = "xterm-256color")
      : term(rows, cols), pid(term.spawn({ZOLT_BINARY}, environment(type))) {}
  bool running_a_generation() {
    return term.wait_for(
        [](const vterm_terminal& t) { return t.row_text(0).substr(70, 4) == "Gen."; }, WAIT);
  }
  int wait_status() {
    const auto status = term.wait_exit(WAIT);
    EXPECT_TRUE(status.has_value()) << "zolt did not end";
    return status.value_or(-1);
  }
  void expect_terminal_given_back() {
    term.settle(50ms);
    EXPECT_EQ(term.mouse_mode(), 0);
    EXPECT_FALSE(term.alt_screen());
    EXPECT_TRUE(term.cursor_visible());
  }
};

TEST(zolt, runs_a_colony_and_asks_whether_to_run_again) {
  struct row {
    int rows;
    int prompt_row;
  };
  for (const row& r : {row{43, 42}, row{25, 24}}) {
    SCOPED_TRACE(r.rows);
    running_zolt z(r.rows, 80);
    ASSERT_TRUE(z.running_a_generation());
    z.term.send("x");
    const std::string prompt = "     Would you like to run ZOLT again? Y/N ";
    ASSERT_TRUE(z.term.wait_for(
        [&](const vterm_terminal& t) { return t.row_text(r.prompt_row).rfind(prompt, 0) == 0; },
        WAIT));
    EXPECT_EQ(z.term.cell(1, 1).ch, U'x');  // the stop key's echo
    const auto counter = z.term.cell(0, 70);
    EXPECT_EQ(counter.fg, 15);
    EXPECT_EQ(counter.bg, 4);
    EXPECT_EQ(z.term.cursor_row(), r.prompt_row);
    EXPECT_EQ(z.term.cursor_col(), static_cast<int>(prompt.size()));
    z.term.send("n");
    const int status = z.wait_status();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    z.expect_terminal_given_back();
  }
}

TEST(zolt, yes_starts_a_new_cycle) {
  running_zolt z(43, 80);
  ASSERT_TRUE(z.running_a_generation());
  z.term.send("x");
  ASSERT_TRUE(z.term.wait_for_text("Would you like to run ZOLT again?", WAIT));
  z.term.send("y");
  ASSERT_TRUE(z.term.wait_for(
      [](const vterm_terminal& t) { return t.row_text(42).find("again") == std::string::npos; },
      WAIT));
  ASSERT_TRUE(z.running_a_generation());
}

TEST(zolt, signals_end_it_with_the_terminal_given_back) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(strsignal(sig));
    running_zolt z(43, 80);
    ASSERT_TRUE(z.running_a_generation());
    ASSERT_TRUE(z.term.wait_for([](const vterm_terminal& t) { return t.mouse_mode() == 3; }, WAIT));
    ASSERT_TRUE(z.term.alt_screen());
    kill(z.pid, sig);
    const int status = z.wait_status();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    z.expect_terminal_given_back();
  }
}

TEST(zolt, ctrl_c_at_the_question_ends_it_with_status_130) {
  running_zolt z(43, 80);
  ASSERT_TRUE(z.running_a_generation());
  z.term.send("x");
  ASSERT_TRUE(z.term.wait_for_text("Would you like to run ZOLT again?", WAIT));
  z.term.send("\x03");
  const int status = z.wait_status();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  z.expect_terminal_given_back();
}

TEST(zolt, a_small_terminal_waits_for_a_resize_and_goes_on) {
  running_zolt z(20, 60);
  ASSERT_TRUE(z.term.wait_for_text("ZOLT needs a terminal of 80 x 25.", WAIT));
  EXPECT_NE(z.term.screen_text().find("This one is 60 x 20."), std::string::npos);
  z.term.resize(25, 80);
  ASSERT_TRUE(z.running_a_generation());
  EXPECT_EQ(z.term.screen_text().find("needs a terminal"), std::string::npos);
}

}  // namespace
}  // namespace zolt
