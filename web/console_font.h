// The web page's code page 437 font, made from a Linux console font (PSF 1 or 2, with its
// Unicode table, 8 pixels wide) by font_tool on the build machine. Kept apart from the
// tool's file handling so that the conversion can be tested on fonts built in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zolt::web {

struct console_font {
  int height = 0;
  std::vector<std::vector<std::uint8_t>> glyphs;  // one byte per pixel row
  std::map<char32_t, std::size_t> glyph_of;       // code point to glyph; sequences left out
};

// Reads a PSF font; none, with the reason in error, when it is not one the tool takes.
std::optional<console_font> read_psf(const std::vector<std::uint8_t>& d, std::string& error);

struct cp437_font {
  // 256 glyphs in code order, height bytes each, the leftmost pixel the high bit.
  std::vector<std::uint8_t> bitmaps;
  int stood_in = 0;  // codes the font lacks, drawn by rule or shown as a look-alike
};

// The font's glyph for each code; a code it lacks is drawn by rule when it is a block or a
// shade, else shown as its ASCII look-alike, else blank. Code 0 is blank.
cp437_font make_cp437_font(const console_font& font);

}  // namespace zolt::web
