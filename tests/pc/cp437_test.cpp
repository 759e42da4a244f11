/*
 * Checks how code page 437 bytes turn into Unicode glyphs and back, into printable ASCII
 * look-alikes and into pieces of line drawing. Tables fix chosen values, and loops over all 256
 * codes then test rules that tie the functions together. The line-piece test leans on two of the
 * other functions, using the glyph to decide which codes need a piece and the look-alike to
 * confirm its kind.
 */
#include "pc/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

namespace zolt::pc {
namespace {

TEST(cp437, glyphs_of_codes_that_matter) {
  // 0xFF is a no-break space, a different character from the blank that 0x00 and 0x20 share.
  const struct {
    std::uint8_t code;
    char32_t glyph;
  } rows[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x02, U'☻'}, {0x03, U'♥'},      {0x1F, U'▼'}, {0x20, U' '},
      {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'Ç'},      {0x81, U'ü'}, {0x82, U'é'},
      {0x9C, U'£'}, {0xA4, U'ñ'}, {0xE1, U'ß'}, {0xC9, U'╔'},      {0xBB, U'╗'}, {0xC8, U'╚'},
      {0xBC, U'╝'}, {0xCD, U'═'}, {0xBA, U'║'}, {0xDA, U'┌'},      {0xC4, U'─'}, {0xB3, U'│'},
      {0xB0, U'░'}, {0xDB, U'█'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const auto& row : rows) {
    // The unary plus turns the byte into an int, which prints as a number and not as a character.
    EXPECT_EQ(cp437_to_unicode(row.code), row.glyph) << "code 0x" << std::hex << +row.code;
  }
}

TEST(cp437, every_code_round_trips_through_its_glyph) {
  // Codes that share a glyph: each keeps the first code that shows it.
  std::map<char32_t, int> first_code;
  // The counter is an int because a byte would wrap from 255 to 0 and never end the loop. emplace
  // leaves an existing entry alone, so the blank stays with code 0.
  for (int c = 0; c < 256; ++c)
    first_code.emplace(cp437_to_unicode(static_cast<std::uint8_t>(c)), c);
  EXPECT_EQ(first_code.size(), 255u) << "only 0x00 and 0x20 share a glyph";
  for (int c = 0; c < 256; ++c) {
    const char32_t glyph = cp437_to_unicode(static_cast<std::uint8_t>(c));
    // The blank goes back to 0x20, so 0x00 is the one code that does not return to itself.
    const int expected = glyph == U' ' ? 0x20 : c;
    EXPECT_EQ(unicode_to_cp437(glyph), expected) << "code 0x" << std::hex << c;
  }
}

TEST(cp437, unicode_without_a_code) {
  // Control characters do not pass through by number: code 0x01 shows a face, yet U+0001 has no
  // code. 0x110000 is one past the last Unicode code point.
  for (const char32_t u : {U'\0', U'\x01', U'\t', U'\x1B', U'\x7F', U'\x80', U'\x9B', U'€', U'ø',
                           U'Ā', U'😀', char32_t{0x110000}}) {
    EXPECT_EQ(unicode_to_cp437(u), -1) << "U+" << std::hex << static_cast<std::uint32_t>(u);
  }
  // One way only, since 0xE1 itself turns into the sharp s.
  EXPECT_EQ(unicode_to_cp437(U'β'), 0xE1) << "beta stands for the sharp s";
}

TEST(cp437, ascii_fallback_is_always_printable) {
  for (int c = 0; c < 256; ++c) {
    const char f = ascii_fallback(static_cast<std::uint8_t>(c));
    EXPECT_TRUE(f >= 0x20 && f < 0x7F) << "code 0x" << std::hex << c;
    if (c >= 0x20 && c < 0x7F) {
      EXPECT_EQ(f, c);
    }
  }
  const struct {
    std::uint8_t code;
    char fallback;
  } rows[] = {
      {0x00, ' '}, {0xFF, ' '}, {0x82, 'e'}, {0x8E, 'A'}, {0xA4, 'n'}, {0xB1, '#'},
      {0xDB, '#'}, {0x18, '^'}, {0x1A, '>'}, {0x0B, '?'}, {0x7F, '^'},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ascii_fallback(row.code), row.fallback) << "code 0x" << std::hex << +row.code;
  }
}

TEST(cp437, line_pieces) {
  using lp = line_piece;
  // Corners are named for their place in a frame, tees for the way the stem points: ┤ is tee_left.
  // Single, double and mixed lines share a piece.
  const struct {
    std::uint8_t code;
    line_piece piece;
  } rows[] = {
      {0xDA, lp::corner_tl},  {0xC9, lp::corner_tl},  {0xD5, lp::corner_tl},  // ┌ ╔ ╒
      {0xBF, lp::corner_tr},  {0xBB, lp::corner_tr},  {0xB7, lp::corner_tr},  // ┐ ╗ ╖
      {0xC0, lp::corner_bl},  {0xC8, lp::corner_bl},  {0xD3, lp::corner_bl},  // └ ╚ ╙
      {0xD9, lp::corner_br},  {0xBC, lp::corner_br},  {0xBE, lp::corner_br},  // ┘ ╝ ╛
      {0xC4, lp::horizontal}, {0xCD, lp::horizontal},                         // ─ ═
      {0xB3, lp::vertical},   {0xBA, lp::vertical},                           // │ ║
      {0xB4, lp::tee_left},   {0xB9, lp::tee_left},   {0xB6, lp::tee_left},   // ┤ ╣ ╢
      {0xC3, lp::tee_right},  {0xCC, lp::tee_right},  {0xC6, lp::tee_right},  // ├ ╠ ╞
      {0xC1, lp::tee_up},     {0xCA, lp::tee_up},     {0xD0, lp::tee_up},     // ┴ ╩ ╨
      {0xC2, lp::tee_down},   {0xCB, lp::tee_down},   {0xD1, lp::tee_down},   // ┬ ╦ ╤
      {0xC5, lp::cross},      {0xCE, lp::cross},      {0xD8, lp::cross},      // ┼ ╬ ╪
  };
  for (const auto& row : rows) {
    EXPECT_EQ(cp437_line_piece(row.code), row.piece) << "code 0x" << std::hex << +row.code;
  }
  // Exactly the box-drawing block has pieces, and their look-alikes agree with them.
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    const line_piece piece = cp437_line_piece(code);
    const char32_t glyph = cp437_to_unicode(code);
    // Shades and solid blocks start at U+2580, just past this range, so 0xDB must have no piece.
    const bool box_drawing = glyph >= 0x2500 && glyph <= 0x257F;
    EXPECT_EQ(piece != lp::none, box_drawing) << "code 0x" << std::hex << c;
    const char f = ascii_fallback(code);
    if (piece == lp::horizontal) {
      EXPECT_TRUE(f == '-' || f == '=') << "code 0x" << std::hex << c;
    } else if (piece == lp::vertical) {
      EXPECT_EQ(f, '|') << "code 0x" << std::hex << c;
    } else if (piece != lp::none) {
      EXPECT_EQ(f, '+') << "code 0x" << std::hex << c;
    }
  }
}

}  // namespace
}  // namespace zolt::pc
