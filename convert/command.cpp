// zolt-convert's command line: parsing, the conversion it asks for, and its messages.
#include "convert/command.h"

#include <algorithm>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>

#include "base/printable.h"
#include "convert/conversion.h"
#include "pc/display_mode.h"

namespace zolt::convert {
namespace {

constexpr std::string_view PROGRAM = "zolt-convert";
constexpr std::string_view STDOUT_NAME = "<stdout>";

// Printed exactly as it stands, line breaks included. The option names and values it lists are
// matched by hand in parse_options, so a change to either needs the other.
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

// Thrown while the options are parsed or the request is checked; run_command catches it, adds the
// pointer to --help and returns STATUS_USAGE.
struct usage_error {
  std::string message;
};
// An error of one file; line 0 when no line applies.
struct file_error {
  std::string file;
  int line;
  std::string message;
};

// An empty optional means the option was not given, which run_conversion passes on as such. Giving
// an option twice keeps the later value.
struct options {
  bool help = false, version = false, force = false;
  std::optional<pc::text_screen> screen;
  std::optional<screen_position> at;
  std::optional<std::string> title;
  std::optional<format> from, to;
  std::vector<std::string> operands;
};

// Takes an optional minus sign and decimal digits only, so "+5", " 5" and a lone "-" are refused.
// The limit of six characters keeps the sum far inside an int: the extremes are 999999 and -99999.
// On failure value is left untouched.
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

// The screen of the line count --lines gives, written exactly as the screen's: 25 or 43.
std::optional<pc::text_screen> screen_named(std::string_view lines) {
  for (const pc::text_screen& s : {pc::SHORT_SCREEN, pc::TALL_SCREEN})
    if (lines == std::to_string(s.lines)) return s;
  return std::nullopt;
}

// Sorts the arguments into options and operands in one pass, in whatever order they come. It
// throws usage_error at the first one it cannot take; the number of operands is left to
// run_conversion.
options parse_options(const std::vector<std::string>& args) {
  options o;
  bool operands_only = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" stands for a standard stream and so counts as an operand, as does an empty
    // argument. After "--" even names that begin with a dash are operands.
    if (operands_only || arg == "-" || !arg.starts_with("-")) {
      o.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      operands_only = true;
      continue;
    }
    // Only long options are split, and at the first equals sign: "--title=a=b" gives the name
    // "--title" and the value "a=b". Otherwise equals is npos, and substr then takes the whole
    // argument as the name.
    const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    std::optional<std::string> inline_value;
    if (equals != std::string::npos) inline_value = arg.substr(equals + 1);

    const auto flag = [&](bool& set) {
      if (inline_value) throw usage_error{"option '" + name + "' takes no value"};
      set = true;
    };
    // Without an inline value it takes the next argument and moves i past it, so the loop does not
    // read it again as an option. That argument may begin with a dash, as in "--at -1,5".
    // "--title=" gives an empty value, not a missing one.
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
      o.screen = screen_named(v);
      if (!o.screen) throw usage_error{"--lines takes 25 or 43, not '" + printable(v) + "'"};
    } else if (name == "--at") {
      const std::string v = value();
      const std::size_t comma = v.find(',');
      screen_position at;
      // Splits at the first comma: "3,10" gives row 3 and column 10. "3," fails on its empty
      // second part and "3,10,2" on the comma left in it. Only the form is checked here, not
      // whether the position fits a screen.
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

// Used when no option names the format; role and option only fill in the message, so that it says
// which file is meant and which option would settle it.
format format_for(const std::string& file, const char* role, const char* option) {
  if (const auto f = format_of_file(file)) return *f;
  throw usage_error{"cannot tell the format of " + std::string(role) + " '" + printable(file) +
                    "' from its ending: .rle, .cells, .lif, .life or .zol, or name it with " +
                    option};
}

// Mistakes in the command line are all found before any file is opened, then the output's name is
// checked, and only then is the input read. The output is opened last, once the conversion has
// succeeded.
int run_conversion(const options& o, command_io& io) {
  if (o.operands.size() < 2)
    throw usage_error{o.operands.empty() ? "missing INPUT and OUTPUT" : "missing OUTPUT"};
  if (o.operands.size() > 2)
    throw usage_error{"one INPUT and one OUTPUT, not " + std::to_string(o.operands.size()) +
                      " files"};
  const std::string& input = o.operands[0];
  const std::string& output = o.operands[1];

  if (input == "-" && !o.from) throw usage_error{"standard input needs --from FORMAT"};
  const bool to_stdout = output == "-";
  if (to_stdout && !o.to) throw usage_error{"standard output needs --to FORMAT"};
  // An INPUT's unknown ending is a fault of the file, told by the conversion once the file is
  // found to exist.
  request r{
      .file = input,
      .name = io.input_name,
      .from = o.from,
      .to = o.to ? *o.to : format_for(output, "OUTPUT", "--to"),
      .screen = o.screen,
      .at = o.at,
      .title = o.title,
  };
  // Runs before the input is read, so it can judge only what the command line gave. Its faults
  // therefore end with the usage status, not the one for bad input.
  if (const std::optional<std::string> fault = request_fault(r)) throw usage_error{*fault};

  // Told before any wait on the input; write_output_file refuses a file made meanwhile.
  const std::string shown_output = to_stdout ? std::string(STDOUT_NAME) : printable(output);
  if (!to_stdout && !o.force && io.exists(output))
    throw file_error{shown_output, 0, "already exists; --force replaces it"};

  std::string bytes;
  const std::optional<std::string> unread =
      input == "-" ? read_input(io.in, bytes) : read_input_file(io.files, input, io.exists, bytes);
  if (unread) throw file_error{shown_input(r), 0, *unread};
  r.input = bytes;
  const result c = convert(r);
  // Written whether or not the conversion succeeded, and before the return below. A failed
  // conversion ends there, so with --force the existing OUTPUT is left as it was.
  io.err << said(r, c);
  if (!c.ok()) return STATUS_BAD_INPUT;

  if (to_stdout) {
    // Written by length, so the bytes go out unformatted. The flush must come before the test,
    // since a failure may show only when buffered bytes are pushed out.
    io.out.write(c.output.data(), static_cast<std::streamsize>(c.output.size()));
    io.out.flush();
    if (!io.out) throw file_error{shown_output, 0, "cannot be written"};
  } else if (const std::optional<std::string> unwritten =
                 write_output_file(io.files, output, c.output, o.force)) {
    throw file_error{shown_output, 0, *unwritten};
  }
  return STATUS_OK;
}

}  // namespace

// The result is the fault's text, so an empty optional means success. Whatever bytes held before
// is dropped.
std::optional<std::string> read_input(std::istream& in, std::string& bytes) {
  // Straight into bytes, a block at a time: no buffer of its own between.
  constexpr std::size_t BLOCK = 65536;
  bytes.clear();
  // An input whose length is known is held in one allocation of its size (and the last
  // block's room): grown a block at a time, 16 MiB were briefly held twice over and more,
  // and the web page's heap never gives memory back.
  if (const std::streamsize known = in.rdbuf() ? in.rdbuf()->in_avail() : 0; known > 0)
    bytes.reserve(std::min(static_cast<std::size_t>(known), INPUT_LIMIT) + BLOCK);
  // Each pass adds room for a block, reads into it and cuts bytes back to what arrived. A short
  // read sets the stream's fail state and ends the loop: 70,000 bytes come as 65,536 and then
  // 4,464.
  while (in) {
    const std::size_t had = bytes.size();
    bytes.resize(had + BLOCK);
    in.read(bytes.data() + had, static_cast<std::streamsize>(BLOCK));
    bytes.resize(had + static_cast<std::size_t>(in.gcount()));
    // Checked after each block, so an endless input is given up at most one block past the limit.
    // An input of exactly INPUT_LIMIT bytes is accepted.
    if (bytes.size() > INPUT_LIMIT) return "too large for a pattern (over 16 MiB)";
  }
  return std::nullopt;
}

std::optional<std::string> read_input_file(file_system& files, const std::string& name,
                                           const std::function<bool(const std::string&)>& exists,
                                           std::string& bytes) {
  // Opening is tried first, and exists is asked only after it fails, to choose between the two
  // messages.
  const std::unique_ptr<std::istream> file = files.open_for_reading(name);
  if (!file)
    return exists(name) ? "cannot be read: not a regular file, or not readable" : "no such file";
  return read_input(*file, bytes);
}

// Without replace the file must still be new when it is put in place: one made while the
// input was read (slow standard input, another program) is refused as the check before
// reading refuses it.
std::optional<std::string> write_output_file(file_system& files, const std::string& name,
                                             std::string_view bytes, bool replace) {
  const std::unique_ptr<file_replacement> file = replace ? files.replace(name) : files.create(name);
  // The order matters: commit is reached only when every byte was written. After a failure,
  // found_name_taken tells a name that was already in use from other faults, and it can be asked
  // only when there is a file object.
  if (file && file->write(bytes) && file->commit()) return std::nullopt;
  if (file && file->found_name_taken()) return "already exists; --force replaces it";
  return "cannot be written";
}

std::string_view version() {
  return ZOLT_VERSION;
}

// Turns each outcome into an exit status; both error types thrown below it end here. Options are
// parsed in full first, so an unknown option is reported even beside --help. When --help and
// --version are both given, help wins, and operands are ignored with either.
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
