// The two text screens the program runs on, each with all it decides: 80 x 25 on any
// display, 80 x 43 on an EGA or VGA. A pattern file's header letter says which one it was
// saved on, and a generation evaluates one grid row more than the screen has lines.
#pragma once

#include <optional>

namespace zolt::pc {

struct text_screen {
  int lines;      // the lines the screen shows
  int row_limit;  // the last grid row a generation evaluates there, lines + 1
  char header;    // the first character of a pattern file saved there
  friend bool operator==(const text_screen&, const text_screen&) = default;
};

inline constexpr text_screen SHORT_SCREEN = {25, 26, 'C'};
inline constexpr text_screen TALL_SCREEN = {43, 44, 'E'};

// The screen of a cycle whose display probe answered is_ega.
constexpr const text_screen& screen_for(bool is_ega) {
  return is_ega ? TALL_SCREEN : SHORT_SCREEN;
}
// The screen of so many lines: the tall one for 43, the short one otherwise.
constexpr const text_screen& screen_of_lines(int lines) {
  return screen_for(lines == TALL_SCREEN.lines);
}
// The screen a pattern file's header letter names; nullopt for any other letter.
constexpr std::optional<text_screen> screen_of_header(char header) {
  if (header == TALL_SCREEN.header) return TALL_SCREEN;
  if (header == SHORT_SCREEN.header) return SHORT_SCREEN;
  return std::nullopt;
}

}  // namespace zolt::pc
