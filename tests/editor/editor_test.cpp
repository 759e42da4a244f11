#include "editor/editor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "console/keys.h"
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
  void edit(bool clear_first) { edit_pattern(con, col, clear_first); }
  bool alive(int row, int c) const {
    return col.at(grid_row(row), grid_col(c)).state == CELL_ALIVE;
  }
  screen_cell shown_at(int row, int c) const { return con.view().at(row, c); }
};

TEST(editor, a_click_flips_the_cell_under_the_pointer) {
  editor_rig r;
  r.click(10, 5).click(11, 5).click(10, 5);
  r.finish();
  r.edit(true);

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
  r.edit(true);

  EXPECT_TRUE(r.alive(3, 3));
  EXPECT_FALSE(r.alive(10, 30));
  EXPECT_EQ(r.col.live_count(), 1);
}

TEST(editor, the_pointer_never_reaches_the_status_line) {
  editor_rig r;
  r.con.set_cursor(0, 0);
  r.con.print("TITLE");
  // Clicks at the top edge land on line 1; a key the editor does not use is dropped.
  r.dev.key('x');
  r.click(0, 0).click(79, 0);
  r.finish();
  r.edit(false);

  EXPECT_EQ(testing::row_text(r.con.view(), 0).substr(0, 5), "TITLE");
  EXPECT_TRUE(r.alive(1, 0));
  EXPECT_TRUE(r.alive(1, 79));
  EXPECT_EQ(r.col.live_count(), 2);
  EXPECT_EQ(r.dev.bells(), 0);
  EXPECT_FALSE(r.con.key_in_buffer());  // nothing left to act later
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

// The keys draw as the mouse does: the arrows (PgUp, PgDn, Home and End by 8) move the
// cursor, Space flips the cell under it, Enter or Esc ends drawing; other keys are dropped.
// A blinker three ways: by keys with and without a mouse, and by keys after a click.
TEST(editor, the_keys_draw_with_a_mouse_or_without) {
  for (const bool mouse : {true, false}) {
    for (const std::uint8_t end : {KEY_ENTER, KEY_ESC}) {
      SCOPED_TRACE(mouse ? "with a mouse" : "without a mouse");
      editor_rig r({.tall_display = true, .mouse = mouse});
      // From line 1, column 0: down 8 and 1 more, right 8 and 2 more, then a row of three.
      for (const std::uint8_t scan : {SCAN_PGDN, SCAN_DOWN, SCAN_END, SCAN_RIGHT, SCAN_RIGHT})
        r.dev.after(std::chrono::milliseconds(5)).special_key(scan);
      r.dev.after(std::chrono::milliseconds(5)).keys(" q");
      r.dev.after(std::chrono::milliseconds(5)).special_key(SCAN_RIGHT);
      r.dev.after(std::chrono::milliseconds(5)).keys(" ");
      r.dev.after(std::chrono::milliseconds(5)).special_key(SCAN_RIGHT);
      r.dev.after(std::chrono::milliseconds(5)).keys(" ");
      r.dev.after(std::chrono::milliseconds(5)).key(end);
      r.edit(true);
      EXPECT_TRUE(r.alive(10, 10));
      EXPECT_TRUE(r.alive(10, 11));
      EXPECT_TRUE(r.alive(10, 12));
      EXPECT_EQ(r.col.live_count(), 3);
      EXPECT_EQ(r.shown_at(10, 10), (screen_cell{'*', 0x1F}));
      EXPECT_EQ(r.shown_at(10, 12), (screen_cell{'*', 0x1F}));  // the cursor is gone
      EXPECT_EQ(r.dev.bells(), 0);
      EXPECT_FALSE(r.con.key_in_buffer());
      EXPECT_TRUE(r.dev.script_done());
    }
  }
}

// A burst of keys typed at once (a key held down, a paste) is taken whole while the editor
// polls the mouse, past the keyboard buffer's 15: the Space behind 20 arrows still flips.
TEST(editor, a_burst_of_keys_is_taken_whole) {
  for (const bool mouse : {true, false}) {
    SCOPED_TRACE(mouse ? "with a mouse" : "without a mouse");
    editor_rig r({.tall_display = true, .mouse = mouse});
    r.dev.after(std::chrono::milliseconds(50));
    for (int i = 0; i < 20; ++i)
      r.dev.special_key(SCAN_RIGHT);
    for (int i = 0; i < 3; ++i)
      r.dev.special_key(SCAN_DOWN);
    r.dev.key(' ').key(KEY_ENTER);
    r.edit(true);
    EXPECT_TRUE(r.alive(4, 20));
    EXPECT_EQ(r.col.live_count(), 1);
    EXPECT_EQ(r.dev.bells(), 0);
    EXPECT_TRUE(r.dev.script_done());
  }
}

// The cursor shows on the cell it stands on, live or dead, in the pointer's inverted
// colours, and stops at the edges of the colony's lines. Each case is looked at while the
// editor waits for the next key.
TEST(editor, the_keyboard_cursor_shows_and_stays_on_the_colony) {
  struct cursor_case {
    std::vector<std::uint8_t> scans;
    int line, column;
    screen_cell shown;
  };
  const std::vector<std::uint8_t> down_far(6, SCAN_PGDN), right_far(11, SCAN_END);
  const cursor_case cases[] = {
      {{}, 1, 0, {' ', 0x66}},           {{SCAN_UP, SCAN_HOME, SCAN_LEFT}, 1, 0, {' ', 0x66}},
      {{SCAN_RIGHT}, 1, 1, {'*', 0x60}},  // a live cell keeps its star, in black
      {down_far, 42, 0, {' ', 0x66}},    {right_far, 1, 79, {' ', 0x66}},
  };
  for (const cursor_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "to line " << c.line << ", column " << c.column);
    editor_rig r({.tall_display = true, .mouse = false});
    r.col.toggle_cell(static_cast<std::int16_t>(grid_row(1)),
                      static_cast<std::int16_t>(grid_col(1)));
    for (const std::uint8_t scan : c.scans)
      r.dev.after(std::chrono::milliseconds(5)).special_key(scan);
    EXPECT_THROW(r.edit(false), script_exhausted);
    EXPECT_EQ(r.dev.shown()->at(c.line, c.column), c.shown);
    EXPECT_EQ(r.dev.shown()->at(1, 1).ch, '*');
  }
}

}  // namespace
}  // namespace zolt
