#include "menus/options_menu.h"

namespace zolt {

window open_options_menu(window_kit& kit, int width, int height,
                         std::initializer_list<const char*> items) {
  window menu = kit.wn_open(0, 4, 4, width, height, 0x70, 0x04);
  wn_sync(menu, true);
  wn_title(menu, " Options Menu ");
  // Each insert falls on rows that are still blank, so it leaves no trace.
  wn_insrow(menu, 2);
  wn_printf(menu, "\n Select Option ==> \n\n");
  int row = 3;
  for (auto item = items.begin(); item != items.end(); ++item) {
    wn_insrow(menu, row++);
    wn_printf(menu, "      %s%s", *item, item + 1 == items.end() ? "" : "\n");
  }
  wn_locate(menu, 1, 19);
  return menu;
}

}  // namespace zolt
