// The keyboard everywhere, in the real program on a terminal: Ctrl-C ends ZOLT in every
// state, the list screen and the editor take the keys whether or not the terminal reports
// the mouse, and no key typed on the list or in the editor acts later.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/support/running_zolt.h"

namespace zolt {
namespace {

using testing::left_click;
using testing::running_zolt;
using testing::scratch_directory;
using testing::text_at;
using testing::vterm_terminal;
using testing::zolt_options;

constexpr auto WAIT = running_zolt::WAIT;
const char* const UP = "\x1b[A";
const char* const DOWN = "\x1b[B";
const char* const RIGHT = "\x1b[C";

// Two pattern files, listed in this order: a block, which stops changing at once, and a
// blinker, which runs until it is stopped.
void write_patterns(const scratch_directory& dir) {
  dir.write("BLOCK.ZOL", testing::pattern_bytes("Block", {"0510", "0511", "0610", "0611"}));
  dir.write("ROTOR.ZOL", testing::pattern_bytes("Rotor", {"1020", "1021", "1022"}));
}

zolt_options options(const scratch_directory& dir, const char* term, int rows = 43, int cols = 80) {
  zolt_options o = running_zolt::sized(rows, cols, term);
  o.dir = dir.path();
  return o;
}

// The title screen with the menu on it, as at the start of a cycle.
bool menu_on_the_title(running_zolt& z) {
  return z.main_menu() && z.term.wait_for_text("THE GAME OF ZOLT", WAIT);
}

struct state_case {
  const char* name;
  const char* term;
  int rows;
  std::function<bool(running_zolt&)> reach;
  int cols = 80;
};

const state_case STATES[] = {
    {"main menu", "xterm-256color", 43, [](running_zolt& z) { return z.main_menu(); }},
    {"editor with a mouse", "xterm-256color", 43, [](running_zolt& z) { return z.create(); }},
    {"editor without a mouse", "linux", 43, [](running_zolt& z) { return z.create(); }},
    {"list screen", "xterm-256color", 43, [](running_zolt& z) { return z.picker(); }},
    {"list screen without a mouse", "linux", 43, [](running_zolt& z) { return z.picker(); }},
    {"play menu", "xterm-256color", 43,
     [](running_zolt& z) { return z.create() && z.play_menu(); }},
    {"file name", "xterm-256color", 43,
     [](running_zolt& z) { return z.create() && z.save_dialog(); }},
    {"title", "xterm-256color", 43,
     [](running_zolt& z) {
       if (!z.create() || !z.save_dialog()) return false;
       z.term.send("NEW\r");
       return z.term.wait_for_text("title: ", WAIT);
     }},
    {"overwrite question", "xterm-256color", 43,
     [](running_zolt& z) {
       if (!z.create() || !z.save_dialog()) return false;
       z.term.send("BLOCK\rMine\r");
       return z.term.wait_for_text("already exits!", WAIT);
     }},
    {"instructions", "xterm-256color", 43,
     [](running_zolt& z) {
       if (!z.main_menu()) return false;
       z.term.send("4");
       return z.term.wait_for_text("(* any key continues *)", WAIT);
     }},
    {"run", "xterm-256color", 43,
     [](running_zolt& z) {
       return z.create() && z.draw({{10, 20}, {10, 21}, {10, 22}}) && z.end_drawing();
     }},
    {"run-again question", "xterm-256color", 43,
     [](running_zolt& z) { return z.play() && z.stop_run(); }},
    // Narrower too than the program's screen.
    {"size notice", "xterm-256color", 20,
     [](running_zolt& z) { return z.term.wait_for_text("Please make it larger.", WAIT); }, 60},
};

TEST(keyboard, ctrl_c_ends_zolt_at_once_in_every_state) {
  for (const state_case& s : STATES) {
    SCOPED_TRACE(s.name);
    scratch_directory dir;
    write_patterns(dir);
    running_zolt z(options(dir, s.term, s.rows, s.cols));
    ASSERT_TRUE(s.reach(z)) << z.term.screen_text();
    z.term.send("\x03");
    z.expect_exit(130);
    z.expect_terminal_given_back();
    // The program's screen went with the alternate one, and nothing was said after it. (The
    // linux console has no alternate screen: the last one stays, as after any program.)
    if (std::string(s.term) != "linux") {
      EXPECT_EQ(z.term.screen_text().find_first_not_of(" \n"), std::string::npos)
          << z.term.screen_text();
    }
  }
}

// With mouse reports on, the arrows move the highlight and Enter loads; keys the list does
// not use ring the bell and are dropped, so the "x" typed there does not stop the run.
TEST(keyboard, the_list_takes_the_keys_with_a_mouse_and_keeps_none_for_later) {
  scratch_directory dir;
  write_patterns(dir);
  running_zolt z(dir);
  ASSERT_TRUE(z.picker());
  const int bells = z.term.bell_count();
  z.term.send(std::string(DOWN) + "x" + UP + DOWN);
  // The first DOWN alone already moves the highlight, so wait for the bell too: the "x"
  // has then been read, and the keys after it are on their way.
  ASSERT_TRUE(z.term.wait_for(
      [bells](const vterm_terminal& t) {
        return t.cell(5, 3).bg == 1 && t.bell_count() == bells + 1;
      },
      WAIT))
      << "the highlight is not on ROTOR, or the bell did not ring; bells: "
      << z.term.bell_count() - bells;
  EXPECT_EQ(z.term.cell(4, 3).bg, 4) << "BLOCK is still highlighted";
  z.term.send("\r");
  ASSERT_TRUE(z.term.wait_for_text("Rotor", WAIT)) << z.term.screen_text();
  EXPECT_EQ(z.term.bell_count(), bells + 1) << "only the x rings the bell";
  ASSERT_TRUE(z.running_a_generation());
  // The run looks at the keys after each generation's pause: a kept "x" would have stopped
  // it at the first, so the second's counter shows that none was kept.
  ASSERT_TRUE(z.term.wait_for(
      [](const vterm_terminal& t) { return text_at(t, 0, 70, 9) == "Gen.    2"; }, WAIT))
      << z.term.screen_text();
  EXPECT_EQ(z.term.screen_text().find("Would you like"), std::string::npos);
  ASSERT_TRUE(z.stop_run());
  z.term.send("n");
  z.expect_exit(0);
}

// Esc goes back to the menu on the title screen without loading anything; the list is the
// same the next time. With the mouse, the highlight follows whichever moved last.
TEST(keyboard, esc_goes_back_from_the_list_and_the_pointer_and_keys_share_the_highlight) {
  for (const char* term : {"xterm-256color", "linux"}) {
    SCOPED_TRACE(term);
    scratch_directory dir;
    write_patterns(dir);
    running_zolt z(options(dir, term));
    ASSERT_TRUE(z.picker());
    z.term.send("\x1b");
    ASSERT_TRUE(menu_on_the_title(z)) << z.term.screen_text();
    EXPECT_EQ(z.term.screen_text().find("Games of Zolt"), std::string::npos);
    ASSERT_TRUE(z.picker());
    if (std::string(term) != "linux") {
      z.term.send(testing::pointer_to(5, 5));  // the pointer on ROTOR
      ASSERT_TRUE(
          z.term.wait_for([](const vterm_terminal& t) { return t.cell(5, 3).bg == 1; }, WAIT));
      z.term.send(UP);  // the keys move it back to BLOCK
      ASSERT_TRUE(
          z.term.wait_for([](const vterm_terminal& t) { return t.cell(4, 3).bg == 1; }, WAIT));
      z.term.send(left_click(4, 5));
    } else {
      z.term.send("\r");
    }
    ASSERT_TRUE(z.term.wait_for_text("Block", WAIT)) << z.term.screen_text();
    ASSERT_TRUE(z.stop_run());
    z.term.send("n");
    z.expect_exit(0);
  }
}

// A blinker drawn with the arrows and Space, with mouse reports and without, runs and turns;
// a key the editor does not use is dropped and reaches neither the play menu nor the run.
TEST(keyboard, a_blinker_drawn_with_the_keys_runs) {
  for (const char* term : {"xterm-256color", "linux"}) {
    SCOPED_TRACE(term);
    scratch_directory dir;
    running_zolt z(options(dir, term));
    ASSERT_TRUE(z.create());
    // From line 1, column 0: PgDn and one more down to line 10, End and two right to 10.
    z.term.send(std::string("\x1b[6~") + DOWN + "\x1b[F" + RIGHT + RIGHT + " q" + RIGHT + " " +
                RIGHT + " ");
    ASSERT_TRUE(z.term.wait_for(
        [](const vterm_terminal& t) {
          return t.cell(10, 10).ch == U'*' && t.cell(10, 11).ch == U'*' &&
                 t.cell(10, 12).ch == U'*';
        },
        WAIT))
        << z.term.screen_text();
    z.term.send("\r");
    ASSERT_TRUE(z.term.wait_for_text(" Options Menu ", WAIT));
    const int bells = z.term.bell_count();
    z.term.send("1");
    ASSERT_TRUE(z.running_a_generation());
    ASSERT_TRUE(z.term.wait_for(
        [](const vterm_terminal& t) {
          return t.cell(9, 11).ch == U'*' && t.cell(11, 11).ch == U'*' && t.cell(10, 10).ch == U' ';
        },
        WAIT))
        << z.term.screen_text();
    EXPECT_EQ(z.term.bell_count(), bells) << "the q reached the play menu";
    ASSERT_TRUE(z.stop_run());
    z.term.send("n");
    z.expect_exit(0);
  }
}

// Keys that come in one write, as a key held down or a paste sends them, are taken whole by
// the list and the editor, past the keyboard buffer's 15, and none of them rings the bell.
TEST(keyboard, the_list_and_the_editor_take_a_burst_whole) {
  scratch_directory dir;
  for (int i = 0; i < 22; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%02d.ZOL", i);
    dir.write(name, testing::pattern_bytes("Cell " + std::to_string(i), {"1020"}));
  }
  running_zolt z(options(dir, "xterm-256color"));
  ASSERT_TRUE(z.picker());
  const int bells = z.term.bell_count();
  std::string downs;
  for (int i = 0; i < 20; ++i)
    downs += DOWN;
  z.term.send(downs);
  ASSERT_TRUE(z.term.wait_for([](const vterm_terminal& t) { return t.cell(24, 3).bg == 1; }, WAIT))
      << "the highlight is not on the 21st name";
  z.term.send("\x1b");
  ASSERT_TRUE(z.create());
  std::string rights;
  for (int i = 0; i < 20; ++i)
    rights += RIGHT;
  z.term.send(rights + " ");
  ASSERT_TRUE(
      z.term.wait_for([](const vterm_terminal& t) { return t.cell(1, 20).ch == U'*'; }, WAIT))
      << z.term.screen_text();
  EXPECT_EQ(z.term.bell_count(), bells);
  z.term.send("\x03");
  z.expect_exit(130);
}

// On a terminal taller than the 25-line screen, a press below it dragged onto "5. Terminate"
// and let go there chooses nothing: the menu still takes its keys.
TEST(keyboard, a_press_below_the_screen_dragged_onto_a_menu_line_chooses_nothing) {
  scratch_directory dir;
  running_zolt z(options(dir, "xterm-256color", 30));
  ASSERT_TRUE(z.main_menu());
  z.term.send(testing::sgr_mouse(0, 27, 15) + testing::sgr_mouse(32, 12, 15) +
              testing::sgr_mouse(0, 12, 15, false));
  z.term.send("4");
  ASSERT_TRUE(z.term.wait_for_text("(* any key continues *)", WAIT)) << z.term.screen_text();
  z.term.send("\x03");
  z.expect_exit(130);
}

}  // namespace
}  // namespace zolt
