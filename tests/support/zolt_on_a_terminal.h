// The real zolt binary on a libvterm terminal, for the end-to-end tests and the terminal
// benchmark alike (so without GoogleTest): the environment it starts in, a scratch directory
// for its pattern files, the mouse reports a terminal sends, and the steps from the main
// menu to a run, each waiting for the screen it leads to. Header-only: it needs ZOLT_BINARY,
// which only the programs that run zolt define.
#pragma once

#include <stdlib.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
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

// A fresh directory under the system's temporary one, removed with everything in it however
// the test or benchmark using it ends.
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
  // The whole file, or "" when there is none.
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  std::filesystem::path path_;
};

// The record of one live cell in a pattern file: its screen row and column, two digits each.
inline std::string cell_record(int row, int col) {
  char record[16];
  std::snprintf(record, sizeof record, "%02d%02d", row, col);
  return record;
}

// A pattern file's bytes: the header (E for the 43-line screen, C for the 25-line one), the
// title right-justified in 40 characters, then one cell_record per live cell.
inline std::string pattern_bytes(const std::string& title, const std::vector<std::string>& cells,
                                 char header = 'E') {
  std::string bytes = header + std::string(40 - title.size(), ' ') + title;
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

// An SGR mouse report as the terminal sends it; row and col count from 0, the report from 1.
// Button 0 is the left, 2 the right, 32 added for motion with it held, 35 motion alone.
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

struct zolt_options {
  int rows = 43;
  int cols = 80;
  std::string term = "xterm-256color";
  std::string locale = "C.UTF-8";
  // Where zolt starts (it works in the directory it starts in); the caller's own when empty.
  std::filesystem::path dir;
  // Shell commands run first in the process that then becomes zolt (a `ulimit`, say).
  std::string shell_before;
  // Shell redirections for zolt itself (">/dev/null", say).
  std::string redirections;
  // More of zolt's environment ("ZOLT_KERNEL=portable", say).
  std::vector<std::string> env;
};

// The child inherits the working directory, so the caller moves there just for the spawn.
inline pid_t spawn_zolt(vterm_terminal& term, const zolt_options& o) {
  const std::filesystem::path previous = std::filesystem::current_path();
  if (!o.dir.empty()) std::filesystem::current_path(o.dir);
  std::vector<std::string> argv = {ZOLT_BINARY};
  if (!o.shell_before.empty() || !o.redirections.empty()) {
    const std::string before = o.shell_before.empty() ? "" : o.shell_before + " && ";
    argv = {"/bin/sh", "-c", before + "exec \"$0\" " + o.redirections, ZOLT_BINARY};
  }
  std::vector<std::string> env = zolt_environment(o.term, o.locale);
  env.insert(env.end(), o.env.begin(), o.env.end());
  const pid_t pid = term.spawn(argv, env);
  if (!o.dir.empty()) std::filesystem::current_path(previous);
  return pid;
}

// zolt on a terminal of its own, and the steps a user takes through its screens. Each step
// returns false when its screen did not come within `wait`.
class zolt_on_a_terminal {
 public:
  vterm_terminal term;
  pid_t pid = -1;

  explicit zolt_on_a_terminal(int rows, int cols, std::chrono::milliseconds wait = ZOLT_WAIT)
      : term(rows, cols), wait_(wait) {}

  void start(const zolt_options& o) { pid = spawn_zolt(term, o); }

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
        wait_);
  }
  // Chooses Load a Game From Disk and waits for the list screen's title and its frame down to
  // the bottom right corner (the glyph of a UTF-8 locale).
  bool picker() {
    if (!main_menu()) return false;
    term.send("1");
    return term.wait_for(
        [](const vterm_terminal& t) {
          return text_at(t, 0, 31, 13) == "Games of Zolt" && t.cell(24, 79).ch == U'\u2551';
        },
        wait_);
  }
  // Chooses Create a New Game in the main menu and waits for the editor's pointer, which
  // starts on line 1, column 0 and shows that cell in inverted colours (brown on brown).
  bool create() {
    if (!main_menu()) return false;
    term.send("2");
    return term.wait_for([](const vterm_terminal& t) { return t.cell(1, 0).bg == 3; }, wait_);
  }
  // Clicks each (row, col) in the editor and waits until all of them show a live cell.
  bool draw(const std::vector<std::pair<int, int>>& cells) {
    for (const auto& [row, col] : cells)
      term.send(left_click(row, col));
    return term.wait_for(
        [&](const vterm_terminal& t) {
          for (const auto& [row, col] : cells)
            if (t.cell(row, col).ch != U'*') return false;
          return true;
        },
        wait_);
  }
  // Ends drawing with the right button and waits for the play menu.
  bool play_menu() {
    term.send(right_click(9, 39));
    return term.wait_for(
        [](const vterm_terminal& t) {
          return text_at(t, 4, 9, 14) == " Options Menu " &&
                 text_at(t, 10, 11, 12) == "3. Terminate" && t.cell(12, 27).ch != U' ';
        },
        wait_);
  }
  // Ends drawing and chooses Save in the play menu: waits for the dialog's first question.
  bool save_dialog() {
    if (!play_menu()) return false;
    term.send("2");
    return term.wait_for_text(" Specify File Name ", wait_) &&
           term.wait_for_text("filename: ", wait_);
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
                         wait_);
  }
  // Stops a run with a key and waits for the question on the last line of the screen.
  bool stop_run() {
    term.send("x");
    return term.wait_for_text("Would you like to run ZOLT again? Y/N", wait_);
  }

 private:
  std::chrono::milliseconds wait_;
};

}  // namespace zolt::testing
