// Conversions to and from ZOLT pattern files through the program's own colony, console and
// pattern file code; see zol_bridge.h.
#include "convert/zol_bridge.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

#include "colony/colony.h"
#include "console/console.h"
#include "console/printable.h"
#include "console/scripted_device.h"
#include "patterns/pattern_file.h"

namespace zolt::convert {
namespace {

// A grid cell lies this far below and right of its screen position (see colony.h).
constexpr int ROW_OFFSET = 2;
constexpr int COL_OFFSET = 1;
constexpr int LAST_GRID_COLUMN = 80;  // column 81 is the dead border

// A console and a colony for one screen, set up as the main cycle sets them up.
struct headless_colony {
  explicit headless_colony(int lines)
      : dev(scripted_device::options{.tall_display = lines == 43, .mouse = false}) {
    con.mode = display_mode::from_probe(lines == 43 ? 1 : 0);
    con.set_text_mode();
    col.init_grid();
    con.set_tall_mode();
  }
  scripted_device dev;
  console con{dev};
  colony col{con};
};

std::string plural(int n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string size_text(int rows, int columns) {
  return plural(rows, "row") + " by " + plural(columns, "column");
}

int line_at(std::string_view bytes, std::size_t offset) {
  return 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
}

// Blanks as the program's reader passes over them between numbers.
bool is_blank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

screen_position place_pattern(const life_pattern& pattern, int lines,
                              std::optional<screen_position> at) {
  const int rows = visible_rows(lines);
  if (!at) {
    if (pattern.rows > rows || pattern.columns > SCREEN_COLUMNS)
      throw input_error(0, "the pattern is " + size_text(pattern.rows, pattern.columns) + "; the " +
                               std::to_string(lines) + "-line screen has room for " +
                               size_text(rows, SCREEN_COLUMNS));
    return {1 + (rows - pattern.rows) / 2, (SCREEN_COLUMNS - pattern.columns) / 2};
  }
  const int rows_left = rows - at->row + 1;
  const int columns_left = SCREEN_COLUMNS - at->column;
  if (pattern.rows > rows_left || pattern.columns > columns_left)
    throw input_error(0, "the pattern is " + size_text(pattern.rows, pattern.columns) +
                             "; from row " + std::to_string(at->row) + ", column " +
                             std::to_string(at->column) + " the " + std::to_string(lines) +
                             "-line screen has room for " + size_text(rows_left, columns_left));
  return *at;
}

bool write_zol(std::unique_ptr<file_replacement> file, const life_pattern& pattern, int lines,
               screen_position top_left, std::string_view title) {
  headless_colony screen(lines);
  for (const cell_position& c : pattern.cells)
    screen.col.toggle_cell(static_cast<std::int16_t>(top_left.row + c.row + ROW_OFFSET),
                           static_cast<std::int16_t>(top_left.column + c.column + COL_OFFSET));
  return write_pattern(std::move(file), screen.col, screen.con.mode.is_ega,
                       title.substr(0, std::min(title.size(), SAVED_TITLE_LENGTH)));
}

zol_pattern read_zol(std::string_view bytes) {
  if (bytes.empty()) throw input_error(0, "empty file: not a ZOLT pattern file");
  const char header = bytes.front();
  if (header != 'E' && header != 'C')
    throw input_error(1, "not a ZOLT pattern file: it begins with '" +
                             printable(bytes.substr(0, 1)) + "', not with 'E' or 'C'");
  const std::size_t records_start = 1 + TITLE_WIDTH;
  if (bytes.size() < records_start)
    throw input_error(line_at(bytes, bytes.size()),
                      "the file ends inside the title, after " + std::to_string(bytes.size() - 1) +
                          " of its " + std::to_string(TITLE_WIDTH) + " characters");

  zol_pattern result;
  result.lines = header == 'E' ? 43 : 25;
  headless_colony screen(result.lines);
  // The buffer outlives the stream load_pattern closes, to tell where the reading stopped.
  std::stringbuf buffer{std::string(bytes), std::ios::in};
  std::string title;
  load_pattern(screen.con, screen.col, std::make_unique<std::istream>(&buffer), title);
  auto stop = static_cast<std::size_t>(buffer.pubseekoff(0, std::ios::cur, std::ios::in));
  stop = std::min(stop, bytes.size());
  // A sign the reader took before finding no digit belongs to what it stopped at.
  if (stop > records_start && (bytes[stop - 1] == '-' || bytes[stop - 1] == '+')) --stop;
  const std::string_view rest = bytes.substr(stop);
  const auto junk = std::find_if(rest.begin(), rest.end(), [](char c) { return !is_blank(c); });
  if (junk != rest.end()) {
    const std::size_t at = bytes.size() - rest.size() + (junk - rest.begin());
    throw input_error(line_at(bytes, at),
                      "unreadable cell record at '" + printable(bytes.substr(at, 8)) +
                          "' (a record is two numbers of two characters); ZOLT stops reading "
                          "the file there");
  }

  life_pattern& p = result.pattern;
  p.name = title.substr(std::min(title.find_first_not_of(' '), title.size()));
  int top = colony::GRID_ROWS, left = colony::GRID_COLS, bottom = -1, right = -1;
  for (int r = 0; r <= screen.col.row_limit(); ++r)
    for (int c = 0; c <= LAST_GRID_COLUMN; ++c)
      if (screen.col.at(r, c).state == CELL_ALIVE) {
        p.cells.push_back({r, c});
        top = std::min(top, r);
        bottom = std::max(bottom, r);
        left = std::min(left, c);
        right = std::max(right, c);
      }
  if (p.cells.empty()) return result;
  for (cell_position& c : p.cells)
    c = {c.row - top, c.column - left};
  p.rows = bottom - top + 1;
  p.columns = right - left + 1;
  result.top_left = {top - ROW_OFFSET, left - COL_OFFSET};
  return result;
}

}  // namespace zolt::convert
