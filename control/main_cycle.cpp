#include "control/main_cycle.h"

#include "colony/cycle_setup.h"
#include "control/run_loop.h"
#include "editor/editor.h"
#include "menus/main_menu.h"
#include "menus/title_pages.h"

namespace zolt {

namespace {

// The main menu's answers besides 1, a pattern loaded to be run as it is.
constexpr int NEW_PATTERN = 2;
constexpr int LOADED_TO_EDIT = 3;

}  // namespace

void show_title_line(console& con, std::string_view title_text) {
  const std::size_t first = title_text.find_first_not_of(' ');
  if (first == std::string_view::npos) return;
  const std::string_view shown = title_text.substr(first);
  con.set_cursor(0, 5 + (65 - static_cast<int>(shown.size())) / 2);
  con.print(shown);
}

int main_cycle(play_context& ctx) {
  console& con = ctx.con;
  colony& col = ctx.col;
  do {
    prepare_cycle(con, col, con.probe_display());
    con.clear_screen(0x11);
    show_title(con);
    const int choice = main_menu(ctx);
    if (choice == NEW_PATTERN) {
      edit_pattern(ctx, 1);
    } else {
      show_title_line(con, ctx.title_text);
      if (choice == LOADED_TO_EDIT) edit_pattern(ctx, 0);
    }
    run_colony(con, col);
  } while (end_of_run(con, col));
  con.set_text_mode();
  return 0;
}

}  // namespace zolt
