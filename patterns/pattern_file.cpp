#include "patterns/pattern_file.h"

#include <algorithm>
#include <cstdio>

namespace zolt {
namespace {

// The record layout, shared by writer and reader: each number takes FIELD_WIDTH characters
// ("%02d": a leading zero, or a minus sign for a row or column of the hidden margin), and
// names the cell's screen position, which lies ROW_OFFSET and COL_OFFSET short of its grid
// position.
constexpr int FIELD_WIDTH = 2;
constexpr int ROW_OFFSET = 2;
constexpr int COL_OFFSET = 1;
constexpr int LAST_COLUMN = 80;  // column 81 is the dead border, never evaluated

// A 43-line pattern loaded on 25 lines: rows beyond REDUCE_ABOVE move up by ROW_REDUCTION.
constexpr int REDUCE_ABOVE = 10;
constexpr int ROW_REDUCTION = 10;

constexpr std::uint8_t CLEAR_ATTR = 0x11;

// Writes value as "%02d" does. Every position a grid holds (-2 to 79) takes the short way:
// a file of a full grid has 7,290 fields.
void append_field(std::string& out, int value) {
  static_assert(FIELD_WIDTH == 2);
  if (value >= 0 && value <= 99) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
  } else if (value >= -9 && value < 0) {
    out += '-';
    out += static_cast<char>('0' - value);
  } else {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", FIELD_WIDTH, value);
    out += text;
  }
}

// White space as isspace knows it in the "C" locale, whatever locale the program runs in.
bool is_blank(int c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads one number as "%2d" does: blanks skipped, then at most FIELD_WIDTH characters, an
// optional sign and digits. False when no digit stands there.
bool read_field(std::istream& in, int& value) {
  using traits = std::istream::traits_type;
  auto c = in.peek();
  while (c != traits::eof() && is_blank(c)) {
    in.get();
    c = in.peek();
  }
  int width = FIELD_WIDTH;
  const bool negative = c == '-';
  if (c == '-' || c == '+') {
    in.get();
    --width;
    c = in.peek();
  }
  int digits = 0;
  value = 0;
  for (; width > 0 && c >= '0' && c <= '9'; --width, ++digits) {
    value = value * 10 + (c - '0');
    in.get();
    c = in.peek();
  }
  if (negative) value = -value;
  return digits > 0;
}

}  // namespace

bool write_pattern(std::unique_ptr<file_replacement> file, const colony& col, std::int16_t is_ega,
                   std::string_view title) {
  if (!file) return false;
  // The title field is "%40s" of a C string: it ends at a zero, and it never grows past 40.
  title = title.substr(0, std::min(title.find('\0'), static_cast<std::size_t>(TITLE_WIDTH)));
  std::string out(1, is_ega ? 'E' : 'C');
  out.append(TITLE_WIDTH - title.size(), ' ');
  out += title;
  const int last_row = std::min<int>(col.row_limit(), colony::GRID_ROWS - 1);
  for (int row = 0; row <= last_row; ++row)
    for (int column = 0; column <= LAST_COLUMN; ++column)
      if (col.at(row, column).state == CELL_ALIVE) {
        append_field(out, row - ROW_OFFSET);
        append_field(out, column - COL_OFFSET);
      }
  return file->write(out) && file->commit();
}

void load_pattern(console& con, colony& col, std::unique_ptr<std::istream> file,
                  std::string& title_text) {
  con.clear_screen(CLEAR_ATTR);
  mouse_regs reset{};  // function 0
  con.mouse_call(reset);
  if (reset.ax != 0) {
    mouse_regs pointer{10, 0, 0x77FF, 0x7700};  // software text pointer
    con.mouse_call(pointer);
  }

  title_text.clear();
  if (!file) return;
  file->exceptions(std::ios::goodbit);  // a damaged file ends the reading, nothing more
  using traits = std::istream::traits_type;
  const auto header = file->get();
  if (header == traits::eof()) return;
  // Exactly 40 characters, blanks and line ends included, as "%40c" takes them.
  while (title_text.size() < static_cast<std::size_t>(TITLE_WIDTH)) {
    const auto c = file->get();
    if (c == traits::eof()) return;
    title_text += traits::to_char_type(c);
  }

  const bool reduce = header == 'E' && con.mode.is_ega == 0;
  int row = 0;
  int column = 0;
  while (read_field(*file, row) && read_field(*file, column)) {
    if (reduce && row > REDUCE_ABOVE) row -= ROW_REDUCTION;
    col.toggle_cell(static_cast<std::int16_t>(row + ROW_OFFSET),
                    static_cast<std::int16_t>(column + COL_OFFSET));
  }
}

}  // namespace zolt
