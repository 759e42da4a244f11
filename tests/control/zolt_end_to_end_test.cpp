// The real zolt on a pseudo-terminal read by libvterm, as a user's terminal would see it:
// the run and its question, the ways out and the terminal given back after each of them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "colony/colony.h"
#include "tests/support/running_zolt.h"
#include "tests/support/vterm_terminal.h"

namespace zolt {
namespace {

using namespace std::chrono_literals;
using testing::left_click;
using testing::pointer_to;
using testing::running_zolt;
using testing::scratch_directory;
using testing::sgr_mouse;
using testing::vterm_terminal;

constexpr auto WAIT = running_zolt::WAIT;

// Waits until the save dialog has written name in dir and closed.
bool saved_and_closed(running_zolt& z, const scratch_directory& dir, const std::string& name) {
  return z.term.wait_for(
      [&](const vterm_terminal& t) {
        return std::filesystem::exists(dir.path() / name) &&
               t.row_text(9).find("Specify") == std::string::npos;
      },
      WAIT);
}

// The list screen that choice 1 of the main menu leads to, its frame drawn down to the
// bottom right corner.
bool the_list_screen(vterm_terminal& term) {
  return term.wait_for(
      [](const vterm_terminal& t) {
        return testing::text_at(t, 0, 31, 13) == "Games of Zolt" && t.cell(24, 79).ch == U'\u2551';
      },
      WAIT);
}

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
    z.expect_exit(0);
    z.expect_terminal_given_back();
  }
}

TEST(zolt, draws_with_clicks_under_an_inverted_pointer) {
  running_zolt z(43, 80);
  ASSERT_TRUE(z.create());
  // The pointer follows motion without a button and shows its cell in inverted colours:
  // blue on blue becomes brown on brown (curses yellow).
  z.term.send(pointer_to(10, 20));
  ASSERT_TRUE(
      z.term.wait_for([](const vterm_terminal& t) { return t.cell(10, 20).bg == 3; }, WAIT));
  EXPECT_EQ(z.term.cell(10, 21).bg, 4);

  // A click flips its cell at once; a press dragged to the next cell flips nothing.
  z.term.send(left_click(10, 20));
  z.term.send(sgr_mouse(0, 12, 30) + sgr_mouse(32, 12, 31) + sgr_mouse(0, 12, 31, false));
  z.term.send(pointer_to(29, 0));
  // The pointer's last move shows that the drag before it has been read.
  ASSERT_TRUE(z.term.wait_for(
      [](const vterm_terminal& t) { return t.cell(10, 20).ch == U'*' && t.cell(29, 0).bg == 3; },
      WAIT));
  EXPECT_EQ(z.term.cell(10, 20).bg, 4);
  EXPECT_EQ(z.term.cell(12, 30).ch, U' ');
  EXPECT_EQ(z.term.cell(12, 31).ch, U' ');
  ASSERT_TRUE(z.end_drawing());
}

// The typical road in a real terminal: Create, draw a blinker, save it, play, stop, run
// again, load it from the list screen, run it, and end.
TEST(zolt, walks_the_typical_road) {
  scratch_directory dir;
  running_zolt z(dir);

  ASSERT_TRUE(z.main_menu());
  EXPECT_EQ(z.term.row_text(1).substr(28, 16), "THE GAME OF ZOLT");
  const auto frame = z.term.cell(4, 4);
  EXPECT_EQ(frame.ch, U'\u2554');  // the double-line corner
  EXPECT_EQ(frame.fg, 1);          // red on black
  EXPECT_EQ(frame.bg, 0);
  const auto item = z.term.cell(8, 11);
  EXPECT_EQ(item.ch, U'1');
  EXPECT_EQ(item.fg, 0);  // black on light grey
  EXPECT_EQ(item.bg, 7);
  ASSERT_TRUE(z.create());
  ASSERT_TRUE(z.draw({{10, 20}, {10, 21}, {10, 22}}));
  ASSERT_TRUE(z.save_dialog());
  z.term.send("BLINK\rBlinker\r");
  ASSERT_TRUE(saved_and_closed(z, dir, "BLINK.ZOL"));
  z.term.send("1");
  ASSERT_TRUE(z.running_a_generation());
  ASSERT_TRUE(z.stop_run());
  z.term.send("y");  // a new cycle, from the title screen

  ASSERT_TRUE(z.main_menu());
  EXPECT_TRUE(z.term.wait_for_text("THE GAME OF ZOLT", WAIT)) << z.term.screen_text();
  ASSERT_TRUE(z.picker());
  z.term.settle(50ms);
  const auto title = z.term.cell(0, 31);
  EXPECT_EQ(title.fg, 9);  // light red on blue
  EXPECT_EQ(title.bg, 4);
  EXPECT_EQ(z.term.cell(4, 0).ch, U'\u2551');
  EXPECT_EQ(z.term.row_text32(4).substr(3, 8), U"BLINK   ");
  const auto name = z.term.cell(4, 3);
  EXPECT_EQ(name.fg, 14);  // light cyan on red: the highlight
  EXPECT_EQ(name.bg, 1);
  z.term.send(pointer_to(4, 5) + left_click(4, 5));
  ASSERT_TRUE(z.term.wait_for(
      [](const vterm_terminal& t) {
        return t.row_text(0).find("Blinker") != std::string::npos &&
               t.row_text(0).substr(70, 4) == "Gen.";
      },
      WAIT));
  EXPECT_EQ(z.term.row_text(0).find("Blinker"), 34u);
  ASSERT_TRUE(z.stop_run());
  z.term.send("n");
  z.expect_exit(0);
  z.expect_terminal_given_back();
  EXPECT_EQ(dir.read("BLINK.ZOL"), "E" + std::string(33, ' ') + "Blinker" + "102010211022");
}

// A name and a title pasted into the save dialog, each in one burst, are saved whole up to
// what the fields hold (35 and 39 characters): a paste is no type-ahead.
TEST(zolt, a_pasted_name_and_title_are_saved_whole) {
  scratch_directory dir;
  running_zolt z(dir);
  ASSERT_TRUE(z.create());
  ASSERT_TRUE(z.draw({{10, 20}}));
  ASSERT_TRUE(z.save_dialog());
  const std::string pasted = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";  // 40
  const int bells = z.term.bell_count();
  z.term.send(pasted + "\r" + pasted + "\r");
  const std::string saved = pasted.substr(0, 35) + ".ZOL";
  ASSERT_TRUE(saved_and_closed(z, dir, saved)) << z.term.screen_text();
  EXPECT_EQ(z.term.bell_count() - bells, 6);  // the 36th to 40th of the name, the 40th of the title
  z.term.send("3");
  z.expect_exit(0);
  EXPECT_EQ(dir.read(saved), "E " + pasted.substr(0, 39) + "1020");
}

// A terminal's answer (an OSC or DCS string) or an 8-bit CSI sequence at the main menu is no
// menu choice, however many digits it holds: the menu reads no key at all (any key would
// ring the bell and blank "5. Terminate"). The 8-bit CSI of a key is that key.
TEST(zolt, control_strings_are_not_taken_for_keys) {
  running_zolt z(43, 80);
  ASSERT_TRUE(z.main_menu());
  const int bells = z.term.bell_count();
  // A choice after them is the first key the menu reads: its page comes, with no bell before.
  z.term.send("\x1b]1;hello\x07\x1bP1$r0m\x1b\\\x9b?1;2c\x1b]11;rgb:1/2/3\x1b\\1");
  EXPECT_TRUE(the_list_screen(z.term)) << "a key was taken from a string: " << z.term.screen_text();
  EXPECT_EQ(z.term.bell_count(), bells);
  z.term.send("\x1b");
  ASSERT_TRUE(z.main_menu()) << z.term.screen_text();
  z.term.send(
      "\x9b"
      "2~");  // Insert, no choice: the bell, and no Create
  ASSERT_TRUE(
      z.term.wait_for([&](const vterm_terminal& t) { return t.bell_count() == bells + 1; }, WAIT));
  EXPECT_NE(z.term.cell(1, 0).bg, 3) << "Create was started";
  z.term.send("5");
  z.expect_exit(0);
}

// Over ssh a terminal's answer may come in pieces further apart than the escape delay: it is
// still one string, and none of its tail is read as keys, at the main menu (a digit would
// choose, any other key ring the bell) or in the save dialog's name field.
TEST(zolt, a_control_string_split_by_a_slow_link_is_not_taken_for_keys) {
  constexpr auto SLOW_LINK = 100ms;  // four escape delays
  {
    running_zolt z(43, 80);
    ASSERT_TRUE(z.main_menu());
    const int bells = z.term.bell_count();
    z.term.send("\x1b]11;rgb:00");
    std::this_thread::sleep_for(SLOW_LINK);
    z.term.send("00/1111/2222\x1b\\1");
    EXPECT_TRUE(the_list_screen(z.term)) << z.term.screen_text();
    EXPECT_EQ(z.term.bell_count(), bells) << "keys were taken from the string";
    z.term.send("\x03");
    z.expect_exit(130);
  }
  scratch_directory dir;
  running_zolt z(dir);
  ASSERT_TRUE(z.create());
  ASSERT_TRUE(z.draw({{10, 20}}));
  ASSERT_TRUE(z.save_dialog());
  z.term.send("\x1b]52;c;");
  std::this_thread::sleep_for(SLOW_LINK);
  z.term.send("U0VDUkVU\x07NAME\rT\r");
  ASSERT_TRUE(saved_and_closed(z, dir, "NAME.ZOL")) << z.term.screen_text();
  z.term.send("3");
  z.expect_exit(0);
}

TEST(zolt, without_a_terminal_it_says_so_and_ends_with_status_1) {
  scratch_directory dir;
  const std::string command =
      std::string(ZOLT_BINARY) + " </dev/null >/dev/null 2>" + (dir.path() / "err").string();
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(dir.read("err"),
            "zolt: needs an interactive terminal (standard input and output must be one)\n");
}

TEST(zolt, a_terminal_that_cannot_place_the_cursor_is_refused_untouched) {
  const std::string need = "ZOLT needs a terminal that can place the cursor";
  struct term_case {
    std::optional<std::string> term;
    std::string says;
  };
  const term_case cases[] = {
      {"dumb", "zolt: TERM=dumb cannot place the cursor, which ZOLT needs (try xterm-256color)"},
      {"", "zolt: TERM is empty; " + need},
      {std::nullopt, "zolt: TERM is not set; " + need},
  };
  for (const term_case& c : cases) {
    SCOPED_TRACE(c.term.value_or("(unset)"));
    vterm_terminal term(43, 80);
    std::vector<std::string> env = {"LANG=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=/tmp"};
    if (c.term) env.push_back("TERM=" + *c.term);
    term.spawn({ZOLT_BINARY}, env);
    const auto status = term.wait_exit(WAIT);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    ASSERT_TRUE(term.drain(WAIT));
    // The one line and nothing else: no screen switched, no mode set, nothing drawn.
    EXPECT_EQ(term.row_text(0), c.says + std::string(80 - c.says.size(), ' '));
    EXPECT_EQ(term.bytes_received(), c.says.size() + 2);  // and the tty's CR LF
  }
}

// ZOLT_KERNEL runs the colony on the kernel it names: Diehard, placed across the two words
// of each row, dies out at generation 130 on every kernel this processor runs.
TEST(zolt, each_kernel_the_processor_runs_can_be_chosen) {
  scratch_directory dir;
  dir.write("DIEHARD.ZOL", testing::pattern_bytes("Diehard", {"2064", "2158", "2159", "2259",
                                                              "2263", "2264", "2265"}));
  for (const colony_kernel& k : colony::kernels()) {
    if (!k.supported()) continue;
    SCOPED_TRACE(k.name);
    testing::zolt_options o = running_zolt::in(dir);
    o.env = {std::string("ZOLT_KERNEL=") + k.name};
    running_zolt z(o);
    ASSERT_TRUE(z.picker());
    z.term.send(left_click(4, 5));
    ASSERT_TRUE(z.running_a_generation());
    z.term.send("<");  // pause 0
    ASSERT_TRUE(z.term.wait_for_text("This colony has died out.", WAIT)) << z.term.screen_text();
    EXPECT_EQ(testing::text_at(z.term, 0, 70, 9), "Gen.  130");
    z.term.send("n");
    z.expect_exit(0);
  }
}

// A kernel that is none of the build's, or one this processor lacks, is refused before the
// terminal is touched, with status 1.
TEST(zolt, a_kernel_it_cannot_run_is_refused_with_status_1) {
  std::vector<std::pair<std::string, std::string>> cases = {
      {"fast", "no such kernel (there are portable"}};
  for (const colony_kernel& k : colony::kernels())
    if (!k.supported()) cases.emplace_back(k.name, "this processor cannot run that kernel");
  for (const auto& [name, says] : cases) {
    SCOPED_TRACE(name);
    vterm_terminal term(43, 80);
    std::vector<std::string> env = testing::zolt_environment();
    env.push_back("ZOLT_KERNEL=" + name);
    term.spawn({ZOLT_BINARY}, env);
    const auto status = term.wait_exit(WAIT);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    ASSERT_TRUE(term.drain(WAIT));
    const std::string line = "zolt: ZOLT_KERNEL=" + name + ": " + says;
    EXPECT_EQ(term.row_text(0).substr(0, line.size()), line) << term.screen_text();
    EXPECT_FALSE(term.alt_screen());
  }
}

// Mouse reports out of order are dropped whole: nothing of them is read as a menu choice.
TEST(zolt, a_malformed_sequence_is_not_taken_for_keys) {
  running_zolt z(43, 80);
  ASSERT_TRUE(z.main_menu());
  // A choice after them is the first key the menu reads: its screen comes, with no bell before.
  const int bells = z.term.bell_count();
  z.term.send("\x1b[<0;-5;3M\x1b[<35;-3;12M\x1b[<0;5;-3m1");
  ASSERT_TRUE(the_list_screen(z.term))
      << "a key was taken from the sequence: " << z.term.screen_text();
  EXPECT_EQ(z.term.bell_count(), bells);
  z.term.send("\x1b");
  ASSERT_TRUE(z.main_menu());
  z.term.send("5");
  z.expect_exit(0);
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

// A right click of 60 ms, pressed and let go within the starting pace's pause of about half a
// second, stops the run at the look that ends that pause: the counter shows the same
// generation as when the click began.
TEST(zolt, a_right_click_within_a_pause_stops_the_run) {
  running_zolt z(43, 80);
  ASSERT_TRUE(z.create());
  ASSERT_TRUE(z.draw({{10, 20}, {10, 21}, {10, 22}}));
  ASSERT_TRUE(z.end_drawing());
  // The counter is drawn as a generation's pause begins: a new number means a pause has just
  // begun.
  std::string counter = testing::text_at(z.term, 0, 70, 10);
  ASSERT_TRUE(z.term.wait_for(
      [&](const vterm_terminal& t) {
        const std::string now = testing::text_at(t, 0, 70, 10);
        if (now == counter) return false;
        counter = now;
        return true;
      },
      WAIT));
  z.term.send(testing::sgr_mouse(2, 20, 40));
  std::this_thread::sleep_for(60ms);
  z.term.send(testing::sgr_mouse(2, 20, 40, false));
  ASSERT_TRUE(z.term.wait_for_text("Would you like to run ZOLT again? Y/N", WAIT));
  EXPECT_EQ(testing::text_at(z.term, 0, 70, 10), counter);
  z.term.send("n");
  z.expect_exit(0);
}

// The menus and the run-again question by clicks alone, in a real terminal: Create (its
// line, row 9), Play Game (row 8 of the play menu), Y of the prompt, Terminate (row 12).
TEST(zolt, the_menus_and_the_question_take_clicks) {
  running_zolt z(43, 80);
  ASSERT_TRUE(z.main_menu());
  z.term.send(left_click(9, 40));
  ASSERT_TRUE(z.term.wait_for([](const vterm_terminal& t) { return t.cell(1, 0).bg == 3; }, WAIT));
  ASSERT_TRUE(z.play_menu());
  z.term.send(left_click(8, 12));
  ASSERT_TRUE(z.term.wait_for_text("This colony has died out.", WAIT));
  z.term.send(left_click(42, 39));
  ASSERT_TRUE(z.main_menu());
  z.term.send(left_click(12, 12));
  z.expect_exit(0);
  z.expect_terminal_given_back();
}

}  // namespace
}  // namespace zolt
