// The real zolt's ways out: termination signals in every screen that waits for the user,
// and each exit status the program ends with. Whatever the way, the terminal must be given
// back as it was: no mouse reporting, the cursor shown, the normal screen, a cooked tty.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "tests/support/running_zolt.h"
#include "tests/support/vterm_terminal.h"

namespace zolt {
namespace {

using namespace std::chrono_literals;
using testing::left_click;
using testing::pattern_bytes;
using testing::running_zolt;
using testing::scratch_directory;
using testing::text_at;
using testing::vterm_terminal;
using testing::zolt_options;

constexpr auto WAIT = running_zolt::WAIT;

// Everything the terminal device switches when it takes the terminal over, back as it was.
void expect_terminal_given_back(running_zolt& z) {
  z.expect_terminal_given_back();
  termios modes{};
  ASSERT_EQ(::tcgetattr(z.term.slave_fd(), &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ICANON) << "the tty is left raw";
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_lflag & ISIG);
  EXPECT_TRUE(modes.c_iflag & ICRNL);
}

// A fresh zolt in a directory with one pattern file, on a terminal of the given size.
struct zolt_in_a_directory {
  scratch_directory files;
  running_zolt z;
  explicit zolt_in_a_directory(int rows = 43, int cols = 80, bool with_pattern = true)
      : files(), z(options(files, rows, cols, with_pattern)) {}
  static zolt_options options(const scratch_directory& dir, int rows, int cols, bool pattern) {
    if (pattern) {
      dir.write("GLIDER.ZOL", pattern_bytes("Glider", {"0510", "0611", "0709", "0710", "0711"}));
    }
    zolt_options o = running_zolt::sized(rows, cols, "xterm-256color");
    o.dir = dir.path();
    return o;
  }
};

bool to_the_picker(running_zolt& z) {
  if (!z.main_menu()) return false;
  z.term.send("1");
  return z.term.wait_for(
      [](const vterm_terminal& t) {
        return text_at(t, 0, 31, 13) == "Games of Zolt" && t.cell(24, 79).ch == U'\u2551';
      },
      WAIT);
}

bool to_the_save_dialog(running_zolt& z) {
  if (!z.create()) return false;
  z.term.send(left_click(10, 20));
  if (!z.play_menu()) return false;
  z.term.send("2");
  return z.term.wait_for_text(" Specify File Name ", WAIT) &&
         z.term.wait_for_text("filename: ", WAIT);
}

// The screens a signal may come in; a run is covered next to the other end-to-end tests.
struct waiting_screen {
  const char* name;
  int rows;
  int cols;
  std::function<bool(running_zolt&)> reach;
};

const waiting_screen SCREENS[] = {
    {"main_menu", 43, 80, [](running_zolt& z) { return z.main_menu(); }},
    {"editor", 43, 80, [](running_zolt& z) { return z.create(); }},
    {"picker", 43, 80, to_the_picker},
    {"save_dialog", 43, 80, to_the_save_dialog},
    // Too small a terminal: the notice is up, the cursor hidden.
    {"size_notice", 20, 60,
     [](running_zolt& z) { return z.term.wait_for_text("Please make it larger.", WAIT); }},
};

struct signal_case {
  int sig;
  const waiting_screen* screen;
};

void PrintTo(const signal_case& c, std::ostream* os) {
  *os << sigabbrev_np(c.sig) << " in " << c.screen->name;
}

class a_signal : public ::testing::TestWithParam<signal_case> {};

TEST_P(a_signal, ends_zolt_by_that_signal_with_the_terminal_given_back) {
  const signal_case& c = GetParam();
  zolt_in_a_directory run(c.screen->rows, c.screen->cols);
  running_zolt& z = run.z;
  ASSERT_TRUE(c.screen->reach(z)) << z.term.screen_text();
  z.term.settle(20ms);
  EXPECT_TRUE(z.term.alt_screen());
  ::kill(z.pid, c.sig);
  const int status = z.wait_status();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), c.sig);
  expect_terminal_given_back(z);
}

std::vector<signal_case> signal_cases() {
  std::vector<signal_case> cases;
  for (int sig : {SIGINT, SIGTERM, SIGHUP})
    for (const waiting_screen& s : SCREENS)
      cases.push_back({sig, &s});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(zolt, a_signal, ::testing::ValuesIn(signal_cases()),
                         [](const ::testing::TestParamInfo<signal_case>& param) {
                           return std::string(sigabbrev_np(param.param.sig)) + "_in_" +
                                  param.param.screen->name;
                         });

// Every way the program ends by itself, with its status and what it says once the terminal
// is back. A run ended by "n" and Ctrl-C at the question are covered next to the other
// end-to-end tests.
TEST(zolt_exits, with_the_status_of_each_way_out) {
  struct way_out {
    const char* name;
    bool pattern_file;
    int rows;
    int cols;
    std::function<void(running_zolt&)> take;
    int status;
    const char* says;  // on the normal screen afterwards; empty for nothing in particular
  };
  const way_out ways[] = {
      {"Terminate in the main menu", true, 43, 80,
       [](running_zolt& z) {
         ASSERT_TRUE(z.main_menu());
         z.term.send("5");
       },
       0, ""},
      {"Terminate in the play menu", true, 43, 80,
       [](running_zolt& z) {
         ASSERT_TRUE(z.create());
         ASSERT_TRUE(z.play_menu());
         z.term.send("3");
       },
       0, ""},
      {"no to overwriting a file", true, 43, 80,
       [](running_zolt& z) {
         ASSERT_TRUE(to_the_save_dialog(z));
         z.term.send("GLIDER\rMine\r");
         ASSERT_TRUE(z.term.wait_for_text("GLIDER.ZOL already exits!", WAIT))
             << z.term.screen_text();
         z.term.send("n");
       },
       0, ""},
      {"a file that cannot be saved", true, 43, 80,
       [](running_zolt& z) {
         ASSERT_TRUE(to_the_save_dialog(z));
         z.term.send("NO/SUCH/DIR\r");
         ASSERT_TRUE(z.term.wait_for_text("title: ", WAIT));
         z.term.send("Lost\r");
       },
       1, "zolt: *** NO/SUCH/DIR.ZOL could not be opened."},
      // With no pattern file the pick yields no name, which cannot be opened.
      {"a pick of no file", false, 43, 80,
       [](running_zolt& z) {
         ASSERT_TRUE(to_the_picker(z));
         EXPECT_EQ(text_at(z.term, 4, 3, 8), std::string(8, ' '));
         z.term.send(left_click(4, 5));
       },
       1, "zolt: Error opening "},
      {"Ctrl-C while the terminal is too small", true, 20, 60,
       [](running_zolt& z) {
         ASSERT_TRUE(z.term.wait_for_text("Please make it larger.", WAIT));
         z.term.send("\x03");
       },
       130, ""},
  };
  for (const way_out& w : ways) {
    SCOPED_TRACE(w.name);
    zolt_in_a_directory run(w.rows, w.cols, w.pattern_file);
    running_zolt& z = run.z;
    w.take(z);
    if (::testing::Test::HasFatalFailure()) return;
    const int status = z.wait_status();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), w.status);
    expect_terminal_given_back(z);
    if (*w.says) {
      EXPECT_TRUE(z.term.wait_for_text(w.says, WAIT)) << z.term.screen_text();
    }
    EXPECT_EQ(z.term.screen_text().find("Options Menu"), std::string::npos)
        << "the program's screen is gone with the alternate screen";
  }
}

}  // namespace
}  // namespace zolt
