// The colours and glyphs of the PC screen on the terminal at hand: each PC attribute byte
// becomes a colour pair and attributes (the PC's own colours where the terminal has direct
// colour or 256 colours, else its 16 colours, 8 with bold for the bright ones, or
// monochrome), each code page 437 code a wide character in a UTF-8 locale or an ASCII or
// line-drawing character elsewhere.
#include "terminal/device_impl.h"

#include <langinfo.h>

#include <cstring>
#include <cwchar>

#include "pc/attribute.h"
#include "pc/cp437.h"

namespace zolt {

namespace {

// PC colour numbers 0 to 7 in curses' order: blue and red swap places, brown is yellow.
constexpr std::array<short, 8> PC_TO_CURSES = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                               COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                               COLOR_YELLOW, COLOR_WHITE};

chtype line_piece_acs(pc::line_piece p) {
  using pc::line_piece;
  switch (p) {
    case line_piece::corner_tl:
      return ACS_ULCORNER;
    case line_piece::corner_tr:
      return ACS_URCORNER;
    case line_piece::corner_bl:
      return ACS_LLCORNER;
    case line_piece::corner_br:
      return ACS_LRCORNER;
    case line_piece::horizontal:
      return ACS_HLINE;
    case line_piece::vertical:
      return ACS_VLINE;
    case line_piece::tee_left:
      return ACS_RTEE;
    case line_piece::tee_right:
      return ACS_LTEE;
    case line_piece::tee_up:
      return ACS_BTEE;
    case line_piece::tee_down:
      return ACS_TTEE;
    case line_piece::cross:
      return ACS_PLUS;
    case line_piece::none:
      break;
  }
  return 0;
}

// The colour of the 256-colour palette nearest to rgb (0xRRGGBB): of its 6 x 6 x 6 cube
// (levels 0, 95, 135, 175, 215, 255) and its 24 greys (8 to 238 in steps of 10), which
// terminals' default palettes all have, unlike their first 16.
int nearest_of_256(std::uint32_t rgb) {
  const int want[3] = {static_cast<int>(rgb >> 16) & 0xFF, static_cast<int>(rgb >> 8) & 0xFF,
                       static_cast<int>(rgb) & 0xFF};
  const auto distance = [&](int r, int g, int b) {
    return (r - want[0]) * (r - want[0]) + (g - want[1]) * (g - want[1]) +
           (b - want[2]) * (b - want[2]);
  };
  const auto level = [](int i) { return i == 0 ? 0 : 55 + 40 * i; };
  int best = 16, best_distance = distance(0, 0, 0);
  for (int i = 17; i < 256; ++i) {
    int r, g, b;
    if (i < 232) {
      r = level((i - 16) / 36);
      g = level((i - 16) / 6 % 6);
      b = level((i - 16) % 6);
    } else {
      r = g = b = 8 + 10 * (i - 232);
    }
    if (const int d = distance(r, g, b); d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace

bool is_utf8_locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

void terminal_device::impl::set_up_colours() {
  // The terminal's own palette stays as the user set it: ZOLT never changes a colour, so
  // the string that would reset the palette (on start-up and on every way out) is emptied.
  // Curses sends each string it has; an empty one sends nothing.
  if (char* oc = tigetstr("oc"); oc != nullptr && oc != reinterpret_cast<char*>(-1)) *oc = '\0';

  const bool colour = has_colors() && start_color() == OK;
  // A direct-colour entry takes colours as 0xRRGGBB; 256 colours have a cube and greys
  // standard in every terminal, from which the PC's colours are chosen. Either way the PC's
  // own colours show, not the terminal's palette.
  const bool direct = colour && COLORS >= 0x1000000 && COLOR_PAIRS > 128;
  const bool cube = colour && !direct && COLORS >= 256 && COLOR_PAIRS > 128;
  const bool sixteen = colour && !direct && !cube && COLORS >= 16 && COLOR_PAIRS > 128;
  const bool eight = colour && !direct && !cube && !sixteen && COLORS >= 8 && COLOR_PAIRS >= 64;
  // Pair 0 is fixed; on eight-colour terminals it becomes black on black, the one
  // combination that then needs no pair of its own.
  if (eight) assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  for (int a = 0; a < 256; ++a) {
    const auto attr = static_cast<std::uint8_t>(a);
    const int fg = pc::foreground(attr), bg = pc::background(attr);
    const int base = pc::base_colour(fg);
    const bool bright = pc::is_bright(fg);
    attr_t attrs = pc::blinks(attr) ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (direct || cube) {
      pair = static_cast<short>(1 + bg * 16 + fg);
      const auto shown = [&](int c) {
        return direct ? static_cast<int>(pc::TEXT_PALETTE[static_cast<std::size_t>(c)])
                      : nearest_of_256(pc::TEXT_PALETTE[static_cast<std::size_t>(c)]);
      };
      init_extended_pair(pair, shown(fg), shown(bg));
    } else if (sixteen) {
      // Curses' bright colours follow its first eight in the same order, as the PC's do.
      pair = static_cast<short>(1 + bg * 16 + fg);
      const short cfg = static_cast<short>(PC_TO_CURSES[base] + (bright ? 8 : 0));
      init_pair(pair, cfg, PC_TO_CURSES[bg]);
    } else if (eight) {
      pair = static_cast<short>(bg * 8 + base);
      if (pair != 0) init_pair(pair, PC_TO_CURSES[base], PC_TO_CURSES[bg]);
      if (bright) attrs |= A_BOLD;
    } else {
      if (bright) attrs |= A_BOLD;
      // Without colour, a light background reads as reverse video.
      if (bg >= 4 && bg > base) attrs |= A_REVERSE;
    }
    pair_of[a] = pair;
    attrs_of[a] = attrs;
  }
}

void terminal_device::impl::set_up_glyphs() {
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    wide_of[c] = 0;
    narrow_of[c] = static_cast<chtype>(static_cast<unsigned char>(pc::ascii_fallback(code)));
    if (utf8) {
      const auto u = static_cast<wchar_t>(pc::cp437_to_unicode(code));
      // A glyph that the locale would not show in exactly one cell falls back to ASCII,
      // so that every cell stays in its column.
      if (wcwidth(u) == 1) wide_of[c] = u;
    } else if (const chtype acs = line_piece_acs(pc::cp437_line_piece(code)); acs != 0) {
      narrow_of[c] = acs;
    }
  }
}

}  // namespace zolt
