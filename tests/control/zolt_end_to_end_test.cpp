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
  // Chooses Create a New Game in the main menu and waits for the editor's pointer, which
  // starts on line 1, column 0 and shows that cell in inverted colours (brown on brown).
  bool create() {
    if (!term.wait_for_text("5. Terminate", WAIT)) return false;
    term.send("2");
    return term.wait_for([](const vterm_terminal& t) { return t.cell(1, 0).bg == 3; }, WAIT);
  }
  // Ends drawing with the right button and chooses Play Game in the play menu.
  bool end_drawing() {
    term.send("\x1b[<2;40;10M\x1b[<2;40;10m");
    if (!term.wait_for_text(" Options Menu ", WAIT)) return false;
    term.send("1");
    return running_a_generation();
  }
  bool play() { return create() && end_drawing(); }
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
    ASSERT_TRUE(z.play());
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

TEST(zolt, draws_with_clicks_under_an_inverted_pointer) {
  running_zolt z(43, 80);
  ASSERT_TRUE(z.create());
  // The pointer follows motion without a button and shows its cell in inverted colours:
  // blue on blue becomes brown on brown (curses yellow).
  z.term.send("\x1b[<35;21;11M");
  ASSERT_TRUE(
      z.term.wait_for([](const vterm_terminal& t) { return t.cell(10, 20).bg == 3; }, WAIT));
  EXPECT_EQ(z.term.cell(10, 21).bg, 4);

  // A click flips its cell at once; a press dragged to the next cell flips nothing.
  z.term.send("\x1b[<0;21;11M\x1b[<0;21;11m");
  z.term.send("\x1b[<0;31;13M\x1b[<32;32;13M\x1b[<0;32;13m");
  z.term.send("\x1b[<35;1;30M");
  ASSERT_TRUE(
      z.term.wait_for([](const vterm_terminal& t) { return t.cell(10, 20).ch == U'*'; }, WAIT));
  z.term.settle(100ms);
  EXPECT_EQ(z.term.cell(10, 20).bg, 4);
  EXPECT_EQ(z.term.cell(12, 30).ch, U' ');
  EXPECT_EQ(z.term.cell(12, 31).ch, U' ');
  ASSERT_TRUE(z.end_drawing());
}

TEST(zolt, yes_starts_a_new_cycle) {
  running_zolt z(43, 80);
  ASSERT_TRUE(z.play());
  z.term.send("x");
  ASSERT_TRUE(z.term.wait_for_text("Would you like to run ZOLT again?", WAIT));
  z.term.send("y");
  ASSERT_TRUE(z.term.wait_for_text("THE GAME OF ZOLT", WAIT));
  ASSERT_TRUE(z.play());
}

TEST(zolt, signals_end_it_with_the_terminal_given_back) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(strsignal(sig));
    running_zolt z(43, 80);
    ASSERT_TRUE(z.play());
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
  ASSERT_TRUE(z.play());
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
  ASSERT_TRUE(z.term.wait_for_text("Please make it larger.", WAIT));
  EXPECT_NE(z.term.screen_text().find("ZOLT needs a terminal of 80 x 25."), std::string::npos);
  EXPECT_NE(z.term.screen_text().find("This one is 60 x 20."), std::string::npos);
  z.term.resize(25, 80);
  ASSERT_TRUE(z.play());
  EXPECT_EQ(z.term.screen_text().find("needs a terminal"), std::string::npos);
}

}  // namespace
}  // namespace zolt
