#include "editor/editor.h"

#include <gtest/gtest.h>

#include "tests/doubles/scripted_device.h"
#include "tests/support/headless_program.h"
#include "tests/support/screen_text.h"

namespace zolt {
namespace {

constexpr std::uint16_t LEFT = testing::LEFT_BUTTON;
constexpr std::uint16_t RIGHT = testing::RIGHT_BUTTON;

// The editor with the display set up as a main cycle does. Drawing ends with the right
// button.
struct editor_rig : testing::headless_program {
  explicit editor_rig(scripted_device::options o = {}) : headless_program(o) {
    testing::set_up_display(con, col);
  }
  void finish() { mouse(0, 1, RIGHT); }
  bool edit(bool clear_first) { return edit_pattern(con, col, clear_first); }
  bool alive(int row, int c) const {
    return col.at(grid_row(row), grid_col(c)).state == CELL_ALIVE;
  }
  screen_cell shown_at(int row, int c) const { return con.view().at(row, c); }
};

TEST(editor, a_click_flips_the_cell_under_the_pointer) {
  editor_rig r;
  r.click(10, 5).click(11, 5).click(10, 5);
  r.finish();
  EXPECT_TRUE(r.edit(true));

  EXPECT_FALSE(r.alive(5, 10));
  EXPECT_TRUE(r.alive(5, 11));
  EXPECT_EQ(r.col.live_count(), 1);
  EXPECT_EQ(r.shown_at(5, 11).ch, '*');
  EXPECT_EQ(r.shown_at(5, 10).ch, ' ');
  EXPECT_EQ(r.kit.open_count(), 0u);  // the play menu is the main cycle's to open
  EXPECT_TRUE(r.dev.script_done());
}

TEST(editor, leaving_the_press_cell_abandons_the_click) {
  editor_rig r;
  // Pressed on one cell, released on the next.
  r.mouse(10, 5, LEFT).mouse(11, 5, LEFT).mouse(11, 5, 0);
  // Away and back before the release: the first pass that saw the other cell ended it.
  r.mouse(20, 8, LEFT).mouse(20, 9, LEFT).mouse(20, 8, LEFT).mouse(20, 8, 0);
  // Once the button has come up, a new click there counts.
  r.click(11, 5);
  r.finish();
  r.edit(true);

  EXPECT_EQ(r.col.live_count(), 1);
  EXPECT_TRUE(r.alive(5, 11));
  EXPECT_EQ(r.shown_at(5, 10).ch, ' ');
  EXPECT_EQ(r.shown_at(8, 20).ch, ' ');
  EXPECT_EQ(r.shown_at(9, 20).ch, ' ');
}

TEST(editor, the_right_button_ends_drawing_even_with_the_left_held) {
  editor_rig r;
  r.click(3, 3);
  // Both down on a new cell: the right button wins and the pending press flips nothing.
  r.mouse(30, 10, LEFT | RIGHT);
  EXPECT_TRUE(r.edit(true));

  EXPECT_TRUE(r.alive(3, 3));
  EXPECT_FALSE(r.alive(10, 30));
  EXPECT_EQ(r.col.live_count(), 1);
}

TEST(editor, the_pointer_never_reaches_the_status_line) {
  editor_rig r;
  r.con.set_cursor(0, 0);
  r.con.print("TITLE");
  // Clicks at the top edge land on line 1; keys typed meanwhile wait for the play menu.
  r.dev.key('x');
  r.click(0, 0).click(79, 0);
  r.finish();
  r.edit(false);

  EXPECT_EQ(testing::row_text(r.con.view(), 0).substr(0, 5), "TITLE");
  EXPECT_TRUE(r.alive(1, 0));
  EXPECT_TRUE(r.alive(1, 79));
  EXPECT_EQ(r.col.live_count(), 2);
  EXPECT_EQ(r.dev.bells(), 0);
  EXPECT_EQ(r.con.read_key(), 'x');  // still waiting
}

TEST(editor, editing_a_loaded_pattern_keeps_it_and_counts_every_cell) {
  editor_rig r;
  for (int c : {10, 11, 12})
    r.col.toggle_cell(static_cast<std::int16_t>(grid_row(5)),
                      static_cast<std::int16_t>(grid_col(c)));
  r.click(11, 5).click(40, 20);
  r.finish();
  r.edit(false);  // no blanking: the loaded cells stay and can be removed

  EXPECT_TRUE(r.alive(5, 10));
  EXPECT_FALSE(r.alive(5, 11));
  EXPECT_TRUE(r.alive(5, 12));
  EXPECT_TRUE(r.alive(20, 40));
  EXPECT_EQ(r.col.live_count(), 3);
}

TEST(editor, clear_first_blanks_the_screen_before_drawing) {
  editor_rig r;
  r.con.set_cursor(0, 0);
  r.con.print("OLD TITLE");
  r.finish();
  r.edit(true);
  EXPECT_EQ(r.shown_at(0, 0), (screen_cell{' ', 0x11}));
}

TEST(editor, without_a_mouse_driver_it_returns_at_once) {
  editor_rig r({.tall_display = true, .mouse = false});
  r.con.set_cursor(0, 0);
  r.con.print("OLD");
  EXPECT_FALSE(r.edit(true));  // reads nothing: an empty script would throw on any wait

  EXPECT_EQ(r.shown_at(0, 0), (screen_cell{' ', 0x11}));
  EXPECT_EQ(r.dev.bells(), 0);
  EXPECT_EQ(r.kit.open_count(), 0u);
  EXPECT_EQ(r.col.live_count(), 0);
}

}  // namespace
}  // namespace zolt
