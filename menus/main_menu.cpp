#include "menus/main_menu.h"

#include <array>

#include "console/mouse_functions.h"
#include "menus/options_menu.h"
#include "menus/pattern_list.h"
#include "menus/title_pages.h"
#include "patterns/pattern_file.h"
#include "pc/attribute.h"

namespace zolt {
namespace {

constexpr std::array<const char*, 5> MENU_ITEMS = {
    "1. Load a Game From Disk", "2. Create a New Game", "3. Edit an Existing Game",
    "4. Display Instructions", "5. Terminate"};

window open_menu(window_kit& kit) {
  return open_options_menu(kit, 50, 10, MENU_ITEMS);
}

// Keys 1 and 3: the user picks a pattern file on the list screen, which is read into the
// grid. The list is scanned when it is stale, and when the program has changed the folder
// since the last scan (a save, an import). False when the user went back from the list with Esc:
// the title is shown again, for the menu to be opened on it.
bool pick_and_load(play_context& ctx, window& menu) {
  console& con = ctx.con;
  pattern_catalogue& cat = ctx.catalogue;
  wn_close(menu);
  refresh_pattern_list(cat, ctx.files);
  con.set_text_mode();
  con.clear_screen(pc::LIST_FILL);
  draw_pattern_list(con, cat);
  con.set_cursor(LIST_PARKED_ROW, LIST_PARKED_COL);
  const std::optional<std::string> pick = pick_pattern(con, cat, cat.pattern_count);
  con.set_tall_mode();
  con.clear_screen(pc::SCREEN_FILL);
  if (!pick) {
    show_title(con);
    return false;
  }
  const std::string& picked_name = *pick;

  std::unique_ptr<std::istream> file = ctx.files.open_for_reading(picked_name);
  if (!file) {
    // The display mode stays: the message shows on the screen just cleared.
    con.printf("Error opening %s\n", picked_name.c_str());
    throw program_exit{1, "Error opening " + picked_name};
  }
  // The pattern is drawn on a screen cleared again, with the mouse driver reset and its text
  // pointer defined (not shown) for the editor or the run that follows.
  con.clear_screen(pc::SCREEN_FILL);
  if (con.mouse_call(MOUSE_RESET).ax != 0)
    con.mouse_call(MOUSE_SET_TEXT_POINTER, 0, POINTER_SCREEN_MASK, POINTER_CURSOR_MASK);
  load_pattern(ctx.col, std::move(file), con.mode.is_ega, ctx.title_text);
  return true;
}

}  // namespace

menu_choice main_menu(play_context& ctx) {
  console& con = ctx.con;
  while (true) {
    window menu = open_menu(ctx.kit);
    bool reopen = false;
    while (!reopen) {
      const std::uint8_t key = read_option_key(ctx.kit, menu, MENU_ITEMS);
      // Every key, before it is acted on, blanks row 7 from column 2, which erases
      // "5. Terminate" and leaves the cursor at the end of that row.
      wn_locate(menu, 7, 2);
      wn_printf(menu, "%41s", "");
      switch (key) {
        case '1':
          if (pick_and_load(ctx, menu)) return menu_choice::load_game;
          reopen = true;
          break;
        case '2':
          // The editor may save a new pattern file: the list must be scanned again.
          ctx.catalogue.list_stale = true;
          wn_close(menu);
          return menu_choice::create_game;
        case '3':
          if (!pick_and_load(ctx, menu)) {
            reopen = true;
            break;
          }
          ctx.catalogue.list_stale = true;
          return menu_choice::edit_game;
        case '4':
          wn_close(menu);
          con.set_text_mode();
          show_instructions(con);
          con.set_tall_mode();
          con.clear_screen(pc::SCREEN_FILL);
          // The menu comes back on a blank screen, without the title.
          reopen = true;
          break;
        case '5':
          wn_close(menu);
          end_in_text_mode(con, 0);
        default:
          con.ring_bell();
          break;
      }
    }
  }
}

}  // namespace zolt
