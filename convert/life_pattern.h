// A Life pattern as the common text formats hold it, free of any screen: its box, the live
// cells in it and its name; with the readers and writers of RLE, plaintext (.cells) and
// Life 1.05 and 1.06. The ZOLT pattern file is not among them: zol_bridge.h goes through the
// program's own reader and writer for that.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pc/display_mode.h"

namespace zolt::convert {

struct cell_position {
  int row = 0, column = 0;
  auto operator<=>(const cell_position&) const = default;
};

// Where a pattern stood on ZOLT's screen, as an RLE written by zolt-convert records it in
// a comment line (see write_rle): the top-left cell of its box.
struct screen_place {
  pc::text_screen screen = pc::TALL_SCREEN;
  int row = 0, column = 0;
  bool operator==(const screen_place&) const = default;
};

// The world a rule's topology suffix names (":T30,20" a torus of 30 by 20, ":P81,45" a
// bounded plane); a side of 0 is unbounded.
struct topology {
  char kind = 'P';  // upper case: T, P, K, C or S, as Golly writes them
  int columns = 0, rows = 0;
  std::string text;  // the suffix as written, after the colon
  int line = 0;
};

// Something the reader took although it is not as the format asks.
struct input_warning {
  int line;
  std::string message;
};

struct life_pattern {
  // The box of the live cells, its top-left cell at (0, 0); a pattern without cells has
  // none (0 by 0). Dead cells around them, and the size a header gives, do not count.
  int rows = 0, columns = 0;
  std::vector<cell_position> cells;  // row-major, each cell once
  // As written after "#N", "!Name:" or Life 1.05's first "#D", less the blanks before it;
  // blanks after it are kept, as a title may end in them.
  std::string name;
  std::optional<screen_place> place;  // set by zolt-convert's own comment line only
  std::optional<topology> world;      // none: the plane without bounds
  std::vector<input_warning> warnings;
};

// A fault in the input; line is the 1-based line it was found on, 0 when no line applies.
struct input_error : std::runtime_error {
  input_error(int at_line, const std::string& message)
      : std::runtime_error(message), line(at_line) {}
  int line;
};

// "R rows by C columns", each in the singular when it is 1: how messages give a size.
std::string size_text(long long rows, long long columns);

// A pattern whose live cells take a box larger than a reader takes (1,000,000 either way),
// with its size, so that a message can set it against the room there is.
struct pattern_too_large : input_error {
  pattern_too_large(long long box_rows, long long box_columns);
  long long rows, columns;
};

// Each reader takes the whole file and throws input_error on anything it cannot take as
// the format says, rather than guessing, and on a rule other than Conway's Life, which it
// names. What Golly reads the same way is taken: a header smaller than the cells (with a
// warning), an RLE whose final '!' the file's end replaces, a blank after a run count that
// cancels it (with a warning), a Life 1.05 blank line that is no row and bare "#P" that
// goes on below the last block, a Life 1.06 line beginning with a blank or '+' skipped
// (with a warning), and LF, CR LF or CR alone as line ends. A cell stays where its counts
// or coordinates put it, however far: a box too large is refused with pattern_too_large,
// never cut or squeezed. Memory grows with the live cells, not with blank lines, comments
// or dead cells.
life_pattern read_rle(std::string_view text);
life_pattern read_cells(std::string_view text);
// Life 1.05 or 1.06, as the first line says.
life_pattern read_life(std::string_view text);

// Whether the rule, without its topology suffix, is Conway's Life in one of the notations
// in use: B3/S23 with B and S in any case and order, a slash, a hyphen or nothing between
// them; the S/B form 23/3; or the name Life or Conway's Life.
bool is_conway(std::string_view rule);

// Each writer gives a whole file ending in a line end. Control characters in the name are
// written as blanks, so that the name stays on its one line. The RLE writer records the
// pattern's place, when it has one, in a "#C" line that read_rle takes back.
std::string write_rle(const life_pattern& pattern);
std::string write_cells(const life_pattern& pattern);
std::string write_life106(const life_pattern& pattern);
// The size of the file write_cells makes, without making it: a box of dead cells may ask
// for far more than memory holds.
std::uint64_t cells_size(const life_pattern& pattern);

}  // namespace zolt::convert
