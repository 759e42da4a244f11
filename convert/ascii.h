// Letter case for zolt-convert: format names, file endings and rules are matched in any
// case, by ASCII alone, so that the locale cannot change what matches.
#pragma once

#include <string>
#include <string_view>

namespace zolt::convert {

// s with A to Z made a to z; every other byte stays as it is.
inline std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace zolt::convert
