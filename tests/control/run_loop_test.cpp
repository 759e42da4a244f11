#include "control/run_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "console/mouse_functions.h"
#include "control/cycle_setup.h"
#include "tests/doubles/scripted_device.h"
#include "tests/support/screen_text.h"

namespace zolt {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::row_text;

// The program's parts over a scripted device whose clock starts at 0, with the display set
// up as a main cycle does.
// Brings the cells (grid row, column) to life.
void plant(colony& col, std::span<const std::pair<int, int>> cells) {
  for (auto [r, c] : cells)
    col.toggle_cell(static_cast<std::int16_t>(r), static_cast<std::int16_t>(c));
}

struct rig {
  scripted_device dev;
  console con{dev};
  colony col{screen_writer(con)};

  explicit rig(int is_ega = 1) {
    prepare_cycle(con, col, static_cast<std::int16_t>(is_ega));
    con.clear_screen(0x11);
  }
  void blinker() {
    col.toggle_cell(20, 30);
    col.toggle_cell(20, 31);
    col.toggle_cell(20, 32);
  }
  std::string row(int r) const { return row_text(con.view(), r); }
};

TEST(run_loop, an_empty_grid_dies_out_after_one_generation) {
  for (int is_ega : {1, 0}) {
    SCOPED_TRACE(is_ega);
    rig t(is_ega);
    const run_state run = run_colony(t.con, t.col);
    EXPECT_EQ(run.generation, 1u);
    EXPECT_EQ(t.row(0), std::string(70, ' ') + "Gen.    1");
    t.dev.at(seconds(5)).key('n');
    EXPECT_FALSE(end_of_run(t.con, t.col));
    const int last = t.col.row_limit() - 2;
    EXPECT_EQ(t.row(last - 1), "     This colony has died out.");
    EXPECT_EQ(t.row(last), "     Would you like to run ZOLT again? Y/N n");
  }
}

TEST(run_loop, a_still_life_stops_after_one_generation_without_the_message) {
  rig t;
  plant(t.col, std::initializer_list<std::pair<int, int>>{{20, 20}, {20, 21}, {21, 20}, {21, 21}});
  EXPECT_EQ(run_colony(t.con, t.col).generation, 1u);
  t.dev.at(seconds(5)).key('y');
  EXPECT_TRUE(end_of_run(t.con, t.col));
  EXPECT_EQ(t.row(41), "");
  EXPECT_EQ(t.row(42), "     Would you like to run ZOLT again? Y/N y");
}

TEST(run_loop, speed_keys_change_the_pause_within_its_limits) {
  struct row {
    std::string keys;  // read one per generation; the last one stops the run
    int pause;
  };
  const row rows[] = {
      {std::string(15, '>') + "q", 250},
      {std::string(16, '>') + "q", 255},
      {std::string(16, '.') + "<q", 239},
      {"<q", 0},
      {"<<q", 0},
      {",>q", 16},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.keys);
    rig t;
    t.blinker();
    // Each key is typed as a generation's pause begins, so that it is read at its end;
    // each generation pauses as long as the keys before it said.
    int pause = 10;
    std::int64_t ticks = 0;
    for (std::size_t i = 0; i < r.keys.size(); ++i) {
      const char k = r.keys[i];
      t.dev.at_tick(ticks).key(static_cast<std::uint8_t>(k));
      ticks += pause;
      if (i + 1 < r.keys.size())
        pause = (k == '>' || k == '.') ? std::min(pause + 16, 255) : std::max(pause - 16, 0);
    }
    const run_state run = run_colony(t.con, t.col);
    EXPECT_EQ(run.pause_ticks, r.pause);
    EXPECT_EQ(run.generation, r.keys.size());
    EXPECT_EQ(ticks_at(t.dev.now()), ticks);
  }
}

TEST(run_loop, a_speed_key_does_not_keep_a_dying_colony_going) {
  rig t;
  t.col.toggle_cell(20, 20);
  t.dev.key('>');
  EXPECT_EQ(run_colony(t.con, t.col).generation, 1u);
}

TEST(run_loop, the_stop_key_is_echoed_at_line_one_and_stays) {
  rig t;
  t.blinker();
  t.dev.key('x');
  run_colony(t.con, t.col);
  t.dev.at(seconds(100)).key('n');
  EXPECT_FALSE(end_of_run(t.con, t.col));
  EXPECT_EQ(t.con.view().at(1, 1).ch, 'x');
}

TEST(run_loop, mouse_buttons_are_compared_as_a_whole_word) {
  struct row {
    std::uint16_t buttons;
    bool stops;
    int pause;
  };
  // The button stays held; '>' is read in the first generation and 'q' in the second.
  // The right button's stop holds although '>' still changes the pause.
  for (const row& r : {row{2, true, 26}, row{1, false, 0}, row{3, false, 26}, row{4, false, 26}}) {
    SCOPED_TRACE(r.buttons);
    rig t;
    t.blinker();
    t.con.mouse_call(MOUSE_RESET);
    t.dev.mouse(5, 5, r.buttons).key('>').at_tick(15).key('q');
    const run_state run = run_colony(t.con, t.col);
    EXPECT_EQ(run.generation, r.stops ? 1u : 2u);
    EXPECT_EQ(run.pause_ticks, r.pause);
  }
}

// A click that begins and ends within a pause is seen at the look after it: the right button
// stops the run, the left one shortens the pause once. A click before the run (Play Game's in
// the play menu) is none of the run's.
TEST(run_loop, a_click_within_a_pause_counts_at_the_next_look) {
  struct row {
    const char* what;
    std::uint16_t button;
    std::int64_t at_tick;   // the press, the release 60 ms later; before the run when < 0
    std::int64_t key_tick;  // 'q', which stops the run at the end of the pause it falls in
    std::uint32_t generations;
    int pause;
  };
  // The first pause ends at tick 10, the second at tick 20.
  const row rows[] = {
      {"right click in the first pause", 2, 3, 11, 1, 10},
      {"left click in the first pause", 1, 3, 5, 1, 0},
      {"right click before the run", 2, -1, 11, 2, 10},
      {"left click before the run", 1, -1, 5, 1, 10},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rig t;
    t.blinker();
    t.con.mouse_call(MOUSE_RESET);
    if (r.at_tick < 0) {
      t.dev.mouse(5, 5, r.button).mouse(5, 5, 0);
      t.con.mouse_call(MOUSE_GET_STATE);  // a menu's poll takes the click in
    } else {
      t.dev.at_tick(r.at_tick).mouse(5, 5, r.button).after(milliseconds(60)).mouse(5, 5, 0);
    }
    t.dev.at_tick(r.key_tick).key('q');
    const run_state run = run_colony(t.con, t.col);
    EXPECT_EQ(run.generation, r.generations);
    EXPECT_EQ(run.pause_ticks, r.pause);
  }
}

TEST(run_loop, without_a_reset_the_buttons_are_not_read) {
  rig t;
  t.blinker();
  t.dev.mouse(5, 5, 2).at_tick(15).key('q');
  EXPECT_EQ(run_colony(t.con, t.col).generation, 2u);
}

TEST(run_loop, the_counter_ends_by_the_last_column) {
  struct row {
    std::uint32_t generations;
    std::string text;
  };
  for (const row& r : {row{10000, "Gen. 10000"}, row{100000, "Gen. 100000"}}) {
    SCOPED_TRACE(r.generations);
    rig t;
    t.blinker();
    // The stop key arrives during the last generation's pause.
    t.dev.at_tick(10 * static_cast<std::int64_t>(r.generations) - 5).key('q');
    EXPECT_EQ(run_colony(t.con, t.col).generation, r.generations);
    EXPECT_EQ(t.row(0), std::string(80 - r.text.size(), ' ') + r.text);
  }
}

// A clock that moves on a little at every reading, as a real one does while generations are
// computed, so that a run at pause 0 batches them; it counts its readings and keeps every
// screen it is shown.
struct moving_clock_device : scripted_device {
  nanos counted_from{0};
  int readings = 0;
  std::vector<screen> frames;
  nanos now() override {
    readings += scripted_device::now() >= counted_from;
    advance(std::chrono::microseconds(1));
    return scripted_device::now();
  }
  void show(const screen& model, const std::optional<pointer_overlay>& pointer,
            input_sink& in) override {
    scripted_device::show(model, pointer, in);
    frames.push_back(model);
  }
};

TEST(run_loop, at_pause_0_the_clock_and_counter_wait_for_a_look_and_every_frame_is_whole) {
  moving_clock_device dev;
  console con{dev};
  colony col{screen_writer(con)};
  prepare_cycle(con, col, 1);
  con.clear_screen(0x11);
  // An R-pentomino, which keeps changing for a thousand generations.
  const std::pair<int, int> r_pentomino[] = {{20, 41}, {20, 42}, {21, 40}, {21, 41}, {22, 41}};
  plant(col, r_pentomino);
  // The first ',' brings the pause to 0; each later one is echoed and shown at once, so
  // every ',' shows a frame from the middle of the run.
  // The first generation pauses 10 ticks and reads the first ','.
  const nanos start = time_of_tick(10);
  dev.counted_from = start;
  dev.key(',');
  for (int us : {8, 16, 24, 32})
    dev.at(start + std::chrono::microseconds(us)).key(',');
  dev.at(start + std::chrono::microseconds(40)).key('q');
  const run_state run = run_colony(con, col);
  ASSERT_EQ(run.pause_ticks, 0);
  // The readings of the clock since the pause ended: far fewer than generations.
  EXPECT_GT(run.generation, 20u * static_cast<unsigned>(dev.readings));

  // Each frame is the screen that drawing every generation up to its counter gives, but for
  // the echoed key at line 1, column 1.
  rig ref;
  plant(ref.col, r_pentomino);
  unsigned reached = 0;
  ASSERT_GE(dev.frames.size(), 4u);
  for (const screen& frame : dev.frames) {
    const std::string status = row_text(frame, 0);
    unsigned shown = 0;
    ASSERT_EQ(std::sscanf(status.c_str(), " Gen. %u", &shown), 1) << status;
    char text[16];
    const int n = std::snprintf(text, sizeof text, "Gen. %4u", shown);
    EXPECT_EQ(status.substr(0, status.find_last_not_of(' ') + 1),
              std::string(std::min(70, screen::COLUMNS - n), ' ') + text);
    ASSERT_GE(shown, reached);
    for (; reached < shown; ++reached)
      ref.col.step();
    for (int line = 1; line <= last_colony_line(ref.col.row_limit()); ++line)
      for (int c = 0; c < screen::COLUMNS; ++c)
        if (line != 1 || c != 1) {
          ASSERT_EQ(frame.at(line, c).ch, ref.con.view().at(line, c).ch)
              << "generation " << shown << " line " << line << " column " << c;
        }
  }
}

TEST(run_loop, at_pause_0_a_colony_that_dies_within_a_batch_stops_at_that_generation) {
  moving_clock_device dev;
  console con{dev};
  colony col{screen_writer(con)};
  prepare_cycle(con, col, 1);
  con.clear_screen(0x11);
  // A diehard, which dies out well over a hundred generations on, when the batches between
  // looks have grown long.
  const std::pair<int, int> diehard[] = {{20, 46}, {21, 40}, {21, 41}, {22, 41},
                                         {22, 45}, {22, 46}, {22, 47}};
  plant(col, diehard);
  rig ref;
  plant(ref.col, diehard);
  unsigned dies_at = 0;
  do {
    ref.col.step();
    ++dies_at;
  } while (ref.col.live_count() != 0);
  // The first generation pauses 10 ticks and reads the ',' that brings the pause to 0.
  dev.counted_from = time_of_tick(10);
  dev.key(',');
  const run_state run = run_colony(con, col);
  EXPECT_TRUE(run.stop);
  EXPECT_EQ(run.pause_ticks, 0);
  EXPECT_EQ(run.generation, dies_at);
  EXPECT_GT(run.generation, 4u * static_cast<unsigned>(dev.readings));
  char text[16];
  std::snprintf(text, sizeof text, "Gen. %4u", dies_at);
  EXPECT_EQ(row_text(con.view(), 0), std::string(70, ' ') + text);
  EXPECT_EQ(con.view().cursor_row(), FIRST_COLONY_LINE);
  EXPECT_EQ(con.view().cursor_col(), 1);
}

TEST(run_loop, the_run_again_prompt_echoes_refused_keys_and_waits) {
  rig t;
  t.con.set_cursor(42, 5);
  t.dev.keys("a").at(seconds(1)).keys("?xY");
  EXPECT_TRUE(ask_yes_no(t.con, "Would you like to run ZOLT again?"));
  // "a" was typed before the prompt showed and is dropped, echoed like any key.
  EXPECT_EQ(t.row(42), "     Would you like to run ZOLT again? Y/N a?xY");
}

// The run-again prompt stands at row 42, column 5: its Y is at column 39 and its N at 41. A
// click on either letter is that letter typed, echoed behind the prompt; a click elsewhere on
// the prompt (the slash, the question, the blank behind it) types nothing.
TEST(run_loop, a_click_on_the_y_or_the_n_of_the_prompt_answers_it) {
  struct click_case {
    std::initializer_list<int> cols;
    bool again;
    std::string_view echo;
  };
  for (const click_case& c : {click_case{{39}, true, "Y"}, click_case{{41}, false, "N"},
                              click_case{{40, 20, 42, 38}, false, "n"}}) {
    SCOPED_TRACE(c.echo);
    rig t;
    run_colony(t.con, t.col);
    t.dev.at(seconds(5));
    for (const int col : c.cols)
      t.dev.after(std::chrono::milliseconds(50))
          .mouse(col, 42, 1)
          .after(std::chrono::milliseconds(50))
          .mouse(col, 42, 0);
    t.dev.after(seconds(1)).key('n');
    EXPECT_EQ(end_of_run(t.con, t.col), c.again);
    EXPECT_EQ(t.row(42), "     Would you like to run ZOLT again? Y/N " + std::string(c.echo));
  }
}

// Keys echoed behind the prompt move its letters: 40 of them wrap the last line and scroll it
// up one row, a carriage return and 40 more write over it. A click answers on the letter
// where it is shown, and nowhere else.
TEST(run_loop, a_click_answers_on_the_letter_where_it_is_shown_now) {
  struct click_case {
    std::string_view what;
    std::string typed;
    int row, col;
    bool again;
    std::string last_line;
  };
  const std::string forty(40, 'x');
  const click_case cases[] = {
      {"the Y scrolled up a row", forty, 41, 39, true, "xxxY"},
      {"the N scrolled up a row", forty, 41, 41, false, "xxxN"},
      {"where the Y was before the scroll", forty, 42, 39, false, "xxxn"},
      {"the Y written over", "\r" + forty, 42, 39, false, forty + "nN"},
  };
  for (const click_case& c : cases) {
    SCOPED_TRACE(c.what);
    rig t;
    t.con.set_cursor(42, 5);
    t.dev.at(seconds(5)).keys(c.typed);
    t.dev.after(seconds(1)).mouse(c.col, c.row, 1).after(std::chrono::milliseconds(50));
    t.dev.mouse(c.col, c.row, 0);
    t.dev.after(seconds(1)).key('n');
    EXPECT_EQ(ask_yes_no(t.con, "Would you like to run ZOLT again?"), c.again);
    EXPECT_EQ(t.row(42), c.last_line);
  }
}

}  // namespace
}  // namespace zolt
