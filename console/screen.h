// The PC colour text screen as the program sees it: 80 columns by up to 43 lines of
// code page 437 characters with attribute bytes, the number of lines in use, and the
// hardware cursor. The terminal is only a view of this model.
#pragma once

#include <array>
#include <cstdint>

#include "pc/display_mode.h"

namespace zolt {

struct screen_cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const screen_cell&, const screen_cell&) = default;
};

class screen {
 public:
  static constexpr int COLUMNS = 80;
  static constexpr int MAX_LINES = pc::TALL_SCREEN.lines;

  // The number of lines the current mode shows: 25 or 43.
  int lines() const { return lines_; }
  // Sets the mode's line count and blanks every cell in attribute 0x07, as a mode set does.
  void set_mode(int lines);

  // A cell of the model; rows below lines() exist but are not shown.
  // REQUIRES: 0 <= row < MAX_LINES, 0 <= col < COLUMNS.
  const screen_cell& at(int row, int col) const { return cells_[row * COLUMNS + col]; }
  screen_cell& at(int row, int col) { return cells_[row * COLUMNS + col]; }
  // Writes a cell given as a linear offset from the top-left; offsets past the model are
  // dropped, since they lie beyond anything the screen can show.
  void put(int offset, screen_cell c);

  // Cursor row and column. The column may be COLUMNS just after a character was written in
  // the last column: the wrap to the next line happens only with the next character.
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  void set_cursor_pos(int row, int col) {
    cursor_row_ = row;
    cursor_col_ = col;
  }
  // The hardware cursor is shown only while it stands on a visible line.
  bool cursor_visible() const {
    return cursor_row_ >= 0 && cursor_row_ < lines_ && cursor_col_ >= 0 && cursor_col_ <= COLUMNS;
  }

  // Moves the visible lines up by one and blanks the last visible line in attr.
  void scroll_up(std::uint8_t attr);

  friend bool operator==(const screen&, const screen&) = default;

 private:
  std::array<screen_cell, COLUMNS * MAX_LINES> cells_{};
  int lines_ = pc::SHORT_SCREEN.lines;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
};

}  // namespace zolt
