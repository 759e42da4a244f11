// The real zolt while its terminal changes size: below 80 x 25 it shows a notice and waits,
// and once the terminal is large enough again it shows exactly what it showed before, in
// every screen of the program, however many resizes came and however fast.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/running_zolt.h"
#include "tests/support/vterm_terminal.h"

namespace zolt {
namespace {

using namespace std::chrono_literals;
using testing::cell_info;
using testing::left_click;
using testing::pattern_bytes;
using testing::pointer_to;
using testing::running_zolt;
using testing::scratch_directory;
using testing::text_at;
using testing::vterm_terminal;

constexpr auto WAIT = running_zolt::WAIT;

// Everything a user sees: every cell of the terminal with its colours, and the cursor.
struct snapshot {
  int rows = 0;
  int cols = 0;
  std::vector<cell_info> cells;
  bool cursor_visible = false;
  int cursor_row = 0;
  int cursor_col = 0;

  static snapshot of(const vterm_terminal& t) {
    snapshot s;
    s.rows = t.rows();
    s.cols = t.cols();
    for (int r = 0; r < s.rows; ++r)
      for (int c = 0; c < s.cols; ++c)
        s.cells.push_back(t.cell(r, c));
    s.cursor_visible = t.cursor_visible();
    if (s.cursor_visible) {
      s.cursor_row = t.cursor_row();
      s.cursor_col = t.cursor_col();
    }
    return s;
  }
  // The first difference from `want`, or an empty text when there is none.
  std::string difference(const snapshot& want) const {
    std::ostringstream out;
    if (rows != want.rows || cols != want.cols) {
      out << "size " << cols << "x" << rows << ", wanted " << want.cols << "x" << want.rows;
      return out.str();
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const cell_info& a = cells[i];
      const cell_info& b = want.cells[i];
      if (a.ch != b.ch || a.fg != b.fg || a.bg != b.bg || a.bold != b.bold || a.blink != b.blink ||
          a.reverse != b.reverse) {
        out << "cell " << i / cols << "," << i % cols << ": U+" << std::hex
            << static_cast<std::uint32_t>(a.ch) << std::dec << " " << a.fg << "/" << a.bg
            << (a.bold ? " bold" : "") << ", wanted U+" << std::hex
            << static_cast<std::uint32_t>(b.ch) << std::dec << " " << b.fg << "/" << b.bg
            << (b.bold ? " bold" : "");
        return out.str();
      }
    }
    if (cursor_visible != want.cursor_visible || cursor_row != want.cursor_row ||
        cursor_col != want.cursor_col) {
      out << "cursor " << cursor_visible << " at " << cursor_row << "," << cursor_col << ", wanted "
          << want.cursor_visible << " at " << want.cursor_row << "," << want.cursor_col;
    }
    return out.str();
  }
};

// Waits until the terminal shows exactly `want`; on failure the last difference is reported.
::testing::AssertionResult shows_again(vterm_terminal& t, const snapshot& want) {
  std::string last;
  const bool same = t.wait_for(
      [&](const vterm_terminal& v) {
        last = snapshot::of(v).difference(want);
        return last.empty();
      },
      WAIT);
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << last << "\n" << t.screen_text();
}

bool notice_shows(const vterm_terminal& t, int need_lines) {
  const std::string text = t.screen_text();
  return text.find("ZOLT needs a terminal of 80 x " + std::to_string(need_lines) + ".") !=
             std::string::npos &&
         text.find("This one is " + std::to_string(t.cols()) + " x " + std::to_string(t.rows()) +
                   ".") != std::string::npos;
}

// Runs `resizes` while zolt is stopped, so that it sees them only afterwards, all at once,
// as it would when they come faster than it can look.
template <typename F>
void while_frozen(pid_t pid, F resizes) {
  ::kill(pid, SIGSTOP);
  const std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
  const auto stopped = [&] {
    std::ifstream in(stat_path);
    const std::string stat{std::istreambuf_iterator<char>(in), {}};
    const auto paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'T';
  };
  for (const auto end = std::chrono::steady_clock::now() + WAIT;
       !stopped() && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(1ms);
  resizes();
  ::kill(pid, SIGCONT);
}

// A shrink in the middle of a menu: the notice names the size the screen in use needs, keys
// typed meanwhile wait for the program, and growing the terminal brings the menu back as it
// was and goes on with those keys.
TEST(zolt_resize, a_shrink_in_a_menu_shows_the_notice_and_the_menu_comes_back) {
  running_zolt z(43, 80);
  ASSERT_TRUE(z.main_menu());
  z.term.settle(50ms);
  const snapshot menu = snapshot::of(z.term);

  // 43 lines are in use: fewer show the notice, even at 80 columns.
  z.term.resize(30, 80);
  ASSERT_TRUE(z.term.wait_for([](const vterm_terminal& t) { return notice_shows(t, 43); }, WAIT))
      << z.term.screen_text();
  z.term.resize(20, 70);
  ASSERT_TRUE(z.term.wait_for([](const vterm_terminal& t) { return notice_shows(t, 43); }, WAIT))
      << z.term.screen_text();
  // Smaller still and back, seen as one resize: the notice is drawn whole again.
  z.term.settle(50ms);
  while_frozen(z.pid, [&] {
    z.term.resize(10, 20);
    z.term.resize(20, 70);
  });
  EXPECT_TRUE(z.term.wait_for([](const vterm_terminal& t) { return notice_shows(t, 43); }, WAIT))
      << z.term.screen_text();
  z.term.resize(43, 80);
  ASSERT_TRUE(shows_again(z.term, menu));

  // A key typed while the notice is up is acted on once the screen is back.
  z.term.resize(24, 80);
  ASSERT_TRUE(z.term.wait_for([](const vterm_terminal& t) { return notice_shows(t, 43); }, WAIT));
  z.term.send("2");
  // A resize after the key, still too small: its notice, drawn after the key came, shows
  // that the key did not open the editor meanwhile.
  z.term.resize(24, 79);
  EXPECT_TRUE(z.term.wait_for(
      [](const vterm_terminal& t) { return t.cols() == 79 && notice_shows(t, 43); }, WAIT))
      << z.term.screen_text();
  z.term.resize(43, 80);
  ASSERT_TRUE(z.term.wait_for([](const vterm_terminal& t) { return t.cell(1, 0).bg == 3; }, WAIT))
      << "the editor's pointer\n"
      << z.term.screen_text();
  EXPECT_EQ(z.term.screen_text().find("Options Menu"), std::string::npos);
}

// The screens a resize storm hits, each reached from the start and ended with status 0.
struct storm_case {
  const char* name;
  int rows;
  int cols;
};

void PrintTo(const storm_case& c, std::ostream* os) {
  *os << c.name << " on " << c.cols << "x" << c.rows;
}

class resize_storm : public ::testing::TestWithParam<storm_case> {
 protected:
  void SetUp() override {
    files.write("GLIDER.ZOL", pattern_bytes("Glider", {"0510", "0611", "0709", "0710", "0711"}));
    z = std::make_unique<running_zolt>(files, GetParam().rows, GetParam().cols);
  }

  // At least 50 resizes at random moments, larger and smaller, below the smallest size the
  // program accepts and down to a single cell; the same sequence on every run.
  void storm(unsigned seed) {
    static constexpr std::pair<int, int> SIZES[] = {
        {80, 43}, {80, 25},  {132, 50}, {100, 45}, {79, 25}, {80, 24}, {60, 20}, {40, 10},
        {80, 42}, {120, 30}, {200, 60}, {20, 5},   {1, 1},   {10, 2},  {81, 44}, {80, 26}};
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(SIZES) - 1);
    std::uniform_int_distribution<int> pause_us(0, 3000);
    for (int i = 0; i < 50; ++i) {
      const auto [cols, rows] = SIZES[pick(random)];
      z->term.resize(rows, cols);
      // Random moments: sometimes at once, sometimes mid-redraw, sometimes after it.
      std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
    }
    ASSERT_FALSE(z->term.wait_exit(0ms).has_value()) << "zolt ended during the storm";
  }
  void back_to_start_size() { z->term.resize(GetParam().rows, GetParam().cols); }

  void storm_and_compare(unsigned seed) {
    z->term.settle(50ms);
    const snapshot before = snapshot::of(z->term);
    storm(seed);
    back_to_start_size();
    EXPECT_TRUE(shows_again(z->term, before));
    // A shrink and a grow back that zolt sees as one: the size it knows has not changed, but
    // the terminal lost everything outside the small size.
    z->term.settle(50ms);
    while_frozen(z->pid, [&] {
      z->term.resize(20, 60);
      back_to_start_size();
    });
    EXPECT_TRUE(shows_again(z->term, before));
  }

  void expect_ends_with_status_0() {
    z->expect_exit(0);
    z->expect_terminal_given_back();
  }

  scratch_directory files;
  std::unique_ptr<running_zolt> z;
};

TEST_P(resize_storm, in_the_main_menu) {
  ASSERT_TRUE(z->main_menu());
  storm_and_compare(1);
  z->term.send("5");
  expect_ends_with_status_0();
}

TEST_P(resize_storm, in_the_editor) {
  ASSERT_TRUE(z->create());
  z->term.send(left_click(10, 20) + pointer_to(12, 30));
  ASSERT_TRUE(z->term.wait_for(
      [](const vterm_terminal& t) { return t.cell(10, 20).ch == U'*' && t.cell(12, 30).bg == 3; },
      WAIT));
  storm_and_compare(2);
  // Still drawing: a second click, then the play menu.
  z->term.send(left_click(11, 20));
  ASSERT_TRUE(
      z->term.wait_for([](const vterm_terminal& t) { return t.cell(11, 20).ch == U'*'; }, WAIT));
  ASSERT_TRUE(z->play_menu());
  z->term.send("3");
  expect_ends_with_status_0();
}

TEST_P(resize_storm, in_the_picker) {
  ASSERT_TRUE(z->picker());
  ASSERT_TRUE(z->term.wait_for(
      [](const vterm_terminal& t) { return text_at(t, 4, 3, 6) == "GLIDER"; }, WAIT));
  storm_and_compare(3);
  z->term.send(pointer_to(4, 5) + left_click(4, 5));
  ASSERT_TRUE(z->running_a_generation());
  ASSERT_TRUE(z->stop_run());
  z->term.send("n");
  expect_ends_with_status_0();
}

TEST_P(resize_storm, in_the_save_dialog) {
  ASSERT_TRUE(z->create());
  z->term.send(left_click(10, 20));
  ASSERT_TRUE(z->save_dialog());
  z->term.send("GLI");
  ASSERT_TRUE(z->term.wait_for_text("filename: GLI", WAIT));
  storm_and_compare(4);
  // The line input goes on where it was.
  z->term.send("DER2\rTwo\r");
  ASSERT_TRUE(z->term.wait_for(
      [](const vterm_terminal& t) { return t.screen_text().find("Specify") == std::string::npos; },
      WAIT));
  const std::string bytes = files.read("GLIDER2.ZOL");
  const char header = GetParam().rows >= 43 ? 'E' : 'C';  // the lines in use when saved
  EXPECT_EQ(bytes.substr(0, 41), header + std::string(37, ' ') + "Two");
  z->term.send("3");
  expect_ends_with_status_0();
}

TEST_P(resize_storm, during_a_run) {
  ASSERT_TRUE(z->main_menu());
  z->term.send("1");
  ASSERT_TRUE(z->term.wait_for_text("GLIDER", WAIT));
  z->term.send(left_click(4, 5));
  ASSERT_TRUE(z->running_a_generation());
  storm(5);
  back_to_start_size();
  ASSERT_TRUE(z->running_a_generation());
  ASSERT_TRUE(z->stop_run());
  z->term.settle(50ms);
  const snapshot question = snapshot::of(z->term);
  while_frozen(z->pid, [&] {
    z->term.resize(25, 40);
    back_to_start_size();
  });
  EXPECT_TRUE(shows_again(z->term, question));
  z->term.resize(20, 60);
  const int need = GetParam().rows >= 43 ? 43 : 25;
  ASSERT_TRUE(
      z->term.wait_for([&](const vterm_terminal& t) { return notice_shows(t, need); }, WAIT));
  back_to_start_size();
  EXPECT_TRUE(shows_again(z->term, question));
  z->term.send("n");
  expect_ends_with_status_0();
}

INSTANTIATE_TEST_SUITE_P(zolt, resize_storm,
                         ::testing::Values(storm_case{"tall", 43, 80}, storm_case{"short", 25, 80}),
                         [](const ::testing::TestParamInfo<storm_case>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace zolt
