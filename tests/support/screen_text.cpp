/*
 * Turns rows of the screen model into strings, each function building on the one before, from a
 * single row to a UTF-8 picture, and makes the inputs for such comparisons.
 */
#include "tests/support/screen_text.h"

namespace zolt::testing {

std::string row_text(const screen& s, int row) {
  std::string text;
  for (int c = 0; c < screen::COLUMNS; ++c)
    text += static_cast<char>(s.at(row, c).ch);
  // On a blank row the search gives npos, and adding 1 wraps it to 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string screen_text(const screen& s, int first, int last) {
  std::string text;
  for (int r = first; r <= last; ++r) {
    if (r > first) text += '\n';
    text += row_text(s, r);
  }
  return text;
}

std::string picture(const screen& s, int first, int last) {
  std::string out;
  for (const char ch : screen_text(s, first, last)) {
    // Where char is signed, 201 would be negative and match no case without this cast.
    switch (static_cast<std::uint8_t>(ch)) {
      case 201:
        out += "╔";
        break;
      case 187:
        out += "╗";
        break;
      case 200:
        out += "╚";
        break;
      case 188:
        out += "╝";
        break;
      case 205:
        out += "═";
        break;
      case 186:
        out += "║";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

std::string lines(std::string_view text) {
  // The condition counts as 1 or 0, so at most one leading newline is dropped.
  return std::string(text.substr(!text.empty() && text.front() == '\n'));
}

screen patterned_screen(int lines) {
  screen s;
  s.set_mode(lines);
  for (int r = 0; r < screen::MAX_LINES; ++r)
    for (int c = 0; c < screen::COLUMNS; ++c)
      s.at(r, c) = {static_cast<std::uint8_t>(r * 7 + c), static_cast<std::uint8_t>(r + c * 3)};
  return s;
}

}  // namespace zolt::testing
