/*
 * Draws the options window, then turns a key or click into an item's first character; both steps
 * number item rows from one constant, so they must get the same items.
 */
#include "menus/options_menu.h"

#include <vector>

namespace zolt {

namespace {
// Where the prompt's newlines, one before and two after, leave the cursor.
constexpr int FIRST_ITEM_ROW = 3;
}  // namespace

window open_options_menu(window_kit& kit, int width, int height,
                         std::span<const char* const> items) {
  window menu = kit.wn_open(0, 4, 4, width, height, 0x70, 0x04);
  wn_sync(menu, true);
  wn_title(menu, " Options Menu ");
  // Each insert falls on rows that are still blank, so it leaves no trace.
  wn_insrow(menu, 2);
  wn_printf(menu, "\n Select Option ==> \n\n");
  int row = FIRST_ITEM_ROW;
  for (auto item = items.begin(); item != items.end(); ++item) {
    wn_insrow(menu, row++);
    // No newline after the last item: on the bottom interior row it would scroll the window.
    wn_printf(menu, "      %s%s", *item, item + 1 == items.end() ? "" : "\n");
  }
  // The prompt's text fills columns 0 to 18 of row 1.
  wn_locate(menu, 1, 19);
  return menu;
}

std::uint8_t read_option_key(window_kit& kit, const window& menu,
                             std::span<const char* const> items) {
  std::vector<window_line> lines;
  int row = FIRST_ITEM_ROW;
  for (const char* item : items)
    lines.push_back({row++, item, static_cast<std::uint8_t>(item[0])});
  return kit.read_key(menu, lines);
}

}  // namespace zolt
