// The ZOLT side of a conversion, done by the program's own pattern reader and writer
// (patterns/pattern_format.h) so that there is one reader and one writer of the format; no
// screen is involved.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/geometry.h"
#include "convert/life_pattern.h"
#include "patterns/file_system.h"
#include "patterns/pattern_format.h"
#include "pc/display_mode.h"

namespace zolt::convert {

// The columns of the screen: grid columns 1 to LAST_GRID_COLUMN.
inline constexpr int SCREEN_COLUMNS = screen_col(LAST_GRID_COLUMN) + 1;

// The screen rows a pattern can use on a screen: 1 to visible_rows(screen), row 0 being the
// status line.
constexpr int visible_rows(const pc::text_screen& screen) {
  return last_colony_line(screen.row_limit);
}

struct screen_position {
  int row = 0, column = 0;
  bool operator==(const screen_position&) const = default;
};

// The world a generation evolves on that screen, hidden margins included, dead beyond it:
// LAST_GRID_COLUMN + 1 columns by row_limit + 1 rows.
int world_columns();
int world_rows(const pc::text_screen& screen);

// Whether a pattern's top-left cell may stand at `at` on that screen: a cell of ZOLT's world,
// the hidden rows above the screen (rows -2 to 0, row 0 under the status line) and the
// hidden column left of it (column -1) included, as a pattern file can hold them.
bool in_world(screen_position at, const pc::text_screen& screen);

// Refuses a pattern made for another topology than ZOLT's bounded world, naming both; a
// bounded plane no larger than ZOLT's world is taken, with a warning, since the pattern
// then fits and only meets ZOLT's edges later than its own.
void check_world(life_pattern& pattern, const pc::text_screen& screen);

// A title as a pattern file holds it: printable ASCII only (a control character becomes a
// blank, any other character a '?'), cut to SAVED_TITLE_LENGTH.
std::string saved_title(std::string_view name);

// "the pattern is R rows by C columns; the 43-line screen has room for ...": why a box of
// that size cannot be centred in the visible area.
std::string no_room(long long rows, long long columns, const pc::text_screen& screen);

// Where the pattern's box goes: its top-left cell at `at`, or the box centred in the visible
// area when at is empty. Throws input_error (no line) when the box does not fit there.
// REQUIRES: at, if given, is in_world.
screen_position place_pattern(const life_pattern& pattern, const pc::text_screen& screen,
                              std::optional<screen_position> at);

// Writes the pattern as ZOLT saves it on that screen, its box's top-left cell at top_left,
// with the title made a saved_title. Takes the file over, as write_pattern does; true
// when it was written and committed. REQUIRES: the box fits there (see place_pattern).
bool write_zol(std::unique_ptr<file_replacement> file, const life_pattern& pattern,
               const pc::text_screen& screen, screen_position top_left, std::string_view title);

struct zol_pattern {
  life_pattern pattern;  // in the box of its live cells; named by the title; its place set
  pc::text_screen screen = pc::TALL_SCREEN;  // the screen the file was saved on
  screen_position top_left;
};

// A pattern file as the program loads it on the screen its header names ('E' 43 lines, 'C'
// 25): every live cell of the colony, the hidden margin included. The name is the title
// without its leading blanks. Throws input_error for what is no pattern file: no header or
// another header, a title cut short, or something other than cell records after the title,
// which the program would stop at without a word.
zol_pattern read_zol(std::string_view bytes);

}  // namespace zolt::convert
