// A Life pattern as the common text formats hold it, free of any screen: its box, the live
// cells in it and its name; with the readers and writers of RLE, plaintext (.cells) and
// Life 1.06. The ZOLT pattern file is not among them: zol_bridge.h goes through the
// program's own reader and writer for that.
#pragma once

#include <compare>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zolt::convert {

struct cell_position {
  int row = 0, column = 0;
  auto operator<=>(const cell_position&) const = default;
};

struct life_pattern {
  // The box the pattern's author drew (RLE's x and y, the rows of a .cells file), which
  // may be larger than the live cells need; every cell lies inside it.
  int rows = 0, columns = 0;
  std::vector<cell_position> cells;  // row-major, each cell once
  // As written after "#N" or "!Name:", less the blanks before it; blanks after it are
  // kept, as a title may end in them.
  std::string name;
};

// A fault in the input; line is the 1-based line it was found on, 0 when no line applies.
struct input_error : std::runtime_error {
  input_error(int at_line, const std::string& message)
      : std::runtime_error(message), line(at_line) {}
  int line;
};

// Each reader takes the whole file and throws input_error on anything it cannot take as
// the format says, rather than guessing.
life_pattern read_rle(std::string_view text);
life_pattern read_cells(std::string_view text);
life_pattern read_life106(std::string_view text);

// Each writer gives a whole file ending in a line end. Control characters in the name are
// written as blanks, so that the name stays on its one line.
std::string write_rle(const life_pattern& pattern);
std::string write_cells(const life_pattern& pattern);
std::string write_life106(const life_pattern& pattern);

}  // namespace zolt::convert
