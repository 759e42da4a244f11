/*
 * Converts between grid cells and the screen positions a pattern file records. Saving scans the
 * grid into a pattern_writer, which holds all the bytes until one final write; loading pulls
 * records singly from a pattern_reader and toggles each into the colony.
 */
#include "patterns/pattern_file.h"

#include <algorithm>

#include "pc/display_mode.h"

namespace zolt {
namespace {

// A 43-line pattern loaded on 25 lines: rows beyond REDUCE_ABOVE move up by ROW_REDUCTION.
constexpr int REDUCE_ABOVE = 10;
constexpr int ROW_REDUCTION = 10;

}  // namespace

bool write_pattern(std::unique_ptr<file_replacement> file, const colony& col, std::int16_t is_ega,
                   std::string_view title) {
  return file && write_pattern(*file, col, is_ega, title);
}

bool write_pattern(file_replacement& file, const colony& col, std::int16_t is_ega,
                   std::string_view title) {
  pattern_writer out(pc::screen_for(is_ega != 0), title);
  // An inclusive bound, capped so that at() is not asked for a row past the grid.
  const int last_row = std::min<int>(col.row_limit(), colony::GRID_ROWS - 1);
  for (int row = 0; row <= last_row; ++row)
    for (int column = 0; column <= LAST_GRID_COLUMN; ++column)
      if (col.at(row, column).state == CELL_ALIVE) out.add({screen_line(row), screen_col(column)});
  return out.write_to(file);
}

void load_pattern(colony& col, std::unique_ptr<std::istream> file, std::int16_t is_ega,
                  std::string& title_text) {
  title_text.clear();
  if (!file) return;
  pattern_reader reader(*file);
  title_text = reader.title();
  // An empty file's header is an empty optional, which compares unequal to TALL_HEADER.
  const bool reduce = reader.header() == TALL_HEADER && is_ega == 0;
  while (std::optional<pattern_record> r = reader.next()) {
    // The threshold is in screen rows, so this precedes grid_row: row 10 stays, row 11 becomes 1.
    if (reduce && r->row > REDUCE_ABOVE) r->row -= ROW_REDUCTION;
    col.toggle_cell(static_cast<std::int16_t>(grid_row(r->row)),
                    static_cast<std::int16_t>(grid_col(r->column)));
  }
}

}  // namespace zolt
