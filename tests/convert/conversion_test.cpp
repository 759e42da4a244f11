// The conversion as a call: bytes and a request in, the OUTPUT's bytes or what is wrong out,
// told exactly as the command line tells it.
#include "convert/conversion.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "convert/command.h"
#include "tests/doubles/memory_file_system.h"

namespace zolt::convert {
namespace {

// What the command line makes of the same file: its status, the OUTPUT and standard error.
struct command_said {
  // The value run_command returns; the test only asks whether it equals STATUS_OK.
  int status;
  std::string output, err;
};
// Runs run_command in this process against an in-memory file system that holds just the one input.
// args is taken by value because the operands are appended to it: {"--to", "zol"} becomes --to zol
// dir/glider.rle -, so options come first, then INPUT, then OUTPUT.
command_said by_command(const std::string& file, const std::string& bytes,
                        std::vector<std::string> args) {
  memory_file_system fs;
  fs.files[file] = bytes;
  std::istringstream in;
  std::ostringstream out, err;
  // The lambda looks names up in the same map by reference, so fs has to outlive io.
  command_io io{in, out, err, fs, [&fs](const std::string& n) { return fs.files.contains(n); }};
  args.push_back(file);
  // With "-" as OUTPUT the converted bytes land in the out stream, where they can be compared as a
  // string.
  args.push_back("-");
  const int status = run_command(args, io);
  return {status, out.str(), err.str()};
}

TEST(conversion, gives_the_bytes_and_words_the_command_line_gives) {
  const struct {
    const char* file;
    std::string bytes;
    // to goes to convert() and to_name to --to, so a row must name the same format in both or the
    // two sides do different work.
    format to;
    const char* to_name;
  } cases[] = {
      {"dir/glider.rle", "x = 3, y = 3\nbob$2bo$3o!\n", format::zol, "zol"},
      // A warning, with its line.
      {"g.rle", "#N Glider\nx = 1, y = 1\nbo$2bo$3o!", format::cells, "cells"},
      {"e.lif", "#Life 1.06\n", format::rle, "rle"},
      // One that cannot be converted, with the line it was found on.
      {"bad.rle", "x = 3, y = 1\n3q!\n", format::zol, "zol"},
      {"p.mc", "[M2] (golly 4.2)\n", format::rle, "rle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const request r{.input = c.bytes, .file = c.file, .to = c.to};
    const result got = convert(r);
    const command_said want = by_command(c.file, c.bytes, {"--to", c.to_name});
    EXPECT_EQ(got.ok(), want.status == STATUS_OK);
    // A failed conversion is compared as an empty string, which also requires the command to have
    // written nothing to standard output.
    EXPECT_EQ(got.ok() ? got.output : "", want.output);
    // The whole of standard error must match, on success too, so warnings are held to the same
    // words as errors.
    EXPECT_EQ(said(r, got), want.err);
  }
}

TEST(conversion, says_whose_fault_a_failure_is_and_on_which_line) {
  const std::string glider = "x = 3, y = 3\nbob$2bo$3o!\n";
  // One byte over INPUT_LIMIT, the smallest input that exceeds it.
  const std::string too_large(INPUT_LIMIT + 1, '!');
  const struct {
    const char* what;
    request asked;
    result::outcome outcome;
    int line;
    // Only a prefix is compared. The empty one in the converted row matches any text, so that row
    // does not check the message.
    std::string text_begins;
  } cases[] = {
      {"a screen for an RLE",
       {.input = glider, .file = "g.rle", .to = format::rle, .screen = pc::SHORT_SCREEN},
       result::outcome::bad_request,
       0,
       "--lines applies to a .zol OUTPUT only"},
      {"a screen of another size",
       {.input = glider, .file = "g.rle", .screen = pc::text_screen{30, 31, 'C'}},
       result::outcome::bad_request,
       0,
       "--lines takes 25 or 43, not '30'"},
      {"a place off the screen",
       {.input = glider, .file = "g.rle", .screen = pc::SHORT_SCREEN, .at = screen_position{25, 0}},
       result::outcome::bad_request,
       0,
       "--at 25,0 is off the 25-line screen"},
      {"a damaged line",
       {.input = "x = 1, y = 1\nq!\n", .file = "g.rle"},
       result::outcome::bad_input,
       2,
       "unexpected 'q'"},
      {"too much",
       {.input = too_large, .file = "g.rle"},
       result::outcome::bad_input,
       0,
       "too large for a pattern"},
      {"no format",
       {.input = glider, .file = "g.txt"},
       result::outcome::bad_input,
       0,
       "cannot tell its format"},
      {"the format named",
       {.input = glider, .file = "g.txt", .from = format::rle},
       result::outcome::converted,
       0,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const result got = convert(c.asked);
    EXPECT_EQ(got.what, c.outcome);
    EXPECT_EQ(got.error.line, c.line);
    EXPECT_TRUE(got.error.text.starts_with(c.text_begins)) << got.error.text;
    // Output must be present exactly when the conversion succeeded, so a failure may not leave
    // partial bytes behind.
    EXPECT_EQ(got.output.empty(), !got.ok());
  }
}

}  // namespace
}  // namespace zolt::convert
