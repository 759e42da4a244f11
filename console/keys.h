// Every key the program knows, as the PC keyboard gives it: its character code (code page
// 437) and its scan code (US layout), and key_event, the one struct that carries a keystroke
// from the terminal's input parser through the device and the console to the menus, the
// window kit and the picker.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zolt {

// One keystroke: ch is the character, scan the scan code of the key. ch 0 is a key without a
// character (an arrow, a function key), whose scan code then tells which key it was; a
// character typed as text, with no key of its own on the US layout, gives scan 0.
struct key_event {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const key_event&, const key_event&) = default;
};

// Character codes.
inline constexpr std::uint8_t KEY_CTRL_AT = 0x00;  // Ctrl-@, which has no character
inline constexpr std::uint8_t KEY_CTRL_C = 0x03;
inline constexpr std::uint8_t KEY_BACKSPACE = 0x08;
inline constexpr std::uint8_t KEY_TAB = 0x09;
inline constexpr std::uint8_t KEY_ENTER = 0x0D;
inline constexpr std::uint8_t KEY_CTRL_U = 0x15;
inline constexpr std::uint8_t KEY_CTRL_X = 0x18;
inline constexpr std::uint8_t KEY_ESC = 0x1B;
inline constexpr std::uint8_t KEY_DEL = 0x7F;

// Scan codes of the keys with a name of their own.
inline constexpr std::uint8_t SCAN_ESC = 0x01;
inline constexpr std::uint8_t SCAN_2 = 0x03;  // the key of Ctrl-@
inline constexpr std::uint8_t SCAN_BACKSPACE = 0x0E;
inline constexpr std::uint8_t SCAN_TAB = 0x0F;
inline constexpr std::uint8_t SCAN_ENTER = 0x1C;
inline constexpr std::uint8_t SCAN_F1 = 0x3B;  // F1 to F10 follow one another
inline constexpr std::uint8_t SCAN_F4 = 0x3E;
inline constexpr std::uint8_t SCAN_F5 = 0x3F;
inline constexpr std::uint8_t SCAN_F6 = 0x40;
inline constexpr std::uint8_t SCAN_F10 = 0x44;
inline constexpr std::uint8_t SCAN_HOME = 0x47;
inline constexpr std::uint8_t SCAN_UP = 0x48;
inline constexpr std::uint8_t SCAN_PGUP = 0x49;
inline constexpr std::uint8_t SCAN_LEFT = 0x4B;
inline constexpr std::uint8_t SCAN_RIGHT = 0x4D;
inline constexpr std::uint8_t SCAN_END = 0x4F;
inline constexpr std::uint8_t SCAN_DOWN = 0x50;
inline constexpr std::uint8_t SCAN_PGDN = 0x51;
inline constexpr std::uint8_t SCAN_INS = 0x52;
inline constexpr std::uint8_t SCAN_DEL = 0x53;

// The keys of the numeric keypad that have scan codes of their own; the others share theirs
// with the cursor keys (7 is Home, 8 Up, . Del, Enter Enter) or with the main keys.
inline constexpr std::uint8_t SCAN_PAD_STAR = 0x37;
inline constexpr std::uint8_t SCAN_PAD_MINUS = 0x4A;
inline constexpr std::uint8_t SCAN_PAD_5 = 0x4C;
inline constexpr std::uint8_t SCAN_PAD_PLUS = 0x4E;
// The scan codes of the keypad's digits 0 to 9.
inline constexpr std::array<std::uint8_t, 10> SCAN_PAD_DIGIT = {
    SCAN_INS,   SCAN_END,   SCAN_DOWN, SCAN_PGDN, SCAN_LEFT,
    SCAN_PAD_5, SCAN_RIGHT, SCAN_HOME, SCAN_UP,   SCAN_PGUP};

// The scan code of the US-layout key that types each ASCII code; control codes take the key
// of their letter, as Ctrl-letter does on the PC. 0 where no key types the code (DEL).
inline constexpr std::array<std::uint8_t, 128> US_KEY_SCAN = [] {
  std::array<std::uint8_t, 128> t{};
  const auto row = [&t](std::string_view keys, int first) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      t[static_cast<unsigned char>(keys[i])] = static_cast<std::uint8_t>(first + i);
    }
  };
  row("1234567890-=", 0x02);
  row("!@#$%^&*()_+", 0x02);
  row("qwertyuiop[]", 0x10);
  row("QWERTYUIOP{}", 0x10);
  row("asdfghjkl;'`", 0x1E);
  row("ASDFGHJKL:\"~", 0x1E);
  row("\\zxcvbnm,./", 0x2B);
  row("|ZXCVBNM<>?", 0x2B);
  row(" ", 0x39);
  for (int c = 1; c <= 26; ++c)
    t[c] = t['a' + c - 1];
  t[KEY_BACKSPACE] = SCAN_BACKSPACE;
  t[KEY_TAB] = SCAN_TAB;
  t[KEY_ENTER] = SCAN_ENTER;
  t[KEY_ESC] = SCAN_ESC;
  t[0x1C] = t['\\'];  // Ctrl-backslash
  t[0x1D] = t[']'];   // Ctrl-]
  t[0x1E] = t['6'];   // Ctrl-^, on the 6 key
  t[0x1F] = t['-'];   // Ctrl-_, on the minus key
  return t;
}();

}  // namespace zolt
