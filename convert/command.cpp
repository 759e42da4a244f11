// zolt-convert's command line: parsing, the conversion it asks for, and its messages.
#include "convert/command.h"

#include <cstdint>
#include <cstdio>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>

#include "console/printable.h"
#include "convert/ascii.h"
#include "convert/gzip.h"
#include "convert/life_pattern.h"
#include "convert/zol_bridge.h"

namespace zolt::convert {
namespace {

constexpr std::string_view PROGRAM = "zolt-convert";
constexpr std::string_view STDIN_NAME = "<stdin>";
constexpr std::string_view STDOUT_NAME = "<stdout>";
// Far more than any pattern a screen can hold; keeps a mistaken input from filling memory.
constexpr std::size_t INPUT_LIMIT = 16 << 20;
// The largest plaintext OUTPUT, its rows' line ends included.
constexpr std::uint64_t CELLS_OUTPUT_LIMIT = 64 << 20;

constexpr std::string_view USAGE = R"(Usage: zolt-convert [OPTIONS] INPUT OUTPUT
Converts Life patterns between RLE (.rle), plaintext (.cells), Life 1.05 and 1.06 (.lif
or .life) and ZOLT pattern files (.zol). Each file's ending, in any letter case, names its
format; an input may be gzip-compressed (.rle.gz and the like). INPUT may be - for
standard input, with --from naming its format; OUTPUT may be - for standard output, with
--to naming its format.

A .zol OUTPUT holds the pattern as ZOLT saves it, centred on the screen unless --at says
where, or an RLE made by zolt-convert says where it stood; its title is --title, else
the pattern's name, else the INPUT's base name, cut to 39 characters. Only Conway's Life
(B3/S23) is converted.

Options:
  --lines 25|43    the screen a .zol OUTPUT is made for (default 43, or the screen an
                   RLE made by zolt-convert names)
  --at ROW,COL     the screen row (from 1) and column (from 0) of the pattern's top-left
                   cell in a .zol OUTPUT
  --title TEXT     the title, or name, the OUTPUT gives the pattern
  --from FORMAT    the format of INPUT: rle, cells, life or zol
  --to FORMAT      the format of OUTPUT: rle, cells, life or zol
  --force          replace OUTPUT if it exists
  --help           show this help and exit
  --version        show the version and exit

Exit status: 0 when the OUTPUT was written, 1 for an input that cannot be converted,
2 for a wrong command line.
)";

enum class format { rle, cells, life, zol };

struct usage_error {
  std::string message;
};
// An error of one file; line 0 when no line applies.
struct file_error {
  std::string file;
  int line;
  std::string message;
};

std::optional<format> format_named(std::string_view name) {
  const std::string n = lower(name);
  if (n == "rle") return format::rle;
  if (n == "cells") return format::cells;
  if (n == "life" || n == "lif") return format::life;
  if (n == "zol") return format::zol;
  return std::nullopt;
}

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

std::optional<format> format_of_file(std::string_view file) {
  const std::string ending = ending_of(file);
  if (ending.empty()) return std::nullopt;
  return format_named(ending);
}

// Why an existing INPUT whose ending names no format read is refused: the formats that are,
// and for the two other formats of Golly's collection, that they are not among them.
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

struct options {
  bool help = false, version = false, force = false;
  std::optional<int> lines;
  std::optional<screen_position> at;
  std::optional<std::string> title;
  std::optional<format> from, to;
  std::vector<std::string> operands;
};

bool parse_int(std::string_view s, int& value) {
  if (s.empty() || s.size() > 6) return false;
  std::size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  int v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  value = s[0] == '-' ? -v : v;
  return true;
}

options parse_options(const std::vector<std::string>& args) {
  options o;
  bool operands_only = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (operands_only || arg == "-" || !arg.starts_with("-")) {
      o.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      operands_only = true;
      continue;
    }
    const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    std::optional<std::string> inline_value;
    if (equals != std::string::npos) inline_value = arg.substr(equals + 1);

    const auto flag = [&](bool& set) {
      if (inline_value) throw usage_error{"option '" + name + "' takes no value"};
      set = true;
    };
    const auto value = [&]() -> std::string {
      if (inline_value) return *inline_value;
      if (i + 1 == args.size()) throw usage_error{"option '" + name + "' needs a value"};
      return args[++i];
    };

    if (name == "--help" || name == "-h") {
      flag(o.help);
    } else if (name == "--version") {
      flag(o.version);
    } else if (name == "--force") {
      flag(o.force);
    } else if (name == "--lines") {
      const std::string v = value();
      if (v != "25" && v != "43")
        throw usage_error{"--lines takes 25 or 43, not '" + printable(v) + "'"};
      o.lines = v == "25" ? 25 : 43;
    } else if (name == "--at") {
      const std::string v = value();
      const std::size_t comma = v.find(',');
      screen_position at;
      if (comma == std::string::npos || !parse_int(std::string_view(v).substr(0, comma), at.row) ||
          !parse_int(std::string_view(v).substr(comma + 1), at.column))
        throw usage_error{"--at takes ROW,COL, two whole numbers, not '" + printable(v) + "'"};
      o.at = at;
    } else if (name == "--title") {
      o.title = value();
    } else if (name == "--from" || name == "--to") {
      const std::string v = value();
      std::optional<format>& f = name == "--from" ? o.from : o.to;
      f = format_named(v);
      if (!f)
        throw usage_error{name + " takes rle, cells, life or zol, not '" + printable(v) + "'"};
    } else {
      throw usage_error{"unknown option '" + printable(arg) + "'"};
    }
  }
  return o;
}

format format_for(const std::string& file, const char* role, const char* option) {
  if (const auto f = format_of_file(file)) return *f;
  throw usage_error{"cannot tell the format of " + std::string(role) + " '" + printable(file) +
                    "' from its ending: .rle, .cells, .lif, .life or .zol, or name it with " +
                    option};
}

// The name a pattern goes by when its file names none: the file's name without its
// directory and endings.
std::string base_name(std::string_view file) {
  file = without_gz(file);
  if (const std::size_t slash = file.rfind('/'); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);
  return std::string(file.substr(0, file.rfind('.')));
}

// Where the OUTPUT's bytes are made: held whole, so that nothing is written for a
// conversion that fails on the way, and the file is made in one final step.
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

// Writes the OUTPUT. Without --force the file must still be new when it is put in place:
// one made while the input was read (slow standard input, another program) is refused as
// the check before reading refuses it.
void write_output(const std::string& output, const std::string& shown, const std::string& bytes,
                  bool force, command_io& io) {
  if (output == "-") {
    io.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    io.out.flush();
    if (!io.out) throw file_error{shown, 0, "cannot be written"};
    return;
  }
  const std::unique_ptr<file_replacement> file =
      force ? io.files.replace(output) : io.files.create(output);
  if (file && file->write(bytes) && file->commit()) return;
  if (file && file->found_name_taken())
    throw file_error{shown, 0, "already exists; --force replaces it"};
  throw file_error{shown, 0, "cannot be written"};
}

// Reads the INPUT name, told in its errors as shown.
std::string read_input(const std::string& name, const std::string& shown, command_io& io) {
  std::unique_ptr<std::istream> file;
  std::istream* in = &io.in;
  if (name != "-") {
    file = io.files.open_for_reading(name);
    if (!file)
      throw file_error{
          shown, 0,
          io.exists(name) ? "cannot be read: not a regular file, or not readable" : "no such file"};
    in = file.get();
  }
  std::string bytes;
  char chunk[65536];
  while (in->read(chunk, sizeof chunk) || in->gcount() > 0) {
    bytes.append(chunk, static_cast<std::size_t>(in->gcount()));
    if (bytes.size() > INPUT_LIMIT)
      throw file_error{shown, 0, "too large for a pattern (over 16 MiB)"};
  }
  if (!is_gzip(bytes)) return bytes;
  try {
    return gunzip(bytes, INPUT_LIMIT);
  } catch (const input_error& e) {
    throw file_error{shown, 0, e.what()};
  }
}

void check_at(screen_position at, int lines) {
  if (at.row < 1 || at.row > visible_rows(lines) || at.column < 0 || at.column >= SCREEN_COLUMNS)
    throw usage_error{"--at " + std::to_string(at.row) + "," + std::to_string(at.column) +
                      " is off the " + std::to_string(lines) + "-line screen: rows 1 to " +
                      std::to_string(visible_rows(lines)) + ", columns 0 to " +
                      std::to_string(SCREEN_COLUMNS - 1)};
}

int run_conversion(const options& o, command_io& io) {
  if (o.operands.size() < 2)
    throw usage_error{o.operands.empty() ? "missing INPUT and OUTPUT" : "missing OUTPUT"};
  if (o.operands.size() > 2)
    throw usage_error{"one INPUT and one OUTPUT, not " + std::to_string(o.operands.size()) +
                      " files"};
  const std::string& input = o.operands[0];
  const std::string& output = o.operands[1];

  if (input == "-" && !o.from) throw usage_error{"standard input needs --from FORMAT"};
  // An INPUT's unknown ending is a fault of the file, told once it is found to exist.
  const std::optional<format> from = o.from ? o.from : format_of_file(input);
  const bool to_stdout = output == "-";
  if (to_stdout && !o.to) throw usage_error{"standard output needs --to FORMAT"};
  const format to = o.to ? *o.to : format_for(output, "OUTPUT", "--to");
  if (to != format::zol && (o.lines || o.at))
    throw usage_error{std::string(o.lines ? "--lines" : "--at") + " applies to a .zol OUTPUT only"};
  if (o.at) check_at(*o.at, o.lines.value_or(43));

  // Told before any wait on the input; write_output refuses a file made meanwhile.
  const std::string shown_output = to_stdout ? std::string(STDOUT_NAME) : printable(output);
  if (!to_stdout && !o.force && io.exists(output))
    throw file_error{shown_output, 0, "already exists; --force replaces it"};

  const std::string& named = io.input_name.empty() ? input : io.input_name;
  const std::string shown_input = input == "-" ? std::string(STDIN_NAME) : printable(named);
  life_pattern pattern;
  int lines = o.lines.value_or(43);
  screen_position top_left;
  try {
    const std::string bytes = read_input(input, shown_input, io);
    if (!from) throw input_error(0, unknown_format(input));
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
      if (to != format::zol) throw;
      throw input_error(0, no_room(e.rows, e.columns, lines));
    }
    // An empty pattern is told apart from one misread: nothing else would show it.
    if (pattern.cells.empty())
      pattern.warnings.push_back({0, bytes.empty() ? "the file is empty: no live cells"
                                                   : "the pattern has no live cells"});
    // An RLE that zolt-convert made says where the pattern stood.
    const bool placed = from != format::zol && pattern.place;
    const screen_place place = placed ? *pattern.place : screen_place{};
    if (placed && !o.lines && !o.at) lines = place.lines;
    check_world(pattern, lines);
    if (o.title) {
      pattern.name = *o.title;
    } else if (pattern.name.empty() && input != "-") {
      pattern.name = base_name(named);
    }
    // A plaintext file spells out every cell of the box, dead ones too: a few far apart cells
    // would make a file of terabytes. Its name line counts too.
    if (to == format::cells && cells_size(pattern) > CELLS_OUTPUT_LIMIT) {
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
    if (to == format::zol) {
      std::optional<screen_position> at = o.at;
      if (!at && placed && place.lines == lines) {
        // The recorded place may lie in the hidden margins, where a pattern file keeps it.
        const screen_position there{place.row, place.column};
        if (!in_world(there, lines)) {
          pattern.warnings.push_back({0, "the place it records is off the screen; centred"});
        } else {
          try {
            at = place_pattern(pattern, lines, there);
          } catch (const input_error&) {
            pattern.warnings.push_back({0, "it does not fit where it records; centred"});
          }
        }
      }
      top_left = place_pattern(pattern, lines, at);
    }
  } catch (const input_error& e) {
    throw file_error{shown_input, e.line, e.what()};
  }
  for (const input_warning& w : pattern.warnings) {
    io.err << PROGRAM << ": " << shown_input;
    if (w.line > 0) io.err << ":" << w.line;
    io.err << ": warning: " << w.message << "\n";
  }
  std::string bytes;
  if (to == format::zol) {
    // Held bytes are never refused.
    write_zol(std::make_unique<held_bytes>(bytes), pattern, lines, top_left, pattern.name);
  } else {
    bytes = to == format::rle     ? write_rle(pattern)
            : to == format::cells ? write_cells(pattern)
                                  : write_life106(pattern);
  }
  write_output(output, shown_output, bytes, o.force, io);
  return STATUS_OK;
}

}  // namespace

std::string_view version() {
  return ZOLT_VERSION;
}

int run_command(const std::vector<std::string>& args, command_io& io) {
  try {
    const options o = parse_options(args);
    if (o.help || o.version) {
      if (o.help) {
        io.out << USAGE;
      } else {
        io.out << PROGRAM << " " << version() << "\n";
      }
      io.out.flush();
      if (!io.out) {
        io.err << PROGRAM << ": cannot write to standard output\n";
        return STATUS_BAD_INPUT;
      }
      return STATUS_OK;
    }
    return run_conversion(o, io);
  } catch (const usage_error& e) {
    io.err << PROGRAM << ": " << e.message << "\nTry '" << PROGRAM
           << " --help' for more information.\n";
    return STATUS_USAGE;
  } catch (const file_error& e) {
    io.err << PROGRAM << ": " << e.file;
    if (e.line > 0) io.err << ":" << e.line;
    io.err << ": " << e.message << "\n";
    return STATUS_BAD_INPUT;
  }
}

}  // namespace zolt::convert
