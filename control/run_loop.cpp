#include "control/run_loop.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "console/mouse_functions.h"
#include "console/poll_rhythm.h"

namespace zolt {

namespace {

void show_generation(console& con, std::uint32_t generation) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "Gen. %4u", static_cast<unsigned>(generation));
  // Up to five digits the counter stands at column 70; a longer one starts further left so
  // that it still ends by column 79.
  con.set_cursor(0, std::min(70, screen::COLUMNS - n));
  con.print(text);
}

std::int16_t slower(std::int16_t pause) {
  return static_cast<std::int16_t>(std::min<int>(pause + PAUSE_STEP, PAUSE_MAX));
}

std::int16_t faster(std::int16_t pause) {
  return static_cast<std::int16_t>(std::max<int>(pause - PAUSE_STEP, 0));
}

}  // namespace

// At pause 0 the keys and buttons are looked at once a batch of generations, so that the
// counter's text and the clock are made once per look rather than once per generation. The
// batch is sized from the time the last one took, to come out near RUN_POLL_INTERVAL.
class look_pacer {
 public:
  // At pause 0, the generations to come before the one that ends with a look (at any other
  // pause, every generation ends with one).
  std::uint32_t quiet_ahead() const { return since_ + 1 >= batch_ ? 0 : batch_ - since_ - 1; }
  void skipped() { ++since_; }
  // After a look: sizes the next batch from the time since the last look at pause 0.
  void looked(console& con, std::int16_t pause) {
    const nanos t = con.clock();
    if (pause != 0 || !at_pause_0_) {
      batch_ = 1;
    } else if (const nanos took = t - last_; took > nanos{0}) {
      // Growth is held to doubling, so that one quick batch does not make the next long.
      const double fit = static_cast<double>(batch_) *
                         static_cast<double>(RUN_POLL_INTERVAL.count()) /
                         static_cast<double>(took.count());
      batch_ = static_cast<std::uint32_t>(
          std::clamp(fit, 1.0, std::min(2.0 * batch_, double{MAX_BATCH})));
    }
    // A clock that has not moved tells nothing of the rate: the batch stays as it is.
    at_pause_0_ = pause == 0;
    last_ = t;
    since_ = 0;
  }

 private:
  // A bound on the generations between two looks whatever the clock says.
  static constexpr std::uint32_t MAX_BATCH = 1u << 16;
  std::uint32_t batch_ = 1;
  std::uint32_t since_ = 0;
  bool at_pause_0_ = false;
  nanos last_{0};
};

namespace {

bool colony_stopped(const colony& col) {
  return col.live_count() == 0 || (col.births() == 0 && col.deaths() == 0);
}

}  // namespace

// At pause 0, the generations of a batch before the one that looks, as the run loop makes
// them (a generation with no look draws no counter, and its pause of 0 waits for nothing):
// true, with run.stop, when one of them ended the colony. A function of its own, which
// cannot wait, so that the web page's build leaves it out of what lets a wait give the
// browser its turn (web/CMakeLists.txt): that cost every generation some of its time.
[[gnu::noinline]] bool run_quietly(colony& col, look_pacer& pacer, run_state& run) {
  for (std::uint32_t n = pacer.quiet_ahead(); n > 0; --n) {
    if (run.generation < std::numeric_limits<std::uint32_t>::max()) ++run.generation;
    col.step();
    if (colony_stopped(col)) return run.stop = true;
    pacer.skipped();
  }
  return false;
}

run_state run_colony(console& con, colony& col) {
  run_state run;
  look_pacer pacer;
  // The run's start is its first look: a click that led here (Play Game in the play menu)
  // is no click in the run.
  if (con.mouse_present()) {
    con.mouse_call(MOUSE_GET_PRESSES, MOUSE_LEFT_NUMBER);
    con.mouse_call(MOUSE_GET_PRESSES, MOUSE_RIGHT_NUMBER);
  }
  do {
    // At pause 0 the generations of a batch before its last; then the one that ends with a
    // look, unless one of those ended the colony.
    const bool counter_drawn = run.pause_ticks != 0 || !run_quietly(col, pacer, run);
    if (counter_drawn) {
      if (run.generation < std::numeric_limits<std::uint32_t>::max()) ++run.generation;
      show_generation(con, run.generation);
      col.step();
      con.wait_ticks(run.pause_ticks);
      run.stop = colony_stopped(col);
    } else {
      // The last generation of a batch that the colony ended: its counter as it would have
      // stood, the cursor back where the generation left it.
      show_generation(con, run.generation);
      con.set_cursor(FIRST_COLONY_LINE, 1);
    }

    if (con.mouse_present()) {
      // A click that began and ended since the last look, within the pause, would go unseen
      // in the button word, though a key typed then is kept: the driver's press counts keep
      // it. The counts are taken first, so that a press that comes between the calls is seen
      // by the button word, once; a press of a button still down at the look is that hold's
      // own and adds nothing.
      const std::uint16_t right_presses = con.mouse_call(MOUSE_GET_PRESSES, MOUSE_RIGHT_NUMBER).bx;
      const std::uint16_t left_presses = con.mouse_call(MOUSE_GET_PRESSES, MOUSE_LEFT_NUMBER).bx;
      const std::uint16_t buttons = con.mouse_call(MOUSE_GET_STATE).bx;
      const bool right_click = right_presses > ((buttons & MOUSE_RIGHT) ? 1 : 0);
      const bool left_click = left_presses > ((buttons & MOUSE_LEFT) ? 1 : 0);
      // The button word is compared whole: both buttons together do nothing. A right click
      // stops the run; a left click counts as the left button held at this look, once.
      if (buttons == MOUSE_RIGHT || right_click) run.stop = true;
      if ((buttons | (left_click ? MOUSE_LEFT : 0)) == MOUSE_LEFT)
        run.pause_ticks = faster(run.pause_ticks);
    }

    if (con.key_waiting()) {
      switch (con.read_key_echo()) {
        case '>':
        case '.':
          run.pause_ticks = slower(run.pause_ticks);
          break;
        case '<':
        case ',':
          run.pause_ticks = faster(run.pause_ticks);
          break;
        default:
          run.stop = true;
          break;
      }
    }
    pacer.looked(con, run.pause_ticks);
  } while (!run.stop);
  return run;
}

bool ask_yes_no(console& con, std::string_view prompt) {
  con.printf("%.*s Y/N ", static_cast<int>(prompt.size()), prompt.data());
  // A click on the Y or the N of "Y/N" types that letter: the prompt's text has no other
  // answer to point at. The cursor stands just behind "Y/N ". The keys echoed behind the
  // prompt may scroll it up or write over it: before each read the letters are looked for
  // where the scrolls have moved them, and one that is no longer shown takes no click.
  struct letter_place {
    int row, col;
    std::uint8_t letter;
  };
  std::vector<letter_place> places;
  for (const auto& [back, letter] : {std::pair{4, 'Y'}, std::pair{2, 'N'}})
    places.push_back({con.view().cursor_row(), con.view().cursor_col() - back,
                      static_cast<std::uint8_t>(letter)});
  const std::uint64_t scrolled = con.lines_scrolled();
  std::vector<click_target> letters;
  con.discard_key();
  while (true) {
    letters.clear();
    const screen& shown = con.view();
    const auto up = con.lines_scrolled() - scrolled;
    for (const letter_place& p : places) {
      if (up > static_cast<std::uint64_t>(p.row)) continue;
      const int row = p.row - static_cast<int>(up);
      if (p.col >= 0 && p.col < screen::COLUMNS && row < shown.lines() &&
          shown.at(row, p.col).ch == p.letter)
        letters.push_back({row, p.col, p.col, p.letter});
    }
    switch (con.read_key_echo(letters)) {
      case 'y':
      case 'Y':
        return true;
      case 'n':
      case 'N':
        return false;
      default:
        break;
    }
  }
}

bool end_of_run(console& con, const colony& col) {
  if (col.live_count() == 0) {
    con.set_cursor(last_colony_line(col.row_limit()) - 1, 5);
    con.print("This colony has died out.\n");
  }
  con.set_cursor(last_colony_line(col.row_limit()), 5);
  return ask_yes_no(con, "Would you like to run ZOLT again?");
}

}  // namespace zolt
