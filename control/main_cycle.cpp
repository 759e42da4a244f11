#include "control/main_cycle.h"

#include "control/run_loop.h"

namespace zolt {

namespace {

// Until the menus and the editor exist, each cycle starts from an R-pentomino in the
// middle of the screen.
void seed_pattern(console& con, colony& col) {
  const auto mid_row = static_cast<std::int16_t>((con.mode.row_limit + 3) / 2);
  constexpr std::int16_t MID_COL = 40;
  const std::int16_t cells[][2] = {{-1, 0}, {-1, 1}, {0, -1}, {0, 0}, {1, 0}};
  for (const auto& c : cells)
    col.toggle_cell(static_cast<std::int16_t>(mid_row + c[0]),
                    static_cast<std::int16_t>(MID_COL + c[1]));
}

}  // namespace

int main_cycle(console& con, colony& col) {
  do {
    con.mode = display_mode::from_probe(con.probe_display());
    con.set_text_mode();
    col.init_grid();
    con.set_tall_mode();
    con.clear_screen(0x11);
    seed_pattern(con, col);
    run_colony(con, col);
  } while (end_of_run(con, col));
  con.set_text_mode();
  return 0;
}

}  // namespace zolt
