/*
 * Blanks, writes and scrolls the stored text screen.
 */
#include "console/screen.h"

#include <algorithm>

namespace zolt {

void screen::set_mode(int lines) {
  lines_ = lines;
  cells_.fill(screen_cell{' ', 0x07});
  cursor_row_ = 0;
  cursor_col_ = 0;
}

void screen::put(int offset, screen_cell c) {
  if (offset >= 0 && offset < COLUMNS * MAX_LINES) cells_[offset] = c;
}

void screen::scroll_up(std::uint8_t attr) {
  auto first = cells_.begin();
  auto last_line = first + (lines_ - 1) * COLUMNS;
  // std::copy allows this overlap because the destination starts before the source; with 25 lines,
  // rows 1 to 24 move to 0 to 23.
  std::copy(first + COLUMNS, last_line + COLUMNS, first);
  std::fill(last_line, last_line + COLUMNS, screen_cell{' ', attr});
}

}  // namespace zolt
