#include "pc/cp437.h"

#include <array>
#include <cstddef>

namespace zolt::pc {
namespace {

// The graphic forms of the control codes 0x00-0x1F; 0x00 has no glyph and shows blank.
constexpr std::array<char32_t, 32> LOW_GLYPHS = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0x00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 0x08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 0x10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 0x18
};

constexpr char32_t HOUSE = 0x2302;  // 0x7F

constexpr std::array<char32_t, 128> HIGH_GLYPHS = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

constexpr std::array<char32_t, 256> GLYPHS = [] {
  std::array<char32_t, 256> t{};
  for (std::size_t i = 0; i < LOW_GLYPHS.size(); ++i)
    t[i] = LOW_GLYPHS[i];
  for (std::size_t i = 0x20; i < 0x7F; ++i)
    t[i] = static_cast<char32_t>(i);
  t[0x7F] = HOUSE;
  for (std::size_t i = 0; i < HIGH_GLYPHS.size(); ++i)
    t[0x80 + i] = HIGH_GLYPHS[i];
  return t;
}();

// Look-alikes, 16 codes a line. Where nothing in ASCII resembles the glyph, '?'.
constexpr char LOW_FALLBACK[] =
    " oO*****#o#????*"   // 0x00: faces, card suits, bullets, symbols, sun
    "><|!PS-|^v><+-^v";  // 0x10: pointers, arrows, pilcrow, section, corner
constexpr char HOUSE_FALLBACK = '^';
constexpr char HIGH_FALLBACK[] =
    "CueaaaaceeeiiiAA"   // 0x80
    "EaAooouuyOUcLYPf"   // 0x90
    "aiounNao?--?\?!<>"  // 0xA0
    "###|++++++|+++++"   // 0xB0: shades, box pieces
    "++++-++++++++=++"   // 0xC0
    "+++++++++++#####"   // 0xD0: box pieces, blocks
    "aB?nEoutOOOd8oen"   // 0xE0: Greek and mathematics
    "=+><||/~o..vn2# ";  // 0xF0; 0xFF is a non-breaking space
static_assert(sizeof(LOW_FALLBACK) == 32 + 1 && sizeof(HIGH_FALLBACK) == 128 + 1);

constexpr std::array<char, 256> FALLBACK = [] {
  std::array<char, 256> t{};
  for (std::size_t i = 0; i < 32; ++i)
    t[i] = LOW_FALLBACK[i];
  for (std::size_t i = 0x20; i < 0x7F; ++i)
    t[i] = static_cast<char>(i);
  t[0x7F] = HOUSE_FALLBACK;
  for (std::size_t i = 0; i < 128; ++i)
    t[0x80 + i] = HIGH_FALLBACK[i];
  return t;
}();

// The pieces of 0xB3-0xDA, the block where every code is a box-drawing character.
constexpr std::uint8_t FIRST_LINE_CODE = 0xB3;
using lp = line_piece;
constexpr std::array<line_piece, 0xDA - FIRST_LINE_CODE + 1> LINE_PIECES = {
    lp::vertical,  lp::tee_left,   lp::tee_left,   lp::tee_left,  lp::corner_tr,  // B3 │┤╡╢╖
    lp::corner_tr, lp::tee_left,   lp::vertical,   lp::corner_tr, lp::corner_br,  // B8 ╕╣║╗╝
    lp::corner_br, lp::corner_br,  lp::corner_tr,  lp::corner_bl, lp::tee_up,  // BD ╜╛┐└┴
    lp::tee_down,  lp::tee_right,  lp::horizontal, lp::cross,     lp::tee_right,  // C2 ┬├─┼╞
    lp::tee_right, lp::corner_bl,  lp::corner_tl,  lp::tee_up,    lp::tee_down,  // C7 ╟╚╔╩╦
    lp::tee_right, lp::horizontal, lp::cross,      lp::tee_up,    lp::tee_up,  // CC ╠═╬╧╨
    lp::tee_down,  lp::tee_down,   lp::corner_bl,  lp::corner_bl, lp::corner_tl,  // D1 ╤╥╙╘╒
    lp::corner_tl, lp::cross,      lp::cross,      lp::corner_br, lp::corner_tl,  // D6 ╓╫╪┘┌
};

// Other spellings of a few glyphs, so that typing them still finds the code.
struct alias {
  char32_t unicode;
  std::uint8_t code;
};
constexpr std::array<alias, 3> ALIASES = {{
    {0x03B2, 0xE1},  // Greek beta for the sharp s
    {0x03BC, 0xE6},  // Greek mu for the micro sign
    {0x2126, 0xEA},  // ohm sign for omega
}};

}  // namespace

char32_t cp437_to_unicode(std::uint8_t c) {
  return GLYPHS[c];
}

char ascii_fallback(std::uint8_t c) {
  return FALLBACK[c];
}

line_piece cp437_line_piece(std::uint8_t c) {
  if (c < FIRST_LINE_CODE || c - FIRST_LINE_CODE >= static_cast<int>(LINE_PIECES.size())) {
    return line_piece::none;
  }
  return LINE_PIECES[c - FIRST_LINE_CODE];
}

int unicode_to_cp437(char32_t u) {
  if (u >= 0x20 && u < 0x7F) return static_cast<int>(u);
  if (u < 0x80) return -1;
  // Only typed characters come here, so a scan of the table is fast enough. Code 0x00 is
  // skipped: its blank belongs to the space.
  for (int c = 1; c < 256; ++c) {
    if (GLYPHS[c] == u) return c;
  }
  for (const alias& a : ALIASES) {
    if (a.unicode == u) return a.code;
  }
  return -1;
}

}  // namespace zolt::pc
