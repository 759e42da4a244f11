// The terminal harness itself, driven by small shell scripts: if it misreads the screen or
// mishandles the child, every terminal test built on it would mislead.
#include "tests/support/vterm_terminal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace zolt::testing {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> ENV = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin",
                                      "HOME=/tmp"};
constexpr auto WAIT = 5s;

class vterm_terminal_test : public ::testing::Test {
 protected:
  void run_sh(const std::string& script) { term.spawn({"/bin/sh", "-c", script}, ENV); }

  vterm_terminal term{24, 80};
};

TEST_F(vterm_terminal_test, reads_text_colours_and_cursor) {
  run_sh(
      "printf '\\033[3;5H\\033[31mR\\033[1;36mC\\033[0m\\033[96mB\\033[44mU\\033[0m"
      "\\033[38;2;64;255;255mD\\033[0m\\342\\224\\200'"
      "; printf '\\033[5;1H\\344\\270\\255x\\033[3;11H\\033[?25l'");
  ASSERT_TRUE(term.wait_for([](const vterm_terminal& t) { return !t.cursor_visible(); }, WAIT));

  EXPECT_EQ(term.screen_text(2, 4), "    RCBUD\u2500\n\n\u4e2dx");
  EXPECT_EQ(term.row_text32(2).size(), 80u);
  EXPECT_EQ(term.cursor_row(), 2);
  EXPECT_EQ(term.cursor_col(), 10);

  struct expected {
    int col;
    char32_t ch;
    int fg;
    int bg;
    bool bold;
  };
  const expected cases[] = {
      {0, U' ', -1, -1, false},      {4, U'R', 1, -1, false}, {5, U'C', 6, -1, true},
      {6, U'B', 14, -1, false},      {7, U'U', 14, 4, false}, {8, U'D', 14, -1, false},
      {9, U'\u2500', -1, -1, false},
  };
  for (const auto& e : cases) {
    SCOPED_TRACE(e.col);
    const cell_info c = term.cell(2, e.col);
    EXPECT_EQ(c.ch, e.ch);
    EXPECT_EQ(c.fg, e.fg);
    EXPECT_EQ(c.fg_default, e.fg < 0);
    EXPECT_EQ(c.bg, e.bg);
    EXPECT_EQ(c.bg_default, e.bg < 0);
    EXPECT_EQ(c.bold, e.bold);
    // Only the direct colour carries an exact value.
    EXPECT_EQ(c.fg_rgb.has_value(), e.col == 8);
  }
  EXPECT_EQ(term.cell(2, 8).fg_rgb, (rgb{64, 255, 255}));

  EXPECT_EQ(term.cell(4, 0).width, 2);
  EXPECT_EQ(term.cell(4, 1).width, 0);
  EXPECT_EQ(term.cell(4, 2).ch, U'x');
  EXPECT_THROW(term.cell(24, 0), std::out_of_range);
  EXPECT_THROW(term.row_text(-1), std::out_of_range);
}

TEST_F(vterm_terminal_test, tracks_modes_title_and_bell) {
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_FALSE(term.alt_screen());
  EXPECT_EQ(term.mouse_mode(), 0);

  run_sh("printf '\\033[?1049h\\033[?1003h\\033]2;zolt\\007\\007\\033[?25l'");
  ASSERT_TRUE(term.wait_for([](const vterm_terminal& t) { return !t.cursor_visible(); }, WAIT));
  EXPECT_TRUE(term.alt_screen());
  EXPECT_EQ(term.mouse_mode(), 3);
  EXPECT_EQ(term.title(), "zolt");
  EXPECT_EQ(term.bell_count(), 1);
}

// Each mouse mode on its own, a combined sequence and one cut between two writes.
TEST_F(vterm_terminal_test, tracks_each_private_mode) {
  run_sh(
      "printf '\033[?1000h\033[?1003h\033[?1006h\033[?1002;1005h\033[?100'; sleep 0.05"
      "; printf '3l\033[?1002;1005l\033[?25l'");
  ASSERT_TRUE(term.wait_for([](const vterm_terminal& t) { return !t.cursor_visible(); }, WAIT));
  EXPECT_TRUE(term.private_mode(1000));
  EXPECT_FALSE(term.private_mode(1003));
  EXPECT_TRUE(term.private_mode(1006));
  EXPECT_FALSE(term.private_mode(1002));
  EXPECT_FALSE(term.private_mode(1005));
  EXPECT_FALSE(term.private_mode(25));
  EXPECT_FALSE(term.private_mode(1049)) << "never set";
}

// ncurses draws a line across the screen as one character, a repeat and the last one. The
// repeat may stop just short of the margin, split over two writes, or fill up to the margin.
TEST_F(vterm_terminal_test, repeats_a_character_as_xterm_does) {
  run_sh(
      "printf '\\033[1;1Hq\\033[78bq'; printf '\\033[3;1H=\\033['; sleep 0.05; printf '7bx'"
      "; printf '\\033[5;1H-\\033[79bZ\\033[2bY\\033[10;1Hdone'");
  ASSERT_TRUE(term.wait_for_text("done", WAIT)) << term.screen_text();
  EXPECT_EQ(term.row_text(0), std::string(80, 'q'));
  EXPECT_EQ(term.row_text(1), std::string(80, ' '));
  EXPECT_EQ(term.row_text(2).substr(0, 10), "========x ");
  EXPECT_EQ(term.row_text(4), std::string(80, '-'));
  EXPECT_EQ(term.row_text(5).substr(0, 4), "ZZZY");
}

TEST_F(vterm_terminal_test, answers_cursor_position_query) {
  run_sh(
      "stty raw -echo; printf '\\033[2;3H\\033[6n'; r=$(head -c 6)"
      "; printf '\\033[4;1H'; printf 'reply:%s' \"$r\" | tr '\\033' E");
  EXPECT_TRUE(term.wait_for_text("reply:E[2;3R", WAIT)) << term.screen_text();
}

TEST_F(vterm_terminal_test, typed_bytes_reach_the_child) {
  run_sh("read line; echo \"got:$line\"");
  term.send("abc\r");
  EXPECT_TRUE(term.wait_for_text("got:abc", WAIT)) << term.screen_text();
}

TEST_F(vterm_terminal_test, resize_reaches_screen_and_child) {
  run_sh(
      "stty size; trap 'stty size; printf \"\\033[30;100HZ\"' WINCH; echo ready"
      "; while :; do sleep 0.02; done");
  ASSERT_TRUE(term.wait_for_text("ready", WAIT)) << term.screen_text();
  EXPECT_EQ(term.row_text(0).substr(0, 5), "24 80");

  term.resize(30, 100);
  EXPECT_EQ(term.rows(), 30);
  EXPECT_EQ(term.cols(), 100);
  ASSERT_TRUE(
      term.wait_for([](const vterm_terminal& t) { return t.cell(29, 99).ch == U'Z'; }, WAIT))
      << term.screen_text();
  EXPECT_TRUE(term.wait_for_text("30 100", WAIT)) << term.screen_text();
}

TEST(vterm_terminal_exit, reports_wait_status) {
  struct exit_case {
    std::vector<std::string> argv;
    bool signalled;
    int code;  // exit status, or the signal
  };
  const exit_case cases[] = {
      {{"/bin/sh", "-c", "exit 3"}, false, 3},
      {{"/bin/sh", "-c", "kill -TERM $$"}, true, SIGTERM},
      {{"/nonexistent/program"}, false, 127},
  };
  for (const auto& e : cases) {
    SCOPED_TRACE(e.argv.back());
    vterm_terminal term(24, 80);
    term.spawn(e.argv, ENV);
    const auto status = term.wait_exit(WAIT);
    ASSERT_TRUE(status.has_value());
    if (e.signalled) {
      ASSERT_TRUE(WIFSIGNALED(*status));
      EXPECT_EQ(WTERMSIG(*status), e.code);
    } else {
      ASSERT_TRUE(WIFEXITED(*status));
      EXPECT_EQ(WEXITSTATUS(*status), e.code);
    }
    EXPECT_EQ(term.wait_exit(0ms), status);
  }
}

TEST(vterm_terminal_exit, destructor_ends_a_running_child) {
  // The second script outlives the hangup, so only the kill after the grace period ends it.
  for (const std::string script : {"sleep 10", "trap '' HUP; while :; do sleep 0.05; done"}) {
    SCOPED_TRACE(script);
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    {
      vterm_terminal term(24, 80);
      pid = term.spawn({"/bin/sh", "-c", script}, ENV);
      EXPECT_EQ(term.wait_exit(50ms), std::nullopt);
      EXPECT_THROW(term.spawn({"/bin/true"}, ENV), std::logic_error);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(::kill(pid, 0), -1);  // reaped, not left as a zombie
    EXPECT_EQ(errno, ESRCH);
  }
}

TEST(vterm_terminal_in_process, serves_a_device_on_the_slave) {
  vterm_terminal term(24, 80);
  termios raw{};
  ASSERT_EQ(tcgetattr(term.slave_fd(), &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(term.slave_fd(), TCSANOW, &raw), 0);

  term.send("\033[A");
  std::string typed(3, '\0');
  ASSERT_EQ(::read(term.slave_fd(), typed.data(), typed.size()), 3);
  EXPECT_EQ(typed, "\033[A");

  // Far more than the pty buffers: the write only completes if the harness keeps reading.
  const std::string flood(1 << 20, 'x');
  const std::string marker = "\033[2J\033[Hhello";
  for (const std::string* chunk : {&flood, &marker}) {
    std::size_t done = 0;
    while (done < chunk->size()) {
      const ssize_t n = ::write(term.slave_fd(), chunk->data() + done, chunk->size() - done);
      ASSERT_GT(n, 0);
      done += static_cast<std::size_t>(n);
    }
  }
  EXPECT_TRUE(term.wait_for_text("hello", WAIT));
  EXPECT_EQ(term.bytes_received(), flood.size() + marker.size());
}

// After a child has ended, drain() shows the whole of its output at once, and its own mark is
// neither shown nor counted; the terminal keeps working after it.
TEST(vterm_terminal_exit, drain_shows_all_a_child_wrote) {
  vterm_terminal term(24, 80);
  term.spawn({"/bin/sh", "-c",
              "i=0; while [ $i -lt 2000 ]; do printf 'line %d\\n' $i; "
              "i=$((i+1)); done; printf 'last'"},
             ENV);
  ASSERT_TRUE(term.wait_exit(WAIT).has_value());
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(term.drain(WAIT));
    EXPECT_EQ(term.row_text(23).substr(0, 5), "last ");
    EXPECT_EQ(term.row_text(22).substr(0, 10), "line 1999 ");
  }
  std::size_t expected = 4;  // the tty sends each newline as CR LF
  for (int i = 0; i < 2000; ++i)
    expected += std::to_string(i).size() + 7;
  EXPECT_EQ(term.bytes_received(), expected);
  // Output after the marks is shown as before.
  ASSERT_EQ(::write(term.slave_fd(), "\x1b[Hmore", 8), 8);
  EXPECT_TRUE(term.wait_for_text("more", WAIT));
  EXPECT_EQ(term.bytes_received(), expected + 8);
}

TEST(vterm_terminal_in_process, settle_waits_for_quiet) {
  vterm_terminal term(24, 80);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(term.settle(50ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);

  term.spawn({"/bin/sh", "-c", "while :; do printf x; sleep 0.01; done"}, ENV);
  ASSERT_TRUE(term.wait_for_text("x", WAIT));
  EXPECT_FALSE(term.settle(300ms, 600ms));
}

}  // namespace
}  // namespace zolt::testing
