// zolt-convert's conversion as one call: the INPUT's bytes and what is asked of them in, the
// OUTPUT's bytes or what is wrong out. The command line and the web page both go through it;
// it reads and writes no file and knows no stream, so each caller keeps its own ways with
// files, and the messages are the same whoever asks.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/zol_bridge.h"
#include "pc/display_mode.h"

namespace zolt::convert {

enum class format { rle, cells, life, zol };

// The format a name (rle, cells, life or lif, zol; any letter case) stands for.
std::optional<format> format_named(std::string_view name);
// The format a file's ending names, after the last dot of its base name, ".gz" looked
// through; none for an ending that names none, or no ending.
std::optional<format> format_of_file(std::string_view file);

// The screen a .zol OUTPUT is made for when neither the request nor an RLE's recorded place
// names one.
inline constexpr pc::text_screen DEFAULT_SCREEN = pc::TALL_SCREEN;

// Far more than any pattern a screen can hold; keeps a mistaken input from filling memory.
inline constexpr std::size_t INPUT_LIMIT = 16 << 20;

struct request {
  std::string_view input = {};  // the INPUT's bytes, gzip-compressed or not; held by the caller
  // The INPUT's file, whose ending names its format unless from does, and which messages
  // and titles go by unless name is given; "-" for standard input, which they never name.
  std::string file = "-";
  // The name the INPUT goes by in messages and, for a pattern that names none, in its title,
  // when not file: a temporary copy of a file is told by the file's own name.
  std::string name = {};
  std::optional<format> from = {};
  format to = format::zol;
  std::optional<pc::text_screen> screen = {};  // --lines, for a .zol OUTPUT only
  std::optional<screen_position> at = {};
  std::optional<std::string> title = {};
};

// What the call says about the input; line 0 when no line applies.
struct message {
  int line = 0;
  std::string text;
};

struct result {
  enum class outcome {
    converted,    // output holds the OUTPUT's bytes
    bad_request,  // error says what is wrong with what was asked (a usage error)
    bad_input,    // error says why the INPUT cannot be converted
  };
  outcome what = outcome::converted;
  std::string output;
  std::vector<message> warnings;  // when converted
  message error;                  // when not
  bool ok() const { return what == outcome::converted; }
};

// What is wrong with the request itself, before any input is looked at; none when nothing.
std::optional<std::string> request_fault(const request& r);

// Converts r.input as r asks.
result convert(const request& r);

// The name r's INPUT is told by, made printable.
std::string shown_input(const request& r);
// One line as zolt-convert prints it: "zolt-convert: FILE[:LINE]: TEXT", with its newline.
std::string said(std::string_view file, const message& m);
// What zolt-convert prints of a result: a line for each warning, or the error.
std::string said(const request& r, const result& c);

}  // namespace zolt::convert
