// The readers and writers of the text formats other Life programs share: RLE, plaintext
// (.cells) and Life 1.06.
#include <algorithm>
#include <cstdio>
#include <string>

#include "console/printable.h"
#include "convert/ascii.h"
#include "convert/life_pattern.h"

namespace zolt::convert {
namespace {

// Far beyond any screen, and small enough that sums of positions never overflow.
constexpr int MAX_SIDE = 1'000'000;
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

// The lines of a file without their line ends (LF or CR LF); a last line without a line
// end counts, an empty file has none.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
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
bool take_number(std::string_view& s, int& value, int line, bool allow_sign) {
  bool negative = false;
  std::size_t i = 0;
  if (allow_sign && i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i >= s.size() || !is_digit(s[i])) return false;
  long long v = 0;
  for (; i < s.size() && is_digit(s[i]); ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > MAX_SIDE) throw input_error(line, "number too large (the limit is 1000000)");
  }
  s.remove_prefix(i);
  value = static_cast<int>(negative ? -v : v);
  return true;
}

bool take_symbol(std::string_view& s, std::string_view symbol) {
  s = trim_left(s);
  if (!s.starts_with(symbol)) return false;
  s.remove_prefix(symbol.size());
  s = trim_left(s);
  return true;
}

// Conway's Life, in the two notations RLE files use for it.
bool is_conway(std::string_view rule) {
  const std::string r = lower(rule);
  return r == "b3/s23" || r == "23/3";
}

// "x = W, y = H" with an optional ", rule = R"; blanks anywhere between the parts.
void read_rle_header(std::string_view line, int number, life_pattern& p) {
  const auto fail = [&] {
    throw input_error(
        number, "expected the header line 'x = WIDTH, y = HEIGHT', found " + quoted(trim(line)));
  };
  std::string_view s = line;
  if (!take_symbol(s, "x") || !take_symbol(s, "=") || !take_number(s, p.columns, number, false) ||
      !take_symbol(s, ",") || !take_symbol(s, "y") || !take_symbol(s, "=") ||
      !take_number(s, p.rows, number, false))
    fail();
  s = trim(s);
  if (s.empty()) return;
  if (!take_symbol(s, ",") || !take_symbol(s, "rule") || !take_symbol(s, "=")) fail();
  if (!is_conway(s))
    throw input_error(
        number, "rule " + quoted(s) + " is not Conway's Life (B3/S23), the only rule ZOLT plays");
}

std::string one_line(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

// Sorts the cells into row-major order, drops repeats and sets the box to fit them, its
// top-left cell at (0, 0).
void fit_box(life_pattern& p) {
  std::sort(p.cells.begin(), p.cells.end());
  p.cells.erase(std::unique(p.cells.begin(), p.cells.end()), p.cells.end());
  if (p.cells.empty()) {
    p.rows = p.columns = 0;
    return;
  }
  int top = p.cells.front().row, bottom = p.cells.back().row;
  int left = p.cells.front().column, right = left;
  for (const cell_position& c : p.cells) {
    left = std::min(left, c.column);
    right = std::max(right, c.column);
  }
  for (cell_position& c : p.cells)
    c = {c.row - top, c.column - left};
  p.rows = bottom - top + 1;
  p.columns = right - left + 1;
}

}  // namespace

life_pattern read_rle(std::string_view text) {
  life_pattern p;
  const std::vector<std::string_view> lines = split_lines(text);
  std::size_t i = 0;
  // Comment lines and blank lines up to the header; only the name is kept.
  for (; i < lines.size(); ++i) {
    const std::string_view line = trim_left(lines[i]);
    if (line.empty()) continue;
    if (line.front() != '#') break;
    if (line.starts_with("#N") && p.name.empty()) p.name = trim_left(line.substr(2));
  }
  if (i == lines.size())
    throw input_error(0, "no header line 'x = WIDTH, y = HEIGHT': not an RLE file");
  read_rle_header(lines[i], static_cast<int>(i + 1), p);

  int row = 0, column = 0;
  int count = -1;  // the run count being read, -1 when none
  bool data_started = false;
  for (++i; i < lines.size(); ++i) {
    const int number = static_cast<int>(i + 1);
    const std::string_view line = lines[i];
    if (!data_started && trim_left(line).starts_with("#")) continue;
    for (const char c : line) {
      if (is_digit(c)) {
        count = std::max(count, 0) * 10 + (c - '0');
        if (count > MAX_SIDE) throw input_error(number, "run count too large");
        data_started = true;
        continue;
      }
      if (is_blank(c)) continue;  // blanks may stand anywhere in the data
      data_started = true;
      if (count == 0) throw input_error(number, "run count 0 before " + quoted(c));
      const int run = count < 0 ? 1 : count;
      switch (c) {
        case 'b':
        case 'o':
          if (column + run > p.columns)
            throw input_error(number,
                              "row " + std::to_string(row + 1) +
                                  " is wider than the header's x = " + std::to_string(p.columns));
          if (c == 'o') {
            if (row >= p.rows)
              throw input_error(number,
                                "more rows than the header's y = " + std::to_string(p.rows));
            for (int k = 0; k < run; ++k)
              p.cells.push_back({row, column + k});
          }
          column += run;
          break;
        case '$':
          row = std::min(row + run, MAX_SIDE);
          column = 0;
          break;
        case '!':
          if (count >= 0) throw input_error(number, "run count before '!'");
          return p;
        default:
          throw input_error(number, "unexpected " + quoted(c) +
                                        " in the pattern (RLE holds run counts, b, o, $ and !)");
      }
      count = -1;
    }
  }
  throw input_error(static_cast<int>(lines.size()), "the pattern does not end with '!'");
}

life_pattern read_cells(std::string_view text) {
  life_pattern p;
  const std::vector<std::string_view> lines = split_lines(text);
  struct pattern_row {
    std::string_view cells;
    int line;
  };
  std::vector<pattern_row> rows;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.starts_with("!")) {
      if (line.starts_with("!Name:") && p.name.empty()) p.name = trim_left(line.substr(6));
      continue;
    }
    rows.push_back({trim_right(line), static_cast<int>(i + 1)});
  }
  // Empty lines before the first row and after the last are not part of the pattern.
  while (!rows.empty() && rows.back().cells.empty())
    rows.pop_back();
  const auto first =
      std::find_if(rows.begin(), rows.end(), [](const pattern_row& r) { return !r.cells.empty(); });
  rows.erase(rows.begin(), first);

  p.rows = static_cast<int>(rows.size());
  for (int r = 0; r < p.rows; ++r) {
    const std::string_view cells = rows[static_cast<std::size_t>(r)].cells;
    if (cells.size() > static_cast<std::size_t>(MAX_SIDE))
      throw input_error(rows[static_cast<std::size_t>(r)].line, "row too long");
    p.columns = std::max(p.columns, static_cast<int>(cells.size()));
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (cells[c] == 'O' || cells[c] == '*') {
        p.cells.push_back({r, static_cast<int>(c)});
      } else if (cells[c] != '.') {
        throw input_error(rows[static_cast<std::size_t>(r)].line,
                          "unexpected " + quoted(cells[c]) +
                              " in a row (rows hold '.' for a dead cell, 'O' or '*' for a live "
                              "one)");
      }
    }
  }
  return p;
}

life_pattern read_life106(std::string_view text) {
  life_pattern p;
  const std::vector<std::string_view> lines = split_lines(text);
  const std::string_view first = lines.empty() ? std::string_view() : trim_right(lines[0]);
  if (first.starts_with("#Life") && first != "#Life 1.06")
    throw input_error(1, quoted(first) + " is not Life 1.06, the only Life format read");
  if (first != "#Life 1.06")
    throw input_error(1, "not a Life 1.06 file: it must begin with the line '#Life 1.06'");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const int number = static_cast<int>(i + 1);
    std::string_view s = trim(lines[i]);
    if (s.empty() || s.front() == '#') continue;
    int x = 0, y = 0;
    bool whole = take_number(s, x, number, true) && !s.empty() && is_blank(s.front());
    if (whole) {
      s = trim_left(s);
      whole = take_number(s, y, number, true) && trim(s).empty();
    }
    if (!whole)
      throw input_error(
          number, "expected a cell as 'X Y' (two whole numbers), found " + quoted(trim(lines[i])));
    p.cells.push_back({y, x});
  }
  fit_box(p);
  return p;
}

std::string write_rle(const life_pattern& pattern) {
  std::string out;
  if (!pattern.name.empty()) out += "#N " + one_line(pattern.name) + "\n";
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
  if (!pattern.name.empty()) out += "!Name: " + one_line(pattern.name) + "\n";
  auto cell = pattern.cells.begin();
  for (int r = 0; r < pattern.rows; ++r) {
    std::string row(static_cast<std::size_t>(pattern.columns), '.');
    for (; cell != pattern.cells.end() && cell->row == r; ++cell)
      row[static_cast<std::size_t>(cell->column)] = 'O';
    out += row + "\n";
  }
  return out;
}

std::string write_life106(const life_pattern& pattern) {
  std::string out = "#Life 1.06\n";
  for (const cell_position& c : pattern.cells)
    out += std::to_string(c.column) + " " + std::to_string(c.row) + "\n";
  return out;
}

}  // namespace zolt::convert
