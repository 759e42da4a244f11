// A terminal smaller than the screen in use shows a notice saying so instead, until it has
// grown; the program waits meanwhile, and Ctrl-C still ends it.
#include "terminal/device_impl.h"

namespace zolt {

void terminal_device::impl::draw_notice(int need_lines) {
  erase();
  // Short lines, so that even a very small terminal shows most of it.
  char need[64], have[64];
  std::snprintf(need, sizeof need, "ZOLT needs a terminal of %d x %d.", MIN_COLUMNS, need_lines);
  std::snprintf(have, sizeof have, "This one is %d x %d.", term_cols, term_rows);
  const char* notice[] = {need, have, "Please make it larger."};
  // Light grey on black in a pair of its own: pair 0 is black on black on eight-colour
  // terminals, and the terminal's default colours may be anything.
  constexpr std::uint8_t GREY_ON_BLACK = 0x07;
  attrset(attrs_of[GREY_ON_BLACK] | COLOR_PAIR(pair_of[GREY_ON_BLACK]));
  for (int row = 0; row < 3 && row < term_rows; ++row)
    mvaddnstr(row, 0, notice[row], term_cols);
  attrset(A_NORMAL);
  curs_set(0);
  cursor_mode = 0;
  refresh();
  notice_up = true;
}

void terminal_device::impl::wait_until_large_enough(int need_lines) {
  // Input goes on to the input queue, whose bounds hold it for the screen that comes back;
  // the pointer's reports over the notice fold into the latest, handed on when it goes, and
  // Ctrl-C is the way out while nothing can be shown (hand_on).
  while (term_cols < MIN_COLUMNS || term_rows < need_lines) {
    draw_notice(need_lines);
    pump(NO_DEADLINE);
  }
  if (notice_up) {
    notice_up = false;
    shown_lines = 0;
    erase();
    if (report_over_notice && sink) sink->arrive(*report_over_notice);
    report_over_notice.reset();
  }
}

}  // namespace zolt
