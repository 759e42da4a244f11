// A terminal smaller than the screen in use shows a notice saying so instead, until it has
// grown; the program waits meanwhile, and Ctrl-C still ends it.
#include "terminal/device_impl.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "console/input_queue.h"
#include "console/keys.h"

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
  // Input is kept for the screen that comes back, but no more keys than the input queue
  // holds (the rest of a long paste is dropped); the pointer's reports over the notice fold
  // into the latest, which leaves the buttons as they are. Ctrl-C is the way out while
  // nothing can be shown.
  std::size_t keys = static_cast<std::size_t>(
      std::count_if(pending.begin(), pending.end(),
                    [](const input_event& e) { return std::holds_alternative<key_event>(e); }));
  std::optional<std::size_t> report_at;  // where the notice's one report is kept
  while (term_cols < MIN_COLUMNS || term_rows < need_lines) {
    draw_notice(need_lines);
    const std::size_t before = pending.size();
    pump(NO_DEADLINE);
    std::size_t kept = before;
    for (std::size_t i = before; i < pending.size(); ++i) {
      const input_event e = pending[i];
      if (const auto* k = std::get_if<key_event>(&e)) {
        if (k->ch == KEY_CTRL_C) throw program_exit{130};
        if (keys >= input_queue::MAX_KEYS) continue;
        ++keys;
        pending[kept++] = e;
      } else if (report_at) {
        pending[*report_at] = e;
      } else {
        report_at = kept;
        pending[kept++] = e;
      }
    }
    pending.resize(kept);
  }
  if (notice_up) {
    notice_up = false;
    shown_lines = 0;
    erase();
  }
}

}  // namespace zolt
