// The IBM PC character set, code page 437, as both devices need it: the Unicode glyph of
// every code, a printable ASCII look-alike (for terminals without UTF-8 and for glyphs a
// console font lacks), the box-drawing piece a code shows, and the way back from a typed
// Unicode character to its code.
#pragma once

#include <cstdint>

namespace zolt::pc {

// The glyph the PC shows for code c, control codes included (0x01 is a smiley, 0x7F a
// house); 0x00 shows as a blank.
char32_t cp437_to_unicode(std::uint8_t c);

// A printable ASCII character (0x20-0x7E) that stands in for code c: the code itself when it
// is printable ASCII, else a close look-alike ('+' for box corners, '#' for shades and
// blocks, the base letter for accented letters), else '?'.
char ascii_fallback(std::uint8_t c);

// The box-drawing piece a code shows, single and double lines alike. Tees are named by the
// direction their stem points: tee_left is ┤, tee_right ├, tee_up ┴, tee_down ┬.
enum class line_piece {
  none,
  corner_tl,
  corner_tr,
  corner_bl,
  corner_br,
  horizontal,
  vertical,
  tee_left,
  tee_right,
  tee_up,
  tee_down,
  cross
};
line_piece cp437_line_piece(std::uint8_t c);

// The code whose glyph is u, or -1 when code page 437 has none. Printable ASCII maps to
// itself; control characters give -1 rather than the graphic codes that share their values.
int unicode_to_cp437(char32_t u);

}  // namespace zolt::pc
