// What every device shows of the model: the pointer's cell and the cursor.
#include "console/view.h"

#include <gtest/gtest.h>

#include "tests/support/screen_text.h"

namespace zolt {
namespace {

TEST(view, the_cell_under_the_pointer_is_masked_and_no_other) {
  struct row {
    int lines;
    pointer_overlay pointer;
    screen_cell under;     // the model's cell there
    screen_cell expected;  // what shows
  } rows[] = {
      // The driver's default masks: (0x1E41 AND 0x77FF) XOR 0x7700 = 0x6141.
      {25, {3, 10}, {'A', 0x1E}, {'A', 0x61}},
      {43, {42, 79, 0x77FF, 0x7700}, {0xDB, 0x8F}, {0xDB, 0x70}},
      // A screen mask of 0 shows the pointer mask alone.
      {25, {24, 0, 0x0000, 0x4F18}, {'x', 0x07}, {0x18, 0x4F}},
      {25, {0, 79, 0xFFFF, 0x0000}, {'z', 0x17}, {'z', 0x17}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.lines << " lines, pointer at row " << r.pointer.row
                                      << " column " << r.pointer.col);
    screen s = testing::patterned_screen(r.lines);
    s.at(r.pointer.row, r.pointer.col) = r.under;
    EXPECT_EQ(shown_cell(s, r.pointer, r.pointer.row, r.pointer.col), r.expected);
    for (int row = 0; row < r.lines; ++row) {
      for (int c = 0; c < screen::COLUMNS; ++c) {
        if (row == r.pointer.row && c == r.pointer.col) continue;
        ASSERT_EQ(shown_cell(s, r.pointer, row, c), s.at(row, c))
            << "row " << row << " column " << c;
      }
    }
  }
}

TEST(view, the_cursor_shows_on_a_visible_line_and_past_the_last_column_on_it) {
  struct row {
    int lines, cursor_row, cursor_col;
    std::optional<cursor_place> shown;
  } rows[] = {
      {25, 0, 0, cursor_place{0, 0}},     {25, 24, 79, cursor_place{24, 79}},
      {43, 42, 12, cursor_place{42, 12}}, {43, 30, 1, cursor_place{30, 1}},
      {25, 30, 1, std::nullopt},         // below the visible lines
      {25, 5, 80, cursor_place{5, 79}},  // just past the last column, before the wrap
      {25, 5, 81, std::nullopt},         // beyond it
      {25, -1, 0, std::nullopt},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message()
                 << r.lines << " lines, cursor at " << r.cursor_row << "," << r.cursor_col);
    screen s;
    s.set_mode(r.lines);
    s.set_cursor_pos(r.cursor_row, r.cursor_col);
    EXPECT_EQ(shown_cursor(s), r.shown);
  }
}

}  // namespace
}  // namespace zolt
