// Fuzzes the pattern file reader: any bytes, loaded on the 25-line or the 43-line screen
// (the first byte chooses), must leave a colony whose counts, bounding box and screen agree
// with its grid, a title of at most 40 characters, and nothing alive on the dead border.
// What was loaded, saved again, must then load back the same.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "colony/colony.h"
#include "console/console.h"
#include "control/cycle_setup.h"
#include "patterns/pattern_file.h"
#include "pc/attribute.h"
#include "tests/doubles/memory_file_system.h"
#include "tests/doubles/scripted_device.h"

namespace {

using namespace zolt;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// A screen and an empty colony in one display mode, set up as the main cycle does before
// a load.
struct stage {
  scripted_device dev;
  console con{dev};
  colony col{screen_writer(con)};
  std::string title = "stale";

  stage(std::int16_t is_ega, bool mouse) : dev({.tall_display = is_ega != 0, .mouse = mouse}) {
    prepare_cycle(con, col, is_ega);
    con.clear_screen(pc::SCREEN_FILL);
  }
  void load(std::string bytes) {
    load_pattern(col, std::make_unique<std::istringstream>(std::move(bytes)), con.mode.is_ega,
                 title);
  }
};

void check_colony(const stage& s) {
  const colony& col = s.col;
  const int limit = col.row_limit();
  const cell_bounds& box = col.bounds();
  int alive = 0;
  for (int r = 0; r < colony::GRID_ROWS; ++r) {
    for (int c = 0; c < colony::GRID_COLS; ++c) {
      if (col.at(r, c).state != CELL_ALIVE) continue;
      ++alive;
      check(r >= box.min_row && r <= box.max_row && c >= box.min_col && c <= box.max_col);
      check(r <= limit && c <= 80);  // the dead border and anything past it stay dead
    }
  }
  check(alive == col.live_count());
  // Screen line 0 shows grid row 2 and column 0 grid column 1: every line shows '*' exactly
  // where its cell lives.
  const screen& view = s.con.view();
  for (int line = 0; line < view.lines(); ++line)
    for (int c = 0; c < screen::COLUMNS; ++c)
      check((view.at(line, c).ch == '*') ==
            (col.at(grid_row(line), grid_col(c)).state == CELL_ALIVE));
  check(s.title.size() <= static_cast<std::size_t>(TITLE_WIDTH));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Bit 0 is the display, bit 1 takes the mouse away.
  const auto is_ega = static_cast<std::int16_t>(data[0] & 1);
  const bool mouse = (data[0] & 2) == 0;
  stage first(is_ega, mouse);
  first.load(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  check_colony(first);

  // Saved in the same mode, the pattern loads back cell for cell; the title comes back
  // right-justified, cut at a zero.
  memory_file_system fs;
  check(write_pattern(fs.replace("P.ZOL"), first.col, is_ega, first.title));
  stage again(is_ega, mouse);
  again.load(fs.files["P.ZOL"]);
  check_colony(again);
  const std::string kept = first.title.substr(0, first.title.find('\0'));
  check(again.title == std::string(TITLE_WIDTH - kept.size(), ' ') + kept);
  for (int r = 0; r < colony::GRID_ROWS; ++r)
    for (int c = 0; c < colony::GRID_COLS; ++c)
      check(again.col.at(r, c).state == first.col.at(r, c).state);
  return 0;
}
