// A pattern file played by the program's own engine, as the program loads it: shared by the
// tests that check what the converter's files do when they run.
#pragma once

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "colony/colony.h"
#include "control/cycle_setup.h"
#include "patterns/pattern_file.h"
#include "tests/doubles/scripted_device.h"
#include "tests/support/colony_cells.h"

namespace zolt::convert {

using testing::cell_set;

// A colony on the screen a pattern file was saved on, as the program plays it.
struct played_pattern {
  explicit played_pattern(const std::string& bytes)
      : dev(scripted_device::options{.tall_display = bytes.front() == 'E', .mouse = false}) {
    prepare_cycle(con, col, bytes.front() == 'E' ? 1 : 0);
    load_pattern(col, std::make_unique<std::istringstream>(bytes), con.mode.is_ega, title);
  }
  cell_set live() const { return testing::live_cells(col); }
  void run(int generations) {
    for (int g = 0; g < generations; ++g)
      col.step();
  }
  scripted_device dev;
  console con{dev};
  colony col{screen_writer(con)};
  std::string title;
};

}  // namespace zolt::convert
