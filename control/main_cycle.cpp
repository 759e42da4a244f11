/*
 * Drives each round of the program on the one console and colony that the play context holds. The
 * grid is emptied before the menu opens, so what the menu, editor or play menu then puts in it is
 * what the run starts from. A loaded or edited pattern has its title written before the run or the
 * editor; a created one goes straight to the editor.
 */
#include "control/main_cycle.h"

#include "control/cycle_setup.h"
#include "control/run_loop.h"
#include "editor/editor.h"
#include "menus/main_menu.h"
#include "menus/play_menu.h"
#include "menus/title_pages.h"
#include "pc/attribute.h"

namespace zolt {

namespace {

// Drawing, with the mouse or the keys, then the play menu, which returns when the user
// chooses to play.
void edit_and_play(play_context& ctx, bool new_game) {
  edit_pattern(ctx.con, ctx.col, new_game);
  play_menu(ctx, new_game);
}

}  // namespace

void show_title_line(console& con, std::string_view title_text) {
  const std::size_t first = title_text.find_first_not_of(' ');
  if (first == std::string_view::npos) return;
  const std::string_view shown = title_text.substr(first);
  // Halves the room left over: a title of 20 characters starts at 5 + 45 / 2 = 27.
  con.set_cursor(0, 5 + (65 - static_cast<int>(shown.size())) / 2);
  con.print(shown);
}

int main_cycle(play_context& ctx) {
  console& con = ctx.con;
  colony& col = ctx.col;
  do {
    prepare_cycle(con, col, con.probe_display());
    con.clear_screen(pc::SCREEN_FILL);
    show_title(con);
    switch (main_menu(ctx)) {
      case menu_choice::load_game:
        show_title_line(con, ctx.title_text);
        break;
      case menu_choice::create_game:
        edit_and_play(ctx, true);
        break;
      case menu_choice::edit_game:
        show_title_line(con, ctx.title_text);
        edit_and_play(ctx, false);
        break;
    }
    run_colony(con, col);
  } while (end_of_run(con, col));
  con.set_text_mode();
  return 0;
}

}  // namespace zolt
