#include "control/run_loop.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "console/mouse_functions.h"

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

run_state run_colony(console& con, colony& col) {
  run_state run;
  do {
    if (run.generation < std::numeric_limits<std::uint32_t>::max()) ++run.generation;
    show_generation(con, run.generation);
    col.tally_neighbours();
    col.apply_rules();
    con.wait_ticks(run.pause_ticks);

    run.stop = col.live_count() == 0 || (col.births() == 0 && col.deaths() == 0);

    if (con.mouse_present()) {
      const std::uint16_t buttons = con.mouse_call(MOUSE_GET_STATE).bx;
      // The button word is compared whole: both buttons together do nothing.
      if (buttons == MOUSE_RIGHT) run.stop = true;
      if (buttons == MOUSE_LEFT) run.pause_ticks = faster(run.pause_ticks);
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
  } while (!run.stop);
  return run;
}

bool ask_yes_no(console& con, std::string_view prompt) {
  con.printf("%.*s Y/N ", static_cast<int>(prompt.size()), prompt.data());
  con.discard_key();
  while (true) {
    switch (con.read_key_echo()) {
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
