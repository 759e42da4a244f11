#include "tests/support/screen_text.h"

namespace zolt::testing {

std::string row_text(const screen& s, int row) {
  std::string text;
  for (int c = 0; c < screen::COLUMNS; ++c)
    text += static_cast<char>(s.at(row, c).ch);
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

}  // namespace zolt::testing
