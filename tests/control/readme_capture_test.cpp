// The screen captures in the README are the real program's screens: each is taken here and
// compared with the README's copy, so that the two never drift apart. On a difference the
// test prints the screen as it is now. The title screen comes from zolt on a
// pseudo-terminal; the running colony from the game played headless on the virtual clock,
// where thirty generations at the pause a run starts with cost no real time, and whose
// title screen must read as the terminal's does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "control/game.h"
#include "pc/cp437.h"
#include "tests/doubles/memory_file_system.h"
#include "tests/doubles/scripted_device.h"
#include "tests/support/known_patterns.h"
#include "tests/support/running_zolt.h"
#include "tests/support/screen_text.h"
#include "tests/support/vterm_terminal.h"

namespace zolt {
namespace {

using namespace std::chrono_literals;
using testing::cell_record;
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
std::string trimmed(std::string text) {
  text += "\n";
  while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0)
    text.pop_back();
  return text;
}
std::string capture(const vterm_terminal& term) {
  return trimmed(term.screen_text());
}

void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// The model's lines as a UTF-8 terminal shows them: each code as its glyph.
std::string capture(const screen& s) {
  std::string text;
  for (int row = 0; row < s.lines(); ++row) {
    std::string line;
    for (int c = 0; c < screen::COLUMNS; ++c) {
      const std::uint8_t ch = s.at(row, c).ch;
      append_utf8(line, ch == 0 ? U' ' : pc::cp437_to_unicode(ch));
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += (row ? "\n" : "") + line;
  }
  return trimmed(text);
}

void expect_capture(const std::string& name, const std::string& now) {
  EXPECT_EQ(readme_capture(name), now)
      << "the README's capture '" << name << "' is out of date; the screen is now:\n"
      << now;
}

// A scripted device that keeps the last screen shown before the first key, the main menu
// waiting for it, and the last one whose status line reads "Gen.   30".
struct capturing_device : scripted_device {
  std::chrono::nanoseconds first_key;
  std::optional<screen> title, running;

  explicit capturing_device(std::chrono::nanoseconds first_key_at)
      : scripted_device(options{.tall_display = false}), first_key(first_key_at) {}
  void show(const screen& model, const std::optional<pointer_overlay>& pointer,
            input_sink& in) override {
    scripted_device::show(model, pointer, in);
    if (now() < first_key) title = model;
    if (testing::row_text(model, 0).find("Gen.   30") != std::string::npos) running = model;
  }
};

TEST(readme, shows_the_real_title_screen_and_a_running_colony) {
  // A Gosper glider gun from row 3, column 2 of the 25-line screen.
  const auto& gun = testing::GOSPER_GUN;
  std::vector<std::string> cells;
  for (int r = 0; r < 9; ++r)
    for (int c = 0; gun[r][c]; ++c)
      if (gun[r][c] == 'O') cells.push_back(cell_record(r + 3, c + 2));

  // Load, a click on the pattern's name, then a key a minute into the run to stop it (each
  // generation stands on the screen for the length of its pause) and No to another run.
  capturing_device dev(1s);
  dev.at(1s).key('1');
  dev.after(1s).mouse(5, 4, 1).after(50ms).mouse(5, 4, 0);
  dev.after(60s).key('x').after(1s).key('n');
  memory_file_system files;
  files.files["GOSPER.ZOL"] = pattern_bytes("Gosper glider gun", cells, 'C');
  EXPECT_EQ(play_game(dev, files).status, 0);
  ASSERT_TRUE(dev.title.has_value());
  ASSERT_TRUE(dev.running.has_value()) << "no generation 30";
  expect_capture("running", capture(*dev.running));

  scratch_directory dir;
  running_zolt z(dir, 25, 80);
  ASSERT_TRUE(z.main_menu());
  z.term.settle(100ms);
  expect_capture("title", capture(z.term));
  EXPECT_EQ(capture(*dev.title), capture(z.term))
      << "the headless title screen differs from the terminal's";
  z.term.send("5");
  z.expect_exit(0);
}

}  // namespace
}  // namespace zolt
