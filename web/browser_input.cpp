// Browser keys and the page's frame.
#include "web/browser_input.h"

#include <utility>

#include "console/view.h"
#include "pc/cp437.h"

namespace zolt::web {
namespace {

// Turns a browser key name into a PC character and scan code, and separately copies the screen
// into a frame for painting. browser_key tries the word-named keys first, then function keys, then
// a single character, which single_code_point decodes before it becomes a control code or a code
// page 437 character. compose_frame takes cells and cursor from the view helpers and writes into a
// frame the caller owns. Neither path keeps state between calls.
struct named_key {
  std::string_view name;
  key_event key;
};

// The keys that KeyboardEvent names by a word rather than by their character.
constexpr named_key NAMED_KEYS[] = {
    {"Enter", {KEY_ENTER, SCAN_ENTER}},
    {"Escape", {KEY_ESC, SCAN_ESC}},
    {"Backspace", {KEY_BACKSPACE, SCAN_BACKSPACE}},
    {"Tab", {KEY_TAB, SCAN_TAB}},
    {"ArrowUp", {0, SCAN_UP}},
    {"ArrowDown", {0, SCAN_DOWN}},
    {"ArrowLeft", {0, SCAN_LEFT}},
    {"ArrowRight", {0, SCAN_RIGHT}},
    {"Home", {0, SCAN_HOME}},
    {"End", {0, SCAN_END}},
    {"PageUp", {0, SCAN_PGUP}},
    {"PageDown", {0, SCAN_PGDN}},
    {"Insert", {0, SCAN_INS}},
    {"Delete", {0, SCAN_DEL}},
};

// The one code point of a UTF-8 string, or none when it holds more or is not UTF-8.
std::optional<char32_t> single_code_point(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(s[0]);
  // The high bits of the lead byte give the length; a continuation byte such as 0x80 gives 0 and
  // is refused.
  std::size_t len = b0 < 0x80           ? 1
                    : (b0 >> 5) == 0x6  ? 2
                    : (b0 >> 4) == 0xE  ? 3
                    : (b0 >> 3) == 0x1E ? 4
                                        : 0;
  if (len == 0 || s.size() != len) return std::nullopt;
  // The mask keeps the lead byte's payload, and each later byte adds six bits: E2 82 AC gives 0x2,
  // then 0x82, then 0x20AC.
  char32_t cp = len == 1 ? b0 : b0 & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b >> 6) != 0x2) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  return cp;
}

}  // namespace

std::optional<key_event> browser_key(std::string_view key, bool ctrl, bool alt) {
  if (alt) return std::nullopt;
  for (const named_key& k : NAMED_KEYS)
    if (k.name == key) return k.key;
  // A lone "F" is too short for this branch and goes on as a letter; "F11" enters it and gives
  // none.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int n = 0;
    for (char c : key.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 10) return key_event{0, static_cast<std::uint8_t>(SCAN_F1 + n - 1)};
    return std::nullopt;
  }
  const std::optional<char32_t> cp = single_code_point(key);
  if (!cp) return std::nullopt;
  if (ctrl) {
    // Ctrl with a letter or one of @ [ \ ] ^ _ gives the control code, as on the PC;
    // Ctrl-@ (Ctrl-2) has no character.
    char32_t c = *cp;
    if (c == '2') c = '@';
    if (c == '6') c = '^';
    if (c == '-') c = '_';
    // Folding to upper case lets one range test serve both cases: 'c' 0x63 becomes 0x43, and its
    // low five bits give code 3.
    if (c >= 'a' && c <= 'z') c -= 0x20;
    if (c < 0x40 || c > 0x5F) return std::nullopt;
    const auto code = static_cast<std::uint8_t>(c & 0x1F);
    if (code == KEY_CTRL_AT) return key_event{0, SCAN_2};
    return key_event{code, US_KEY_SCAN[code]};
  }
  if (*cp < 0x20 || *cp == 0x7F) return std::nullopt;
  const int code = pc::unicode_to_cp437(*cp);
  if (code < 0) return std::nullopt;
  const auto ch = static_cast<std::uint8_t>(code);
  // The scan table is indexed only by codes below 0x80; higher characters carry scan code 0.
  return key_event{ch, ch < 0x80 ? US_KEY_SCAN[ch] : std::uint8_t{0}};
}

void compose_frame(const screen& model, const std::optional<pointer_overlay>& pointer, frame& f) {
  f.lines = model.lines();
  for (int r = 0; r < f.lines; ++r) {
    for (int c = 0; c < screen::COLUMNS; ++c) {
      const screen_cell cell = shown_cell(model, pointer, r, c);
      const std::size_t i = static_cast<std::size_t>(r * screen::COLUMNS + c) * 2;
      f.cells[i] = cell.ch;
      f.cells[i + 1] = cell.attr;
    }
  }
  const std::optional<cursor_place> cursor = shown_cursor(model);
  // With the cursor hidden, the row and column keep their earlier values, so they count only when
  // this is true.
  f.cursor_visible = cursor.has_value();
  if (cursor) {
    f.cursor_row = cursor->row;
    f.cursor_col = cursor->col;
  }
}

}  // namespace zolt::web
