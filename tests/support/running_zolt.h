// The real zolt on a libvterm terminal for end-to-end tests: the shared steps of
// zolt_on_a_terminal.h, and the checks that end a test, its exit status and the terminal given
// back as it was. Header-only: it needs ZOLT_BINARY, which only the test executable defines.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>

#include "tests/support/vterm_terminal.h"
#include "tests/support/zolt_on_a_terminal.h"

namespace zolt::testing {

inline termios tty_modes(const vterm_terminal& term) {
  termios modes{};
  EXPECT_EQ(::tcgetattr(term.slave_fd(), &modes), 0);
  return modes;
}

struct running_zolt : zolt_on_a_terminal {
  static constexpr std::chrono::milliseconds WAIT = ZOLT_WAIT;
  termios tty_before;  // the modes zolt was started with, to be given back

  explicit running_zolt(const zolt_options& o)
      : zolt_on_a_terminal(o.rows, o.cols), tty_before(tty_modes(term)) {
    start(o);
  }
  running_zolt(int rows, int cols, const std::string& type = "xterm-256color")
      : running_zolt(sized(rows, cols, type)) {}
  // zolt started in dir, which the test has filled first.
  explicit running_zolt(const scratch_directory& dir, int rows = 43, int cols = 80)
      : running_zolt(in(dir, rows, cols)) {}
  static zolt_options sized(int rows, int cols, const std::string& type) {
    zolt_options o;
    o.rows = rows;
    o.cols = cols;
    o.term = type;
    return o;
  }
  static zolt_options in(const scratch_directory& dir, int rows = 43, int cols = 80) {
    zolt_options o = sized(rows, cols, "xterm-256color");
    o.dir = dir.path();
    return o;
  }

  int wait_status() {
    const auto status = term.wait_exit(WAIT);
    EXPECT_TRUE(status.has_value()) << "zolt did not end";
    return status.value_or(-1);
  }
  // zolt ends by itself, with exit status code.
  void expect_exit(int code) {
    const int status = wait_status();
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), code);
  }
  // The mouse modes, the normal screen, the cursor and the tty modes, each as it was before
  // zolt started. REQUIRES: zolt has ended, so that all it wrote is shown once drained.
  void expect_terminal_given_back() {
    EXPECT_TRUE(term.drain(WAIT)) << "the terminal's output did not come through";
    EXPECT_EQ(term.mouse_mode(), 0);
    for (int mode : {1000, 1002, 1003, 1006, 1049}) {
      EXPECT_FALSE(term.private_mode(mode)) << "mode " << mode << " is left on";
    }
    EXPECT_FALSE(term.alt_screen());
    EXPECT_TRUE(term.cursor_visible());
    const termios now = tty_modes(term);
    EXPECT_EQ(now.c_iflag, tty_before.c_iflag);
    EXPECT_EQ(now.c_oflag, tty_before.c_oflag);
    EXPECT_EQ(now.c_cflag, tty_before.c_cflag);
    EXPECT_EQ(now.c_lflag, tty_before.c_lflag) << "the tty is left raw";
    EXPECT_TRUE(std::equal(std::begin(now.c_cc), std::end(now.c_cc), std::begin(tty_before.c_cc)));
  }
};

}  // namespace zolt::testing
