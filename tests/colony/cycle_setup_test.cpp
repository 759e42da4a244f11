#include "control/cycle_setup.h"

#include <gtest/gtest.h>

#include "tests/doubles/scripted_device.h"

namespace zolt {
namespace {

// Each mode set up after the other, from a grid with a live cell: the grid's empty bounds
// must come from the new mode's row_limit, not the old one's.
TEST(prepare_cycle, empties_the_grid_for_the_mode_it_sets) {
  struct row {
    std::int16_t is_ega, before;
    std::int16_t row_limit;
    int lines;
  };
  for (const row r : {row{1, 0, 44, 43}, row{0, 1, 26, 25}}) {
    SCOPED_TRACE(r.is_ega);
    scripted_device dev;
    console con(dev);
    colony col(screen_writer(con));
    prepare_cycle(con, col, r.before);
    col.toggle_cell(5, 5);
    prepare_cycle(con, col, r.is_ega);
    EXPECT_EQ(con.mode.row_limit, r.row_limit);
    EXPECT_EQ(col.row_limit(), r.row_limit);
    EXPECT_EQ(col.live_count(), 0);
    EXPECT_NE(col.at(5, 5).state, CELL_ALIVE);
    EXPECT_EQ(col.bounds().min_row, r.row_limit - 1);
    EXPECT_EQ(con.view().lines(), r.lines);
  }
}

}  // namespace
}  // namespace zolt
