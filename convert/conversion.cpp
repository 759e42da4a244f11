// The conversion itself: the INPUT's format, its reader, the checks of the screen and the
// OUTPUT's writer, from bytes to bytes.
#include "convert/conversion.h"

#include <cstdint>
#include <memory>

#include "base/printable.h"
#include "convert/ascii.h"
#include "convert/gzip.h"
#include "convert/life_pattern.h"
#include "pc/display_mode.h"

namespace zolt::convert {
namespace {

constexpr std::string_view PROGRAM = "zolt-convert";
constexpr std::string_view STDIN_NAME = "<stdin>";
// The largest plaintext OUTPUT, its rows' line ends included.
constexpr std::uint64_t CELLS_OUTPUT_LIMIT = 64 << 20;

// A compressed file's ending before ".gz" names its format.
std::string_view without_gz(std::string_view file) {
  if (file.size() > 3 && lower(file.substr(file.size() - 3)) == ".gz") file.remove_suffix(3);
  return file;
}

// A file's ending, lower case, after the last dot of its base name (and before ".gz"); empty
// when it has none.
std::string ending_of(std::string_view file) {
  file = without_gz(file);
  const std::size_t dot = file.rfind('.');
  const std::size_t slash = file.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  return lower(file.substr(dot + 1));
}

// Why an INPUT whose ending names no format read is refused: the formats that are, and for
// the two other formats of Golly's collection, that they are not among them.
std::string unknown_format(std::string_view file) {
  const std::string ending = ending_of(file);
  const std::string reads =
      "zolt-convert reads RLE (.rle), plaintext (.cells), Life 1.05 and 1.06 (.lif, .life) and "
      "ZOLT pattern files (.zol), gzip-compressed or not; --from names the format of a file "
      "with another ending";
  if (ending == "mc") return "Golly's macrocell format (.mc) is not read; " + reads;
  if (ending == "mcl") return "MCell's format (.mcl) is not read; " + reads;
  return "cannot tell its format from its ending; " + reads;
}

// The name a pattern goes by when its file names none: the file's name without its
// directory and endings.
std::string base_name(std::string_view file) {
  file = without_gz(file);
  if (const std::size_t slash = file.rfind('/'); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);
  return std::string(file.substr(0, file.rfind('.')));
}

// Where a .zol OUTPUT's bytes are made: the result's own string.
class held_bytes : public file_replacement {
 public:
  explicit held_bytes(std::string& bytes) : bytes_(bytes) {}
  bool write(std::string_view bytes) override {
    bytes_ += bytes;
    return true;
  }
  bool commit() override { return true; }
  bool found_name_taken() const override { return false; }

 private:
  std::string& bytes_;
};

// The pattern r's INPUT holds, on the screen it will have, and where it stands there for a
// .zol OUTPUT. Throws input_error for an input that cannot be converted.
struct placed_pattern {
  life_pattern pattern;
  pc::text_screen screen = pc::TALL_SCREEN;
  screen_position top_left;
};

placed_pattern read_pattern(const request& r) {
  placed_pattern p;
  p.screen = r.screen.value_or(DEFAULT_SCREEN);
  if (r.input.size() > INPUT_LIMIT) throw input_error(0, "too large for a pattern (over 16 MiB)");
  std::string unpacked;
  std::string_view bytes = r.input;
  if (is_gzip(bytes)) {
    unpacked = gunzip(bytes, INPUT_LIMIT);
    bytes = unpacked;
  }
  const std::optional<format> from = r.from ? r.from : format_of_file(r.file);
  if (!from) throw input_error(0, unknown_format(r.file));
  life_pattern& pattern = p.pattern;
  try {
    switch (*from) {
      case format::rle:
        pattern = read_rle(bytes);
        break;
      case format::cells:
        pattern = read_cells(bytes);
        break;
      case format::life:
        pattern = read_life(bytes);
        break;
      case format::zol:
        pattern = read_zol(bytes).pattern;
        break;
    }
  } catch (const pattern_too_large& e) {
    if (r.to != format::zol) throw;
    throw input_error(0, no_room(e.rows, e.columns, p.screen));
  }
  // An empty pattern is told apart from one misread: nothing else would show it.
  if (pattern.cells.empty())
    pattern.warnings.push_back(
        {0, bytes.empty() ? "the file is empty: no live cells" : "the pattern has no live cells"});
  // An RLE that zolt-convert made says where the pattern stood.
  const bool placed = from != format::zol && pattern.place;
  const screen_place place = placed ? *pattern.place : screen_place{};
  if (placed && !r.screen && !r.at) p.screen = place.screen;
  check_world(pattern, p.screen);
  if (r.title) {
    pattern.name = *r.title;
  } else if (pattern.name.empty() && r.file != "-") {
    pattern.name = base_name(r.name.empty() ? r.file : r.name);
  }
  // A plaintext file spells out every cell of the box, dead ones too: a few far apart cells
  // would make a file of terabytes. Its name line counts too.
  if (r.to == format::cells && cells_size(pattern) > CELLS_OUTPUT_LIMIT) {
    life_pattern box;
    box.rows = pattern.rows;
    box.columns = pattern.columns;
    const bool box_fits = cells_size(box) <= CELLS_OUTPUT_LIMIT;
    throw input_error(
        0, "the pattern is " + size_text(pattern.rows, pattern.columns) +
               (box_fits ? " and its name " + std::to_string(pattern.name.size()) +
                               " bytes long: too large for a plaintext file (at most 64 MiB); "
                               "a shorter --title, RLE or Life 1.06 holds it"
                         : ": too large for a plaintext file (at most 64 MiB); RLE or Life "
                           "1.06 holds it"));
  }
  if (r.to == format::zol) {
    std::optional<screen_position> at = r.at;
    if (!at && placed && place.screen == p.screen) {
      // The recorded place may lie in the hidden margins, where a pattern file keeps it.
      const screen_position there{place.row, place.column};
      if (!in_world(there, p.screen)) {
        pattern.warnings.push_back({0, "the place it records is off the screen; centred"});
      } else {
        try {
          at = place_pattern(pattern, p.screen, there);
        } catch (const input_error&) {
          pattern.warnings.push_back({0, "it does not fit where it records; centred"});
        }
      }
    }
    p.top_left = place_pattern(pattern, p.screen, at);
  }
  return p;
}

}  // namespace

std::optional<format> format_named(std::string_view name) {
  const std::string n = lower(name);
  if (n == "rle") return format::rle;
  if (n == "cells") return format::cells;
  if (n == "life" || n == "lif") return format::life;
  if (n == "zol") return format::zol;
  return std::nullopt;
}

std::optional<format> format_of_file(std::string_view file) {
  const std::string ending = ending_of(file);
  if (ending.empty()) return std::nullopt;
  return format_named(ending);
}

std::optional<std::string> request_fault(const request& r) {
  // Only a caller that makes a screen of its own can name a third one.
  if (r.screen && *r.screen != pc::SHORT_SCREEN && *r.screen != pc::TALL_SCREEN)
    return "--lines takes 25 or 43, not '" + std::to_string(r.screen->lines) + "'";
  if (r.to != format::zol && (r.screen || r.at))
    return std::string(r.screen ? "--lines" : "--at") + " applies to a .zol OUTPUT only";
  if (r.at) {
    const screen_position at = *r.at;
    const pc::text_screen screen = r.screen.value_or(DEFAULT_SCREEN);
    if (at.row < 1 || at.row > visible_rows(screen) || at.column < 0 || at.column >= SCREEN_COLUMNS)
      return "--at " + std::to_string(at.row) + "," + std::to_string(at.column) + " is off the " +
             std::to_string(screen.lines) + "-line screen: rows 1 to " +
             std::to_string(visible_rows(screen)) + ", columns 0 to " +
             std::to_string(SCREEN_COLUMNS - 1);
  }
  return std::nullopt;
}

result convert(const request& r) {
  result c;
  if (const std::optional<std::string> fault = request_fault(r)) {
    c.what = result::outcome::bad_request;
    c.error.text = *fault;
    return c;
  }
  placed_pattern p;
  try {
    p = read_pattern(r);
  } catch (const input_error& e) {
    c.what = result::outcome::bad_input;
    c.error = {e.line, e.what()};
    return c;
  }
  for (input_warning& w : p.pattern.warnings)
    c.warnings.push_back({w.line, std::move(w.message)});
  switch (r.to) {
    case format::zol:
      // Held bytes are never refused.
      write_zol(std::make_unique<held_bytes>(c.output), p.pattern, p.screen, p.top_left,
                p.pattern.name);
      break;
    case format::rle:
      c.output = write_rle(p.pattern);
      break;
    case format::cells:
      c.output = write_cells(p.pattern);
      break;
    case format::life:
      c.output = write_life106(p.pattern);
      break;
  }
  return c;
}

std::string shown_input(const request& r) {
  if (r.file == "-") return std::string(STDIN_NAME);
  return printable(r.name.empty() ? r.file : r.name);
}

std::string said(std::string_view file, const message& m) {
  std::string line = std::string(PROGRAM) + ": " + std::string(file);
  if (m.line > 0) line += ":" + std::to_string(m.line);
  return line + ": " + m.text + "\n";
}

std::string said(const request& r, const result& c) {
  switch (c.what) {
    case result::outcome::bad_request:
      return std::string(PROGRAM) + ": " + c.error.text + "\n";
    case result::outcome::bad_input:
      return said(shown_input(r), c.error);
    case result::outcome::converted:
      break;
  }
  std::string text;
  for (const message& w : c.warnings)
    text += said(shown_input(r), {w.line, "warning: " + w.text});
  return text;
}

}  // namespace zolt::convert
