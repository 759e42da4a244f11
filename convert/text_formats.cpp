// The readers and writers of the text formats other Life programs share: RLE, plaintext
// (.cells) and Life 1.06.
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/printable.h"
#include "convert/ascii.h"
#include "convert/life_pattern.h"
#include "convert/text_lines.h"

namespace zolt::convert {
namespace {

// The largest box of live cells taken, either way: far beyond any screen, and small enough
// that a cell's place in it fits an int.
constexpr long long MAX_SIDE = 1'000'000;
// Keeps a few bytes of runs from asking for gigabytes of cells.
constexpr std::size_t MAX_CELLS = 4'000'000;
// Run counts and coordinates are read as far as Golly reads them, in an int; a position
// summed from them stays far inside 64 bits.
constexpr long long MAX_NUMBER = 2'147'483'647;
// Where a header's size stops counting: beyond any position the cells can reach.
constexpr long long SATURATED = 100'000'000'000'000'000;
// The line that names a plaintext pattern begins so.
constexpr std::string_view CELLS_NAME_TAG = "!Name: ";
// RLE lines are kept to 70 characters, as the format asks of writers.
constexpr std::size_t RLE_LINE_WIDTH = 70;

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view trim_left(std::string_view s) {
  while (!s.empty() && is_blank(s.front()))
    s.remove_prefix(1);
  return s;
}
std::string_view trim_right(std::string_view s) {
  while (!s.empty() && is_blank(s.back()))
    s.remove_suffix(1);
  return s;
}
std::string_view trim(std::string_view s) {
  return trim_left(trim_right(s));
}

// A character as a message shows it: itself in quotes when printable, else its code.
std::string quoted(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7F) return std::string("'") + c + "'";
  char code[16];
  std::snprintf(code, sizeof code, "byte 0x%02X", u);
  return code;
}

std::string quoted(std::string_view text) {
  return "'" + printable(text) + "'";
}

// Reads a whole number at the front of s, moving past it; false when none stands there.
// One past MAX_NUMBER is refused, unless saturate, which stops it at SATURATED instead.
bool take_number(std::string_view& s, long long& value, int line, bool allow_sign,
                 bool saturate = false) {
  bool negative = false;
  std::size_t i = 0;
  if (allow_sign && i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i >= s.size() || !is_digit(s[i])) return false;
  long long v = 0;
  for (; i < s.size() && is_digit(s[i]); ++i) {
    if (v < SATURATED) v = std::min(v * 10 + (s[i] - '0'), SATURATED);
    if (!saturate && v > MAX_NUMBER)
      throw input_error(line, "number too large (the limit is " + std::to_string(MAX_NUMBER) + ")");
  }
  s.remove_prefix(i);
  value = negative ? -v : v;
  return true;
}

bool take_number(std::string_view& s, int& value, int line) {
  long long v = 0;
  if (!take_number(s, v, line, false)) return false;
  value = static_cast<int>(v);
  return true;
}

bool take_symbol(std::string_view& s, std::string_view symbol) {
  s = trim_left(s);
  if (!s.starts_with(symbol)) return false;
  s.remove_prefix(symbol.size());
  s = trim_left(s);
  return true;
}

// The digits after one letter of a B/S rule, as a set of neighbour counts; false for a
// repeated letter.
bool take_counts(std::string_view& s, std::string& counts) {
  if (!counts.empty()) return false;
  std::size_t i = 0;
  while (i < s.size() && is_digit(s[i]))
    ++i;
  counts = "n" + std::string(s.substr(0, i));  // "n" marks the letter as seen
  std::sort(counts.begin() + 1, counts.end());
  counts.erase(std::unique(counts.begin() + 1, counts.end()), counts.end());
  s.remove_prefix(i);
  return true;
}

// A rule field: refused unless it is Conway's Life; a topology suffix is kept for the
// command, which knows ZOLT's world, to judge.
void read_rule(std::string_view field, int line, life_pattern& p) {
  const std::string_view text = trim(field);
  const std::size_t colon = text.find(':');
  const std::string_view rule = trim(text.substr(0, colon));
  if (!is_conway(rule))
    throw input_error(
        line, "rule " + quoted(rule) + " is not Conway's Life (B3/S23), the only rule ZOLT plays");
  if (colon == std::string_view::npos) return;
  topology t{.kind = 0,
             .columns = 0,
             .rows = 0,
             .text = std::string(trim(text.substr(colon + 1))),
             .line = line};
  std::string_view s = t.text;
  const auto number = [&](int& value) {
    if (!take_number(s, value, line)) return false;
    // A torus may be shifted (T30+7,20), a Klein bottle twisted (K40*,20).
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
      s.remove_prefix(1);
      int shift = 0;
      if (!take_number(s, shift, line)) return false;
    }
    if (!s.empty() && s.front() == '*') s.remove_prefix(1);
    return true;
  };
  bool whole = false;
  if (!s.empty()) {
    t.kind = static_cast<char>(lower(s.substr(0, 1))[0] - 'a' + 'A');
    s.remove_prefix(1);
    if (t.kind == 'S') {
      whole = number(t.columns) && s.empty();
      t.rows = t.columns;
    } else if (std::string_view("TPKC").find(t.kind) != std::string_view::npos) {
      whole = number(t.columns) && !s.empty() && s.front() == ',' && (s.remove_prefix(1), true) &&
              number(t.rows) && s.empty();
    }
  }
  if (!whole) throw input_error(line, "unknown topology " + quoted(t.text) + " after the rule");
  p.world = std::move(t);
}

// "x = W, y = H" with an optional ", rule = R"; blanks anywhere between the parts. The size
// is the author's and only checked against the cells, so that it has no limit of its own:
// a pattern too large for ZOLT is refused for its cells, or for its rule.
void read_rle_header(std::string_view line, int number, long long& rows, long long& columns,
                     life_pattern& p) {
  const auto fail = [&] {
    throw input_error(
        number, "expected the header line 'x = WIDTH, y = HEIGHT', found " + quoted(trim(line)));
  };
  std::string_view s = line;
  if (!take_symbol(s, "x") || !take_symbol(s, "=") ||
      !take_number(s, columns, number, false, true) || !take_symbol(s, ",") ||
      !take_symbol(s, "y") || !take_symbol(s, "=") || !take_number(s, rows, number, false, true))
    fail();
  s = trim(s);
  if (s.empty()) return;
  if (!take_symbol(s, ",") || !take_symbol(s, "rule") || !take_symbol(s, "=")) fail();
  read_rule(s, number, p);
}

// The comment write_rle gives a pattern's place (see screen_place), and its reading: the two
// must say the same.
std::string place_line(const screen_place& at) {
  return "#C ZOLT: " + std::to_string(at.screen.lines) + "-line screen, top-left cell at row " +
         std::to_string(at.row) + ", column " + std::to_string(at.column);
}

std::optional<screen_place> read_place(std::string_view line) {
  const std::string text(trim_right(line));
  screen_place place;
  int lines = 0;
  int end = 0;
  if (std::sscanf(text.c_str(), "#C ZOLT: %d-line screen, top-left cell at row %d, column %d%n",
                  &lines, &place.row, &place.column, &end) != 3 ||
      static_cast<std::size_t>(end) != text.size() ||
      (lines != pc::SHORT_SCREEN.lines && lines != pc::TALL_SCREEN.lines))
    return std::nullopt;
  place.screen = pc::screen_of_lines(lines);
  return place;
}

std::string one_line(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

// The live cells a reader finds, at 64-bit positions so that no run count or coordinate
// moves one, and the box that fits them. Each cell is kept relative to the first one found,
// which fits an int while the box stays within MAX_SIDE; past that the cells are let go and
// only the box is followed, for the message.
class cell_collector {
 public:
  // Live cells at (row, column) and the length - 1 cells to its right.
  void add(long long row, long long column, int line, long long length = 1) {
    const long long last = column + length - 1;
    if (!any_) {
      any_ = true;
      first_row_ = top_ = bottom_ = row;
      first_column_ = left_ = column;
      right_ = last;
    } else {
      top_ = std::min(top_, row);
      bottom_ = std::max(bottom_, row);
      left_ = std::min(left_, column);
      right_ = std::max(right_, last);
    }
    if (too_large()) {
      std::vector<cell_position>().swap(cells_);
      return;
    }
    if (cells_.size() + static_cast<std::size_t>(length) > MAX_CELLS)
      throw input_error(line, "more than " + std::to_string(MAX_CELLS) + " live cells");
    for (long long k = 0; k < length; ++k)
      cells_.push_back(
          {static_cast<int>(row - first_row_), static_cast<int>(column + k - first_column_)});
  }
  bool empty() const { return !any_; }
  long long bottom() const { return bottom_; }

  // Gives p the cells in row-major order, each once, and the box that fits them, its
  // top-left cell at (0, 0). Throws pattern_too_large for a box larger than MAX_SIDE.
  void finish(life_pattern& p) {
    p.cells.clear();
    p.rows = p.columns = 0;
    if (!any_) return;
    if (too_large()) throw pattern_too_large(bottom_ - top_ + 1, right_ - left_ + 1);
    const int down = static_cast<int>(first_row_ - top_);
    const int across = static_cast<int>(first_column_ - left_);
    for (cell_position& c : cells_)
      c = {c.row + down, c.column + across};
    std::sort(cells_.begin(), cells_.end());
    cells_.erase(std::unique(cells_.begin(), cells_.end()), cells_.end());
    p.cells = std::move(cells_);
    p.rows = static_cast<int>(bottom_ - top_ + 1);
    p.columns = static_cast<int>(right_ - left_ + 1);
  }

 private:
  bool too_large() const { return bottom_ - top_ >= MAX_SIDE || right_ - left_ >= MAX_SIDE; }

  bool any_ = false;
  long long first_row_ = 0, first_column_ = 0;
  long long top_ = 0, bottom_ = 0, left_ = 0, right_ = 0;
  std::vector<cell_position> cells_;
};

}  // namespace

std::string size_text(long long rows, long long columns) {
  const auto plural = [](long long n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
  };
  return plural(rows, "row") + " by " + plural(columns, "column");
}

pattern_too_large::pattern_too_large(long long box_rows, long long box_columns)
    : input_error(0, "the pattern is " + size_text(box_rows, box_columns) +
                         "; zolt-convert takes at most " + size_text(MAX_SIDE, MAX_SIDE)),
      rows(box_rows),
      columns(box_columns) {}

bool is_conway(std::string_view rule) {
  const std::string r = lower(trim(rule));
  if (r == "life" || r == "conway's life") return true;
  std::string_view s = r;
  std::string birth, survival;
  if (r.find_first_of("bs") != std::string::npos) {
    // B and S, each once, in either order, with an optional slash or hyphen between them.
    for (int part = 0; part < 2; ++part) {
      if (part == 1 && !s.empty() && (s.front() == '/' || s.front() == '-')) s.remove_prefix(1);
      if (s.empty()) return false;
      const char letter = s.front();
      s.remove_prefix(1);
      if (letter != 'b' && letter != 's') return false;
      if (!take_counts(s, letter == 'b' ? birth : survival)) return false;
    }
  } else {
    // Survival, then birth: 23/3.
    const std::size_t slash = s.find('/');
    if (slash == std::string_view::npos) return false;
    std::string_view born = s.substr(slash + 1);
    s = s.substr(0, slash);
    if (!take_counts(s, survival) || !take_counts(born, birth) || !born.empty()) return false;
  }
  return s.empty() && birth == "n3" && survival == "n23";
}

life_pattern read_rle(std::string_view text) {
  life_pattern p;
  line_reader lines(text);
  std::string_view line;
  // Comment lines and blank lines up to the header: the name, a rule, and the place
  // zolt-convert wrote.
  bool header_found = false;
  while (!header_found && lines.next(line)) {
    const std::string_view l = trim_left(line);
    if (l.empty()) continue;
    if (l.front() != '#') {
      header_found = true;
      break;
    }
    if (l.starts_with("#N") && p.name.empty()) p.name = trim_left(l.substr(2));
    if (l.starts_with("#r")) read_rule(l.substr(2), lines.number(), p);
    if (const auto place = read_place(l)) p.place = place;
  }
  if (!header_found)
    throw input_error(0, "no header line 'x = WIDTH, y = HEIGHT': not an RLE file");
  const int header_line = lines.number();
  long long header_rows = 0, header_columns = 0;
  read_rle_header(line, header_line, header_rows, header_columns, p);

  cell_collector cells;
  long long row = 0, column = 0, widest = 0;
  long long count = -1;  // the run count being read, -1 when none
  bool data_started = false, ended = false, count_dropped = false;
  while (!ended && lines.next(line)) {
    const int number = lines.number();
    if (!data_started && trim_left(line).starts_with("#")) continue;
    for (const char c : line) {
      if (is_digit(c)) {
        count = std::max(count, 0LL) * 10 + (c - '0');
        if (count > MAX_NUMBER)
          throw input_error(
              number, "run count too large (the limit is " + std::to_string(MAX_NUMBER) + ")");
        data_started = true;
        continue;
      }
      if (is_blank(c)) {
        // Blanks may stand anywhere in the data, but one after a run count ends it unused,
        // as Golly reads it: "3 o" is one cell. A line end does not.
        if (count >= 0 && !count_dropped) {
          p.warnings.push_back({number, "a blank after the run count " + std::to_string(count) +
                                            " cancels it, as in Golly"});
          count_dropped = true;
        }
        count = -1;
        continue;
      }
      data_started = true;
      if (count == 0) throw input_error(number, "run count 0 before " + quoted(c));
      const long long run = count < 0 ? 1 : count;
      switch (c) {
        case 'b':
        case 'o':
          if (c == 'o') {
            cells.add(row, column, number, run);
            widest = std::max(widest, column + run);
          }
          column += run;
          break;
        case '$':
          row += run;
          column = 0;
          break;
        case '!':
          if (count >= 0) throw input_error(number, "run count before '!'");
          ended = true;
          break;
        default:
          throw input_error(number, "unexpected " + quoted(c) +
                                        " in the pattern (RLE holds run counts, b, o, $ and !)");
      }
      count = -1;
      if (ended) break;
    }
  }
  // The file's end stands for a missing '!', as it does for Golly.
  if (!ended && count >= 0) throw input_error(lines.number(), "the file ends inside a run count");
  const long long used_rows = cells.empty() ? 0 : cells.bottom() + 1;
  if (used_rows > header_rows || widest > header_columns)
    p.warnings.push_back(
        {header_line, "the cells take " + std::to_string(widest) + " x " +
                          std::to_string(used_rows) + ", more than the header's x = " +
                          std::to_string(header_columns) + ", y = " + std::to_string(header_rows)});
  cells.finish(p);
  return p;
}

life_pattern read_cells(std::string_view text) {
  life_pattern p;
  cell_collector cells;
  line_reader lines(text);
  std::string_view line;
  long long row = 0;
  while (lines.next(line)) {
    if (line.starts_with("!")) {
      if (line.starts_with("!Name:") && p.name.empty()) p.name = trim_left(line.substr(6));
      continue;
    }
    const std::string_view row_text = trim_right(line);
    for (std::size_t c = 0; c < row_text.size(); ++c) {
      if (row_text[c] == 'O' || row_text[c] == '*') {
        cells.add(row, static_cast<long long>(c), lines.number());
      } else if (row_text[c] != '.' && row_text[c] != ' ') {
        // A blank is a dead cell too, as other Life programs read it.
        throw input_error(lines.number(),
                          "unexpected " + quoted(row_text[c]) +
                              " in a row (rows hold '.' for a dead cell, 'O' or '*' for a live "
                              "one)");
      }
    }
    ++row;
  }
  cells.finish(p);
  return p;
}

namespace {

// The lines after "#Life 1.05".
void read_life105(line_reader& lines, life_pattern& p, cell_collector& cells) {
  bool described = false;
  long long top = 0, left = 0, row = 0;  // the block's top-left cell and the row within it
  std::string_view text;
  while (lines.next(text)) {
    const int number = lines.number();
    const std::string_view line = trim_right(text);
    if (line.starts_with("#")) {
      if (line.starts_with("#D")) {
        if (!described) p.name = trim_left(line.substr(2));
        described = true;
      } else if (line.starts_with("#R")) {
        read_rule(line.substr(2), number, p);
      } else if (line.starts_with("#P")) {
        // "#P X Y", the block's top-left cell. A bare "#P" moves nothing, as in Golly: the
        // next block goes on below the last, at its left (at 0 0 before any block).
        std::string_view s = trim_left(line.substr(2));
        if (!s.empty()) {
          bool whole = take_number(s, left, number, true);
          s = trim_left(s);
          whole = whole && take_number(s, top, number, true) && trim(s).empty();
          if (!whole)
            throw input_error(number,
                              "expected a block's place as '#P X Y', found " + quoted(line));
          row = 0;
        }
      }
      continue;  // #N (Conway's rules) and other lines change nothing
    }
    // A blank line is no row, for Golly: the rows on either side of it touch.
    if (trim_left(line).empty()) continue;
    for (std::size_t c = 0; c < line.size(); ++c) {
      if (line[c] == '*') {
        cells.add(top + row, left + static_cast<long long>(c), number);
      } else if (line[c] != '.') {
        throw input_error(number, "unexpected " + quoted(line[c]) +
                                      " in a row (rows hold '.' for a dead cell, '*' for a live "
                                      "one)");
      }
    }
    ++row;
  }
}

// The lines after "#Life 1.06".
void read_life106(line_reader& lines, life_pattern& p, cell_collector& cells) {
  std::string_view line;
  bool skip_told = false;
  while (lines.next(line)) {
    const int number = lines.number();
    std::string_view s = trim(line);
    // A rule counts here as in Life 1.05: Golly plays the cells by it.
    if (line.starts_with("#R")) read_rule(line.substr(2), number, p);
    if (s.empty() || s.front() == '#') continue;
    // Golly takes a cell only from a line that begins with a digit or '-', and skips any
    // other; taking " 3 0" or "+3 0" would make a pattern Golly does not show.
    if (is_blank(line.front()) || line.front() == '+') {
      if (!skip_told)
        p.warnings.push_back(
            {number, "a line that begins with a blank or '+' is skipped, as in Golly"});
      skip_told = true;
      continue;
    }
    long long x = 0, y = 0;
    bool whole = take_number(s, x, number, true) && !s.empty() && is_blank(s.front());
    if (whole) {
      s = trim_left(s);
      whole = take_number(s, y, number, true) && trim(s).empty();
    }
    if (!whole)
      throw input_error(
          number, "expected a cell as 'X Y' (two whole numbers), found " + quoted(trim(line)));
    cells.add(y, x, number);
  }
}

}  // namespace

life_pattern read_life(std::string_view text) {
  line_reader lines(text);
  std::string_view line;
  const std::string_view first = lines.next(line) ? trim(line) : std::string_view();
  life_pattern p;
  cell_collector cells;
  if (first == "#Life 1.05") {
    read_life105(lines, p, cells);
  } else if (first == "#Life 1.06") {
    read_life106(lines, p, cells);
  } else if (first.starts_with("#Life")) {
    throw input_error(1,
                      quoted(first) + " is neither Life 1.05 nor Life 1.06, the Life formats read");
  } else {
    throw input_error(1,
                      "not a Life file: it must begin with the line '#Life 1.05' or '#Life 1.06'");
  }
  cells.finish(p);
  return p;
}

std::string write_rle(const life_pattern& pattern) {
  std::string out;
  if (!pattern.name.empty()) out += "#N " + one_line(pattern.name) + "\n";
  if (pattern.place) out += place_line(*pattern.place) + "\n";
  out += "x = " + std::to_string(pattern.columns) + ", y = " + std::to_string(pattern.rows) +
         ", rule = B3/S23\n";
  std::string line;
  const auto item = [&](int run, char tag) {
    std::string text = run > 1 ? std::to_string(run) : "";
    text += tag;
    if (line.size() + text.size() > RLE_LINE_WIDTH) {
      out += line + "\n";
      line.clear();
    }
    line += text;
  };
  int row = 0, column = 0;
  const std::vector<cell_position>& cells = pattern.cells;
  for (std::size_t i = 0; i < cells.size();) {
    if (cells[i].row > row) {
      item(cells[i].row - row, '$');
      row = cells[i].row;
      column = 0;
    }
    if (cells[i].column > column) item(cells[i].column - column, 'b');
    std::size_t j = i + 1;
    while (j < cells.size() && cells[j].row == row && cells[j].column == cells[j - 1].column + 1)
      ++j;
    item(static_cast<int>(j - i), 'o');
    column = cells[j - 1].column + 1;
    i = j;
  }
  item(1, '!');
  return out + line + "\n";
}

std::string write_cells(const life_pattern& pattern) {
  std::string out;
  if (!pattern.name.empty()) out += std::string(CELLS_NAME_TAG) + one_line(pattern.name) + "\n";
  auto cell = pattern.cells.begin();
  for (int r = 0; r < pattern.rows; ++r) {
    std::string row(static_cast<std::size_t>(pattern.columns), '.');
    for (; cell != pattern.cells.end() && cell->row == r; ++cell)
      row[static_cast<std::size_t>(cell->column)] = 'O';
    out += row + "\n";
  }
  return out;
}

std::uint64_t cells_size(const life_pattern& pattern) {
  // one_line keeps the name's length.
  const std::uint64_t name_line =
      pattern.name.empty() ? 0 : CELLS_NAME_TAG.size() + pattern.name.size() + 1;
  return name_line + (static_cast<std::uint64_t>(pattern.columns) + 1) *
                         static_cast<std::uint64_t>(pattern.rows);
}

std::string write_life106(const life_pattern& pattern) {
  std::string out = "#Life 1.06\n";
  for (const cell_position& c : pattern.cells)
    out += std::to_string(c.column) + " " + std::to_string(c.row) + "\n";
  return out;
}

}  // namespace zolt::convert
