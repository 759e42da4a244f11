// The real zolt binary on a libvterm terminal, with the steps that end-to-end tests share:
// starting it with a chosen terminal type, locale and working directory, reaching the editor
// and a run, and checking that the terminal was given back when it ended. Header-only: it
// needs ZOLT_BINARY, which only the test executable defines.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/types.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/vterm_terminal.h"

namespace zolt::testing {

// Generous: CI runs many of these at once on a loaded machine.
inline constexpr std::chrono::milliseconds ZOLT_WAIT{10000};

// Exactly the environment zolt gets: a terminal type and a locale, nothing inherited.
inline std::vector<std::string> zolt_environment(const std::string& term = "xterm-256color",
                                                 const std::string& locale = "C.UTF-8") {
  return {"TERM=" + term, "LANG=" + locale, "LC_ALL=" + locale, "PATH=/usr/bin:/bin", "HOME=/tmp"};
}

// A fresh directory under the system's temporary one, removed with everything in it.
class scratch_directory {
 public:
  scratch_directory() {
    std::string name = (std::filesystem::temp_directory_path() / "zolt-e2e-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    path_ = name;
  }
  ~scratch_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  scratch_directory(const scratch_directory&) = delete;
  scratch_directory& operator=(const scratch_directory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path path_;
};

// A pattern file's bytes: header, the title right-justified in 40 characters, then one
// "RRCC" record per live cell (screen row and column).
inline std::string pattern_bytes(const std::string& title, const std::vector<std::string>& cells) {
  std::string bytes = "E" + std::string(40 - title.size(), ' ') + title;
  for (const auto& c : cells)
    bytes += c;
  return bytes;
}

// The n characters from (row, col), counted in cells: row_text is UTF-8, so its byte offsets
// drift once a line holds a frame glyph. Characters outside ASCII read as '?'.
inline std::string text_at(const vterm_terminal& t, int row, int col, std::size_t n) {
  std::string text;
  for (char32_t c : t.row_text32(row).substr(static_cast<std::size_t>(col), n))
    text += c < 0x80 ? static_cast<char>(c) : '?';
  return text;
}

struct zolt_options {
  int rows = 43;
  int cols = 80;
  std::string term = "xterm-256color";
  std::string locale = "C.UTF-8";
  // Where zolt starts (it works in the directory it starts in); the test's own when empty.
  std::filesystem::path dir;
  // Shell commands run first in the process that then becomes zolt (a `ulimit`, say).
  std::string shell_before;
};

// The child inherits the working directory, so the test process moves there just for the
// spawn.
inline pid_t spawn_zolt(vterm_terminal& term, const zolt_options& o) {
  const std::filesystem::path previous = std::filesystem::current_path();
  if (!o.dir.empty()) std::filesystem::current_path(o.dir);
  const std::vector<std::string> argv =
      o.shell_before.empty()
          ? std::vector<std::string>{ZOLT_BINARY}
          : std::vector<std::string>{"/bin/sh", "-c", o.shell_before + " && exec \"$0\"",
                                     ZOLT_BINARY};
  const pid_t pid = term.spawn(argv, zolt_environment(o.term, o.locale));
  if (!o.dir.empty()) std::filesystem::current_path(previous);
  return pid;
}

// An SGR mouse report as the terminal sends it; row and col count from 0, the report from 1.
inline std::string sgr_mouse(int button, int row, int col, bool press = true) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col + 1) + ";" +
         std::to_string(row + 1) + (press ? "M" : "m");
}
inline std::string left_click(int row, int col) {
  return sgr_mouse(0, row, col) + sgr_mouse(0, row, col, false);
}
inline std::string right_click(int row, int col) {
  return sgr_mouse(2, row, col) + sgr_mouse(2, row, col, false);
}
inline std::string pointer_to(int row, int col) {
  return sgr_mouse(35, row, col);
}

inline termios tty_modes(const vterm_terminal& term) {
  termios modes{};
  EXPECT_EQ(::tcgetattr(term.slave_fd(), &modes), 0);
  return modes;
}

struct running_zolt {
  static constexpr std::chrono::milliseconds WAIT = ZOLT_WAIT;
  vterm_terminal term;
  termios tty_before;  // the modes zolt was started with, to be given back
  pid_t pid;

  explicit running_zolt(const zolt_options& o)
      : term(o.rows, o.cols), tty_before(tty_modes(term)), pid(spawn_zolt(term, o)) {}
  running_zolt(int rows, int cols, const std::string& type = "xterm-256color")
      : running_zolt(sized(rows, cols, type)) {}
  static zolt_options sized(int rows, int cols, const std::string& type) {
    zolt_options o;
    o.rows = rows;
    o.cols = cols;
    o.term = type;
    return o;
  }

  // Waits for the whole main menu, its bottom frame row included, and for the question of a
  // run before it to be gone: one screen may reach the terminal in several writes.
  bool main_menu() {
    return term.wait_for(
        [](const vterm_terminal& t) {
          if (text_at(t, 12, 11, 12) != "5. Terminate" || t.cell(15, 55).ch == U' ') return false;
          for (int row = 16; row < t.rows(); ++row) {
            if (t.row_text(row).find("Would you like") != std::string::npos) return false;
          }
          return true;
        },
        WAIT);
  }
  // Chooses Create a New Game in the main menu and waits for the editor's pointer, which
  // starts on line 1, column 0 and shows that cell in inverted colours (brown on brown).
  bool create() {
    if (!main_menu()) return false;
    term.send("2");
    return term.wait_for([](const vterm_terminal& t) { return t.cell(1, 0).bg == 3; }, WAIT);
  }
  // Ends drawing with the right button and waits for the play menu.
  bool play_menu() {
    term.send(right_click(9, 39));
    return term.wait_for(
        [](const vterm_terminal& t) {
          return text_at(t, 4, 9, 14) == " Options Menu " &&
                 text_at(t, 10, 11, 12) == "3. Terminate" && t.cell(12, 27).ch != U' ';
        },
        WAIT);
  }
  // Ends drawing with the right button and chooses Play Game in the play menu.
  bool end_drawing() {
    if (!play_menu()) return false;
    term.send("1");
    return running_a_generation();
  }
  bool play() { return create() && end_drawing(); }
  bool running_a_generation() {
    return term.wait_for([](const vterm_terminal& t) { return text_at(t, 0, 70, 4) == "Gen."; },
                         WAIT);
  }
  // Stops a run with a key and waits for the question on the last line of the screen.
  bool stop_run() {
    term.send("x");
    return term.wait_for_text("Would you like to run ZOLT again? Y/N", WAIT);
  }
  int wait_status() {
    const auto status = term.wait_exit(WAIT);
    EXPECT_TRUE(status.has_value()) << "zolt did not end";
    return status.value_or(-1);
  }
  // The mouse modes, the normal screen, the cursor and the tty modes, each as it was before
  // zolt started.
  void expect_terminal_given_back() {
    term.settle(std::chrono::milliseconds(50));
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
