// Text that came from outside (file names, titles, typed options), made safe to write to a
// terminal in a message: printable ASCII stays, every other byte, and the backslash that
// introduces the escapes, becomes \xNN, so no byte can form a control sequence.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zolt {

inline std::string printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '\\') {
      out += c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", u);
      out += code;
    }
  }
  return out;
}

}  // namespace zolt
