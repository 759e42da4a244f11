// The PC's text attribute byte and the colours a VGA shows for it, as both devices need
// them: the low four bits are the foreground colour, the next three the background, and the
// top bit makes the character blink. Colours 8 to 15 are the bright forms of 0 to 7.
#pragma once

#include <array>
#include <cstdint>

namespace zolt::pc {

// The fills the screen is cleared to: blue on blue for every ordinary screen, cyan on blue
// for the pattern list.
inline constexpr std::uint8_t SCREEN_FILL = 0x11;
inline constexpr std::uint8_t LIST_FILL = 0x13;

// The 16 colours of the text palette as 0xRRGGBB, in the PC's order: black, blue, green,
// cyan, red, magenta, brown, light grey, then their bright forms (dark grey to white).
inline constexpr std::array<std::uint32_t, 16> TEXT_PALETTE = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The foreground colour of attr, 0 to 15.
constexpr int foreground(std::uint8_t attr) {
  return attr & 0x0F;
}
// The background colour of attr, 0 to 7: the top bit blinks rather than brightens.
constexpr int background(std::uint8_t attr) {
  return (attr >> 4) & 0x07;
}
// Whether attr's character blinks (its foreground turning to the background and back).
constexpr bool blinks(std::uint8_t attr) {
  return (attr & 0x80) != 0;
}

// Whether colour (0 to 15) is a bright one, and the colour of 0 to 7 it brightens.
constexpr bool is_bright(int colour) {
  return (colour & 8) != 0;
}
constexpr int base_colour(int colour) {
  return colour & 7;
}

}  // namespace zolt::pc
