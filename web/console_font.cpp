// Reading console fonts and drawing the code page 437 font from them.
#include "web/console_font.h"

#include "pc/cp437.h"

namespace zolt::web {
namespace {

// Parses a PSF font into glyph bitmaps and a map from code point to glyph, then uses both to build
// a 256-glyph code page 437 font. read_psf settles the layout from the header, checks it, copies
// the glyphs and walks the Unicode table that follows them. make_cp437_font looks each code up
// through that map and turns to drawn_glyph or an ASCII look-alike when the lookup fails. Both
// formats share one path except for their headers and table encoding.
std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

// The blocks and shades, drawn by rule: rows of height h, 8 pixels each.
std::optional<std::vector<std::uint8_t>> drawn_glyph(std::uint8_t code, int h) {
  std::vector<std::uint8_t> g(static_cast<std::size_t>(h));
  for (int r = 0; r < h; ++r) {
    std::uint8_t row;
    switch (code) {
      case 0xB0:
        // 0x88 and 0x22 each light two pixels in eight, offset by two from row to row; the dark
        // shade uses their complements, lighting six.
        row = r % 2 ? 0x22 : 0x88;
        break;  // light shade
      case 0xB1:
        row = r % 2 ? 0x55 : 0xAA;
        break;  // medium shade
      case 0xB2:
        row = r % 2 ? 0xDD : 0x77;
        break;  // dark shade
      case 0xDB:
        row = 0xFF;
        break;  // full block
      case 0xDC:
        // The lower half starts where the upper half of 0xDF stops, so an odd height leaves no
        // gap: at height 15 this fills rows 7 to 14 and 0xDF rows 0 to 6.
        row = r >= h / 2 ? 0xFF : 0x00;
        break;
      case 0xDD:
        row = 0xF0;
        break;
      case 0xDE:
        row = 0x0F;
        break;
      case 0xDF:
        row = r < h / 2 ? 0xFF : 0x00;
        break;
      default:
        return std::nullopt;
    }
    g[static_cast<std::size_t>(r)] = row;
  }
  return g;
}

}  // namespace

std::optional<console_font> read_psf(const std::vector<std::uint8_t>& d, std::string& error) {
  console_font f;
  std::size_t offset = 0, count = 0, bytes_per_glyph = 0;
  bool psf2 = false, has_table = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    count = (d[2] & 1) ? 512 : 256;
    has_table = (d[2] & 2) != 0;
    f.height = d[3];
    bytes_per_glyph = d[3];
    offset = 4;
  } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572) {
    psf2 = true;
    offset = le32(d, 8);
    has_table = (le32(d, 12) & 1) != 0;
    count = le32(d, 16);
    bytes_per_glyph = le32(d, 20);
    f.height = static_cast<int>(le32(d, 24));
    if (le32(d, 28) != 8) {
      error = "the font is not 8 pixels wide";
      return std::nullopt;
    }
  } else {
    error = "not a PSF console font";
    return std::nullopt;
  }
  // One byte per pixel row makes a glyph's size equal its height, which the drawing and copying
  // code relies on.
  if (f.height <= 0 || f.height > 32 || bytes_per_glyph != static_cast<std::size_t>(f.height) ||
      d.size() < offset + count * bytes_per_glyph) {
    error = "the font's glyphs are not 8 pixels wide or are cut short";
    return std::nullopt;
  }
  if (!has_table) {
    error = "the font has no Unicode table";
    return std::nullopt;
  }
  for (std::size_t g = 0; g < count; ++g) {
    const auto* p = d.data() + offset + g * bytes_per_glyph;
    f.glyphs.emplace_back(p, p + bytes_per_glyph);
  }
  std::size_t at = offset + count * bytes_per_glyph;
  std::size_t glyph = 0;
  // Each glyph's entry lists its code points, then sequences, then a terminator.
  bool in_sequence = false;
  while (glyph < count && at < d.size()) {
    char32_t u;
    // PSF 1 stores the table as 16-bit little-endian units, with 0xFFFF ending a glyph's entry and
    // 0xFFFE starting a sequence.
    if (!psf2) {
      if (at + 1 >= d.size()) break;
      u = d[at] | d[at + 1] << 8;
      at += 2;
      if (u == 0xFFFF) {
        ++glyph;
        in_sequence = false;
        continue;
      }
      if (u == 0xFFFE) {
        in_sequence = true;
        continue;
      }
    } else {
      const std::uint8_t b = d[at];
      // PSF 2 stores UTF-8, where 0xFF and 0xFE never occur, so they serve as markers and must be
      // tested before decoding.
      if (b == 0xFF) {
        ++at;
        ++glyph;
        in_sequence = false;
        continue;
      }
      if (b == 0xFE) {
        ++at;
        in_sequence = true;
        continue;
      }
      const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
      u = len == 1 ? b : b & (0x7F >> len);
      for (int i = 1; i < len && at + i < d.size(); ++i)
        u = (u << 6) | (d[at + i] & 0x3F);
      at += len;
    }
    // emplace keeps the first glyph listed for a code point; later duplicates are ignored.
    if (!in_sequence) f.glyph_of.emplace(u, glyph);
  }
  return f;
}

cp437_font make_cp437_font(const console_font& font) {
  cp437_font out;
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    std::vector<std::uint8_t> g(static_cast<std::size_t>(font.height), 0);
    if (code != 0) {
      // The font's own glyph wins, then the drawn one, then the look-alike. If all fail, g stays
      // blank and stood_in is not raised.
      auto found = font.glyph_of.find(pc::cp437_to_unicode(code));
      if (found != font.glyph_of.end()) {
        g = font.glyphs[found->second];
      } else if (auto drawn = drawn_glyph(code, font.height)) {
        g = *drawn;
        ++out.stood_in;
      } else if (auto look_alike =
                     font.glyph_of.find(static_cast<char32_t>(pc::ascii_fallback(code)));
                 look_alike != font.glyph_of.end()) {
        g = font.glyphs[look_alike->second];
        ++out.stood_in;
      }
    }
    // Every code adds exactly height bytes, blanks included, so a glyph starts at code times
    // height: at height 16, code 65 starts at byte 1040.
    out.bitmaps.insert(out.bitmaps.end(), g.begin(), g.end());
  }
  return out;
}

}  // namespace zolt::web
