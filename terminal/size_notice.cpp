// A terminal smaller than the screen in use shows a notice saying so instead, until it has
// grown; the program waits meanwhile, and Ctrl-C still ends it.
#include "terminal/device_impl.h"

#include <variant>

#include "console/keys.h"

namespace zolt {

void terminal_device::impl::draw_notice(int need_lines) {
  erase();
  // Short lines, so that even a very small terminal shows most of it.
  char need[64], have[64];
  std::snprintf(need, sizeof need, "ZOLT needs a terminal of %d x %d.", MIN_COLUMNS, need_lines);
  std::snprintf(have, sizeof have, "This one is %d x %d.", term_cols, term_rows);
  const char* notice[] = {need, have, "Please make it larger."};
  for (int row = 0; row < 3 && row < term_rows; ++row)
    mvaddnstr(row, 0, notice[row], term_cols);
  curs_set(0);
  cursor_mode = 0;
  refresh();
  notice_up = true;
}

void terminal_device::impl::wait_until_large_enough(int need_lines) {
  while (term_cols < MIN_COLUMNS || term_rows < need_lines) {
    draw_notice(need_lines);
    // Input is kept for the program; Ctrl-C is the way out while nothing can be shown.
    const std::size_t before = pending.size();
    pump(NO_DEADLINE);
    for (std::size_t i = before; i < pending.size(); ++i) {
      if (const auto* k = std::get_if<key_event>(&pending[i]); k && k->ch == KEY_CTRL_C)
        throw program_exit{130};
    }
  }
  if (notice_up) {
    notice_up = false;
    for (auto& s : shown)
      s.valid = false;
    erase();
  }
}

}  // namespace zolt
