#include "control/main_cycle.h"

#include "control/run_loop.h"
#include "editor/editor.h"

namespace zolt {

int main_cycle(play_context& ctx) {
  console& con = ctx.con;
  colony& col = ctx.col;
  do {
    con.mode = display_mode::from_probe(con.probe_display());
    con.set_text_mode();
    col.init_grid();
    con.set_tall_mode();
    con.clear_screen(0x11);
    // Until the main menu exists, every cycle begins with a new drawing.
    edit_pattern(ctx, 1);
    run_colony(con, col);
  } while (end_of_run(con, col));
  con.set_text_mode();
  return 0;
}

}  // namespace zolt
