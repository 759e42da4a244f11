// The web page's font: console fonts of both PSF versions read from memory, the code page
// 437 font drawn from them (the font's own glyphs, blocks and shades by rule, look-alikes),
// damaged fonts refused with a reason, and the two Debian VGA fonts the page is built from.
#include "web/console_font.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/gzip.h"

namespace zolt::web {
namespace {

using bytes = std::vector<std::uint8_t>;

// Small PSF fonts are built byte by byte, read with read_psf, drawn by make_cp437_font and
// compared one character code at a time. The same GLYPHS go into psf1 and psf2, so both formats
// must lead to the same bitmaps, and most damaged files are good ones with a few bytes changed or
// cut off. The last two tests use installed fonts and run font_tool as a separate process. Each
// glyph built here must have exactly H rows, as the builders copy rows unchecked and write H into
// the headers.
constexpr int H = 4;  // the height of the fonts built here

// A glyph's table entry holds its single code points first and a sequence after them, which is why
// the two are kept apart.
struct test_glyph {
  bytes rows;                      // H rows
  std::vector<char32_t> singles;   // the code points it shows
  std::vector<char32_t> sequence;  // a sequence it shows, which alone maps no code point
};

// The order matters: expected bitmaps are taken by index (1 is A, 2 is e, 4 the half block), and
// the test of a cut table counts bytes over the first two entries.
const std::vector<test_glyph> GLYPHS = {
    {{0x00, 0x00, 0x00, 0x00}, {U' '}, {}},
    {{0x18, 0x24, 0x3C, 0x24}, {U'A'}, {}},
    {{0x00, 0x38, 0x7C, 0x38}, {U'e'}, {}},
    // B with a combining accent: no glyph for a plain B.
    {{0x81, 0x42, 0x24, 0x18}, {}, {U'B', 0x0301}},
    // The font's own upper half block, also shown for the full block.
    {{0x3C, 0x5A, 0x5A, 0x3C}, {0x2580, 0x2588}, {}},
};

// Low byte first, as PSF stores its numbers: 0xFFFE is written as FE FF.
void put16(bytes& d, unsigned v) {
  d.push_back(static_cast<std::uint8_t>(v & 0xFF));
  d.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low byte first again: 0x864AB572 becomes 72 B5 4A 86.
void put32(bytes& d, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    d.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// One to three bytes, which reaches U+FFFF; code points given here must not go beyond that. U+2580
// becomes E2 96 80.
void put_utf8(bytes& d, char32_t u) {
  if (u < 0x80) {
    d.push_back(static_cast<std::uint8_t>(u));
  } else if (u < 0x800) {
    // The shift binds tighter than the |, so the marker bits are added to the shifted value:
    // U+0301 becomes CC 81.
    d.push_back(static_cast<std::uint8_t>(0xC0 | u >> 6));
    d.push_back(static_cast<std::uint8_t>(0x80 | (u & 0x3F)));
  } else {
    d.push_back(static_cast<std::uint8_t>(0xE0 | u >> 12));
    d.push_back(static_cast<std::uint8_t>(0x80 | (u >> 6 & 0x3F)));
    d.push_back(static_cast<std::uint8_t>(0x80 | (u & 0x3F)));
  }
}

// A PSF 1 font of 256 glyphs (512 with the glyphs given placed from 256 on), its Unicode
// table in UCS-2.
bytes psf1(const std::vector<test_glyph>& glyphs, bool with_512 = false) {
  // In the large font the five glyphs sit at 256 to 260, so a reader that kept glyph numbers in
  // one byte would pick fillers instead.
  const std::size_t first = with_512 ? 256 : 0;
  const std::size_t count = with_512 ? 512 : 256;
  // After the two magic bytes come the flags and the height. Flag 2 announces a Unicode table and
  // flag 1 makes it 512 glyphs, hence 3 for both; the width is not stored, since PSF 1 is always 8
  // pixels wide.
  bytes d = {0x36, 0x04, static_cast<std::uint8_t>(with_512 ? 3 : 2), H};
  for (std::size_t g = 0; g < count; ++g) {
    const bool given = g >= first && g - first < glyphs.size();
    // The filler rows of 0x99 match no expected bitmap, so a wrong glyph number shows up as a
    // mismatch.
    const bytes rows = given ? glyphs[g - first].rows : bytes(H, 0x99);
    d.insert(d.end(), rows.begin(), rows.end());
  }
  // Entries belong to glyphs by position alone, so a filler needs its end mark too; leaving one
  // out would shift the code points of the glyphs after it.
  for (std::size_t g = 0; g < count; ++g) {
    if (g >= first && g - first < glyphs.size()) {
      const test_glyph& t = glyphs[g - first];
      for (char32_t u : t.singles)
        put16(d, u);
      if (!t.sequence.empty()) {
        // 0xFFFE opens a sequence that runs to the next mark, so single code points written after
        // it would be taken as part of it.
        put16(d, 0xFFFE);
        for (char32_t u : t.sequence)
          put16(d, u);
      }
    }
    put16(d, 0xFFFF);
  }
  return d;
}

// A PSF 2 font of just these glyphs, its Unicode table in UTF-8.
bytes psf2(const std::vector<test_glyph>& glyphs, std::uint32_t width = 8) {
  bytes d;
  put32(d, 0x864AB572);
  // Version, header size, flags, glyph count, bytes per glyph, height and width follow the magic,
  // at offsets 4 to 28. The damage test overwrites them by offset. Bytes per glyph equals the
  // height because a row of 8 pixels is one byte; another width changes only the header, not the
  // rows.
  for (std::uint32_t v : {0u, 32u, 1u, static_cast<std::uint32_t>(glyphs.size()),
                          static_cast<std::uint32_t>(H), static_cast<std::uint32_t>(H), width})
    put32(d, v);
  for (const test_glyph& t : glyphs)
    d.insert(d.end(), t.rows.begin(), t.rows.end());
  for (const test_glyph& t : glyphs) {
    for (char32_t u : t.singles)
      put_utf8(d, u);
    if (!t.sequence.empty()) {
      // 0xFE and 0xFF never occur in UTF-8, so they can mark a sequence and the end of an entry
      // without being mistaken for text.
      d.push_back(0xFE);
      for (char32_t u : t.sequence)
        put_utf8(d, u);
    }
    d.push_back(0xFF);
  }
  return d;
}

// There is no range check here: bitmaps must hold 256 glyphs of this height, which is why callers
// assert its size first.
bytes glyph(const cp437_font& f, int code, int height) {
  const auto at = f.bitmaps.begin() + code * height;
  return bytes(at, at + height);
}

TEST(console_font, the_font_s_glyphs_then_rules_then_look_alikes) {
  const bytes BLANK(H, 0);
  // The rows of GLYPHS[4] look like neither a half nor a full block, so a match at 0xDF or 0xDB
  // proves that the font's glyph won over the rule. The ruled shades alternate two rows: 88 22
  // lights two pixels of eight, AA 55 four and 77 DD six.
  const struct {
    int code;
    bytes expected;
    const char* why;
  } cases[] = {
      {0x41, GLYPHS[1].rows, "the font's A"},
      {0x65, GLYPHS[2].rows, "the font's e"},
      {0x82, GLYPHS[2].rows, "e for the missing e acute"},
      {0x8A, GLYPHS[2].rows, "e for the missing e grave"},
      {0x42, BLANK, "no plain B, only B in a sequence, and no look-alike"},
      {0x5A, BLANK, "no Z and no look-alike"},
      {0x00, BLANK, "code 0 is blank"},
      {0xDF, GLYPHS[4].rows, "the font's upper half before the rule's"},
      {0xDB, GLYPHS[4].rows, "the glyph's second code point"},
      {0xB0, {0x88, 0x22, 0x88, 0x22}, "light shade by rule"},
      {0xB1, {0xAA, 0x55, 0xAA, 0x55}, "medium shade by rule"},
      {0xDC, {0x00, 0x00, 0xFF, 0xFF}, "lower half by rule"},
      {0xB2, {0x77, 0xDD, 0x77, 0xDD}, "dark shade by rule"},
      {0xDD, {0xF0, 0xF0, 0xF0, 0xF0}, "left half by rule"},
      {0xDE, {0x0F, 0x0F, 0x0F, 0x0F}, "right half by rule"},
  };
  const struct {
    const char* name;
    bytes file;
  } fonts[] = {
      {"PSF 1", psf1(GLYPHS)},
      {"PSF 1 of 512 glyphs", psf1(GLYPHS, true)},
      {"PSF 2", psf2(GLYPHS)},
  };
  for (const auto& font : fonts) {
    SCOPED_TRACE(font.name);
    std::string error;
    const std::optional<console_font> read = read_psf(font.file, error);
    // The test must stop here on failure, since the next lines dereference the result.
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->height, H);
    const cp437_font made = make_cp437_font(*read);
    ASSERT_EQ(made.bitmaps.size(), 256u * H);
    for (const auto& c : cases)
      EXPECT_EQ(glyph(made, c.code, H), c.expected) << c.why;
  }
}

TEST(console_font, a_unicode_table_cut_short_maps_what_it_holds) {
  // The table bytes kept are the space, its end mark and the A: 2 + 2 + 2 bytes in PSF 1, 1 + 1 +
  // 1 in PSF 2. The A thus has no end mark and must be mapped all the same.
  const struct {
    const char* name;
    bytes file;
    std::size_t kept;  // the bytes kept: the table up to the A, then the start of a character
  } cases[] = {
      {"PSF 1", psf1(GLYPHS), 4 + 256 * H + 6},
      {"PSF 2", psf2(GLYPHS), 32 + GLYPHS.size() * H + 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bytes file(c.file.begin(), c.file.begin() + static_cast<std::ptrdiff_t>(c.kept));
    // This one byte is half of a 16-bit entry in PSF 1 and the first of three UTF-8 bytes in PSF
    // 2, so in both the table ends inside a character.
    file.push_back(0xE2);
    std::string error;
    const std::optional<console_font> read = read_psf(file, error);
    ASSERT_TRUE(read) << error;
    const cp437_font made = make_cp437_font(*read);
    EXPECT_EQ(glyph(made, 'A', H), GLYPHS[1].rows);
    // The bitmap of e is still in the file, but its table entry was cut away, so nothing leads to
    // it.
    EXPECT_EQ(glyph(made, 'e', H), bytes(H, 0));
  }
}

TEST(console_font, damaged_fonts_are_refused_with_a_reason) {
  // Overwrites four bytes, low byte first, in its own copy of the file, so calls can be nested to
  // damage two fields. The offset must leave room for all four.
  const auto with = [](bytes d, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      d[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    return d;
  };
  bytes no_table = psf1(GLYPHS);
  // The table's bytes are still there; only the flag announcing them is gone.
  no_table[2] = 0;
  bytes psf1_cut = psf1(GLYPHS);
  // That leaves the 4 header bytes and 96 of the 1024 glyph bytes.
  psf1_cut.resize(100);
  bytes header_only = psf2(GLYPHS);
  // The magic is whole, but 20 bytes are fewer than the 32 of the header.
  header_only.resize(20);
  // The two huge values catch sums done in 32 bits: 0xFFFFFFFF glyphs of 4 bytes plus the header
  // of 32 wrap round to 28, and a header size of 0xFFFFFFF0 plus 20 glyph bytes to 4, both of
  // which would seem to fit the file.
  const struct {
    const char* name;
    bytes file;
    const char* error;
  } cases[] = {
      {"empty", {}, "not a PSF console font"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "not a PSF console font"},
      {"PSF 2 header cut short", header_only, "not a PSF console font"},
      {"PSF 1 glyphs cut short", psf1_cut,
       "the font's glyphs are not 8 pixels wide or are cut short"},
      {"PSF 1 without a table", no_table, "the font has no Unicode table"},
      {"PSF 2 without a table", with(psf2(GLYPHS), 12, 0), "the font has no Unicode table"},
      {"9 pixels wide", psf2(GLYPHS, 9), "the font is not 8 pixels wide"},
      {"bytes per glyph not the height", with(psf2(GLYPHS), 20, 2 * H),
       "the font's glyphs are not 8 pixels wide or are cut short"},
      {"too tall", with(with(psf2(GLYPHS), 20, 300), 24, 300),
       "the font's glyphs are not 8 pixels wide or are cut short"},
      {"four thousand million glyphs", with(psf2(GLYPHS), 16, 0xFFFFFFFF),
       "the font's glyphs are not 8 pixels wide or are cut short"},
      {"glyphs past the end", with(psf2(GLYPHS), 8, 0xFFFFFFF0),
       "the font's glyphs are not 8 pixels wide or are cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(read_psf(c.file, error));
    EXPECT_EQ(error, c.error);
  }
}

// The fonts of Debian's console-setup-linux that tools/web makes the page's fonts of.
bytes debian_font(const std::string& name) {
  const std::string path = "/usr/share/consolefonts/" + name + ".psf.gz";
  std::ifstream in(path, std::ios::binary);
  // ASSERT works only in functions returning void, so a missing font is recorded as a failure and
  // the function goes on.
  EXPECT_TRUE(in) << path << " is missing: install console-setup-linux";
  // Without the parentheses round the first argument this line would declare a function instead of
  // a string.
  const std::string packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string font = convert::gunzip(packed, 1 << 20);
  return bytes(font.begin(), font.end());
}

TEST(console_font, the_page_s_fonts_from_debian_s_vga_fonts) {
  for (const auto& [name, height] : {std::pair{"Uni2-VGA16", 16}, std::pair{"Uni2-VGA8", 8}}) {
    SCOPED_TRACE(name);
    std::string error;
    const std::optional<console_font> read = read_psf(debian_font(name), error);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->height, height);
    const cp437_font made = make_cp437_font(*read);
    ASSERT_EQ(made.bitmaps.size(), 256u * static_cast<std::size_t>(height));

    const auto h = static_cast<std::size_t>(height);
    const bytes blank(h, 0x00), full(h, 0xFF);
    // Each half starts as the opposite whole and has its rows from height / 2 on overwritten: rows
    // 8 to 15 of 16, or 4 to 7 of 8.
    bytes lower = blank, upper = full;
    std::fill(lower.begin() + height / 2, lower.end(), 0xFF);
    std::fill(upper.begin() + height / 2, upper.end(), 0x00);
    EXPECT_EQ(glyph(made, 0x00, height), blank);
    EXPECT_EQ(glyph(made, ' ', height), blank);
    EXPECT_NE(glyph(made, 'A', height), blank);
    // The bitmap is looked up by code point in the font as read, so this checks that the glyph is
    // carried over unchanged.
    EXPECT_EQ(glyph(made, 'A', height), read->glyphs[read->glyph_of.at(U'A')]);
    // The font's own e acute, not the look-alike e.
    EXPECT_NE(glyph(made, 0x82, height), glyph(made, 'e', height));
    EXPECT_NE(glyph(made, 0x82, height), blank);
    EXPECT_EQ(glyph(made, 0xDB, height), full);
    EXPECT_EQ(glyph(made, 0xDC, height), lower);
    EXPECT_EQ(glyph(made, 0xDF, height), upper);
  }
}

// tools/web runs font_tool for every build: it says nothing unless asked, and what -v tells
// is said in words.
TEST(console_font, the_tool_is_quiet_unless_asked_and_then_says_what_it_made) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zolt-font-tool-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const bytes font = psf1(GLYPHS);
  // The stream is a temporary and closes at the end of this statement, so the font is fully
  // written before the tool reads it.
  std::ofstream(dir / "font.psf", std::ios::binary)
      .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
  // The flags are joined straight to the program's name and so must bring their own leading space.
  // The shell's 2> empties the err file on each run, so the text returned belongs to that run
  // alone.
  const auto run = [&](const std::string& flags) {
    const std::string command = std::string(ZOLT_FONT_TOOL) + flags + " " +
                                (dir / "font.psf").string() + " " + (dir / "font.bin").string() +
                                " 2>" + (dir / "err").string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream err(dir / "err");
    return std::string(std::istreambuf_iterator<char>(err), {});
  };
  EXPECT_EQ(run(""), "");
  const std::string told = run(" -v");
  EXPECT_NE(told.find("the 256 characters of code page 437 in 8 x "), std::string::npos) << told;
  EXPECT_NE(told.find(" are not in "), std::string::npos) << told;
  EXPECT_EQ(told.find("stood in for"), std::string::npos) << told;
  // The checks above are EXPECTs, which carry on after a failure, so the folder is removed even
  // when one of them fails.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zolt::web
