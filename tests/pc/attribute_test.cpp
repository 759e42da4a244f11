#include "pc/attribute.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zolt::pc {
namespace {

TEST(attribute, foreground_background_and_blink) {
  const struct {
    std::uint8_t attr;
    int fg, bg;
    bool blinks, bright;
  } rows[] = {
      {0x00, 0, 0, false, false}, {0x07, 7, 0, false, false}, {0x1F, 15, 1, false, true},
      {0x70, 0, 7, false, false}, {0x8E, 14, 0, true, true},  {0xF0, 0, 7, true, false},
      {0xFF, 15, 7, true, true},  {0x4C, 12, 4, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "attribute 0x" << std::hex << +row.attr);
    EXPECT_EQ(foreground(row.attr), row.fg);
    EXPECT_EQ(background(row.attr), row.bg);
    EXPECT_EQ(blinks(row.attr), row.blinks);
    EXPECT_EQ(is_bright(foreground(row.attr)), row.bright);
  }
  EXPECT_EQ(base_colour(14), 6) << "yellow brightens brown";
  EXPECT_EQ(base_colour(8), 0) << "dark grey brightens black";
}

TEST(attribute, palette_is_the_vga_text_palette) {
  // The first eight are 0x00 or 0xAA in each channel, brown's green halved; each bright form
  // adds 0x55 to every channel of its base colour, brown's green included.
  for (int c = 0; c < 8; ++c) {
    SCOPED_TRACE(testing::Message() << "colour " << c);
    const std::uint32_t base = TEXT_PALETTE[static_cast<std::size_t>(c)];
    const std::uint32_t red = (c & 4) ? 0xAA : 0, green = (c & 2) ? 0xAA : 0,
                        blue = (c & 1) ? 0xAA : 0;
    EXPECT_EQ(base, red << 16 | (c == 6 ? 0x55 : green) << 8 | blue);
    const std::uint32_t bright = TEXT_PALETTE[static_cast<std::size_t>(c + 8)];
    EXPECT_EQ(bright, (red + 0x55) << 16 | (green + 0x55) << 8 | (blue + 0x55));
  }
}

}  // namespace
}  // namespace zolt::pc
