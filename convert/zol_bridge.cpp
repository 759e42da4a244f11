// Conversions to and from ZOLT pattern files through the program's own pattern reader and
// writer; see zol_bridge.h.
#include "convert/zol_bridge.h"

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "base/geometry.h"
#include "base/printable.h"
#include "convert/text_lines.h"
#include "patterns/pattern_format.h"
#include "pc/display_mode.h"

namespace zolt::convert {
namespace {

// A topology gives 0 for a side without limit, so messages spell that out instead of showing a
// number.
std::string side(int n) {
  return n == 0 ? std::string("unbounded") : std::to_string(n);
}

// "43 lines": how messages name a screen.
std::string lines_of(const pc::text_screen& screen) {
  return std::to_string(screen.lines) + " lines";
}

}  // namespace

// LAST_GRID_COLUMN is an index counted from 0, so the width is one more.
int world_columns() {
  return LAST_GRID_COLUMN + 1;
}

// row_limit is likewise the last row's index. It comes from the screen, so the world's height
// depends on the screen while its width does not.
int world_rows(const pc::text_screen& screen) {
  return screen.row_limit + 1;
}

// Takes a screen position, not a grid one: the grid's first cell is mapped through screen_line and
// screen_col before comparing. Both ends of each range are inside.
bool in_world(screen_position at, const pc::text_screen& screen) {
  return at.row >= screen_line(0) && at.row <= visible_rows(screen) && at.column >= screen_col(0) &&
         at.column <= screen_col(LAST_GRID_COLUMN);
}

// Judges the topology that read_rule stored. A pattern without one passes untouched; a bounded
// plane no larger than this screen's world passes, with a warning if its size differs; any other
// kind or size throws, naming the line the rule stood on.
void check_world(life_pattern& pattern, const pc::text_screen& screen) {
  if (!pattern.world) return;
  const topology& t = *pattern.world;
  const std::string ours = "ZOLT's world is " + std::to_string(world_columns()) + " x " +
                           std::to_string(world_rows(pc::TALL_SCREEN)) + " (" +
                           lines_of(pc::TALL_SCREEN) + ") or " + std::to_string(world_columns()) +
                           " x " + std::to_string(world_rows(pc::SHORT_SCREEN)) + " (" +
                           lines_of(pc::SHORT_SCREEN) + "), bounded";
  const std::string size = side(t.columns) + " x " + side(t.rows);
  const char* kind = t.kind == 'T'   ? "a torus"
                     : t.kind == 'K' ? "a Klein bottle"
                     : t.kind == 'C' ? "a cross-surface"
                     : t.kind == 'S' ? "a sphere"
                                     : "a bounded plane";
  // The tests for more than 0 matter: an unbounded side is stored as 0 and would otherwise pass as
  // smaller than the world.
  const bool fits = t.kind == 'P' && t.columns > 0 && t.rows > 0 && t.columns <= world_columns() &&
                    t.rows <= world_rows(screen);
  if (!fits)
    throw input_error(t.line,
                      ours + "; this pattern is for " + kind + " of " + size + " (" + t.text + ")");
  // Only a plane that fits gets here, so a difference means a smaller one. Its edges lie elsewhere
  // than ZOLT's, and cells that reach them may live on differently.
  if (t.columns != world_columns() || t.rows != world_rows(screen))
    pattern.warnings.push_back({t.line, "the pattern is for a bounded plane of " + size +
                                            "; ZOLT's is " + std::to_string(world_columns()) +
                                            " x " + std::to_string(world_rows(screen))});
}

// The limit counts characters written, not bytes read: a two-byte letter such as 0xC3 0xA9 gives
// one '?' and uses one place. Control characters and 0x7F become blanks.
std::string saved_title(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size() && out.size() < SAVED_TITLE_LENGTH; ++i) {
    const auto u = static_cast<unsigned char>(name[i]);
    if (u >= 0x20 && u < 0x7F) {
      out += name[i];
    } else if (u < 0x80) {
      out += ' ';
    } else {
      // One character of UTF-8, its lead byte and continuation bytes, stands as one '?'.
      out += '?';
      while (i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80)
        ++i;
    }
  }
  return out;
}

std::string no_room(long long rows, long long columns, const pc::text_screen& screen) {
  return "the pattern is " + size_text(rows, columns) + "; the " + std::to_string(screen.lines) +
         "-line screen has room for " + size_text(visible_rows(screen), SCREEN_COLUMNS);
}

// Returns the screen position of the box's top-left cell, or throws when the box does not fit.
// Without a place the box is centred on the visible rows, an odd row or column left over going
// below or to the right. With one, only the room below and to the right is measured; the place
// itself is in_world's to judge.
screen_position place_pattern(const life_pattern& pattern, const pc::text_screen& screen,
                              std::optional<screen_position> at) {
  const int rows = visible_rows(screen);
  if (!at) {
    if (pattern.rows > rows || pattern.columns > SCREEN_COLUMNS)
      throw input_error(0, no_room(pattern.rows, pattern.columns, screen));
    // Screen rows count from 1 and columns from 0, hence the 1 for rows only. For 3 rows on 40
    // visible ones, 1 + 37 / 2 = 19: 18 rows stay free above and 19 below.
    return {1 + (rows - pattern.rows) / 2, (SCREEN_COLUMNS - pattern.columns) / 2};
  }
  // From a place in the hidden margins the room counts the hidden rows or column too.
  const int rows_left = rows - at->row + 1;
  const int columns_left = SCREEN_COLUMNS - at->column;
  if (pattern.rows > rows_left || pattern.columns > columns_left)
    throw input_error(0, "the pattern is " + size_text(pattern.rows, pattern.columns) +
                             "; from row " + std::to_string(at->row) + ", column " +
                             std::to_string(at->column) + " the " + std::to_string(screen.lines) +
                             "-line screen has room for " + size_text(rows_left, columns_left));
  return *at;
}

// Takes over the file and hands it on to the writer. The cells are relative to their box, so
// top_left is added to each; nothing here checks that they fit, which is place_pattern's part.
bool write_zol(std::unique_ptr<file_replacement> file, const life_pattern& pattern,
               const pc::text_screen& screen, screen_position top_left, std::string_view title) {
  pattern_writer out(screen, saved_title(title));
  // The cells are in row-major order, as a save from the grid writes them.
  for (const cell_position& c : pattern.cells)
    out.add({top_left.row + c.row, top_left.column + c.column});
  return out.write_to(std::move(file));
}

// Reads in file order: header, title, then records, each stage throwing input_error before the
// next is trusted. The cells come back relative to their box, with top_left holding where it stood
// on the screen.
zol_pattern read_zol(std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  pattern_reader reader(in);
  if (!reader.header()) throw input_error(0, "empty file: not a ZOLT pattern file");
  const char header = *reader.header();
  const std::optional<pc::text_screen> saved_on = pc::screen_of_header(header);
  if (!saved_on)
    throw input_error(1, "not a ZOLT pattern file: it begins with '" +
                             printable(bytes.substr(0, 1)) + "', not with 'E' or 'C'");
  if (!reader.title_whole())
    throw input_error(line_number_at(bytes, bytes.size()),
                      "the file ends inside the title, after " +
                          std::to_string(reader.title().size()) + " of its " +
                          std::to_string(TITLE_WIDTH) + " characters");

  zol_pattern result;
  result.screen = *saved_on;
  // The grid cells the records leave alive, as the program's load toggles them: a record
  // outside the grid, or on its dead border, changes nothing (see colony::toggle_cell).
  const int row_limit = result.screen.row_limit;
  // Holds grid positions, not screen ones. A repeated record flips its cell again: two leave it
  // dead, three alive.
  std::set<std::pair<int, int>> alive;
  while (const std::optional<pattern_record> r = reader.next()) {
    const int row = grid_row(r->row);
    const int column = grid_col(r->column);
    if (!can_toggle(row, column, row_limit)) continue;
    if (!alive.insert({row, column}).second) alive.erase({row, column});
  }
  // next() gives nothing both at the end of the file and at a record it cannot read; the offset
  // where it stopped tells the two apart.
  const std::size_t stop = reader.stopped_at();
  if (stop < bytes.size())
    throw input_error(line_number_at(bytes, stop),
                      "unreadable cell record at '" + printable(bytes.substr(stop, 8)) +
                          "' (a record is two numbers of two characters); ZOLT stops reading "
                          "the file there");

  life_pattern& p = result.pattern;
  const std::string& title = reader.title();
  // For a title of blanks alone find_first_not_of gives npos, which substr would throw on; the min
  // turns it into the size, and the name is empty.
  p.name = title.substr(std::min(title.find_first_not_of(' '), title.size()));
  // No live cell means no box and no place. The lines below need at least one, since begin() and
  // rbegin() are dereferenced.
  if (alive.empty()) return result;
  // Row-major, as the set orders them.
  const int top = alive.begin()->first;
  const int bottom = alive.rbegin()->first;
  // The set is ordered by row first, so its ends give top and bottom but not the columns. These
  // start at opposite extremes so that the first cell sets both.
  int left = LAST_GRID_COLUMN, right = 0;
  for (const auto& [row, column] : alive) {
    left = std::min(left, column);
    right = std::max(right, column);
  }
  // Keeps the set's row-major order, which write_rle and write_cells rely on in their single pass
  // over the cells.
  for (const auto& [row, column] : alive)
    p.cells.push_back({row - top, column - left});
  p.rows = bottom - top + 1;
  p.columns = right - left + 1;
  result.top_left = {screen_line(top), screen_col(left)};
  // With a place set, write_rle adds the comment line that read_rle turns back into a place, so
  // the position survives a trip through RLE.
  p.place = screen_place{result.screen, result.top_left.row, result.top_left.column};
  return result;
}

}  // namespace zolt::convert
