#include "console/format.h"

#include <cstdio>

namespace zolt {

std::string vformat(const char* format, std::va_list args) {
  // Most texts are short: one pass into a small buffer, a second only for a longer one.
  char small[256];
  std::va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  if (n < 0) {
    va_end(again);
    return {};
  }
  const auto length = static_cast<std::size_t>(n);
  if (length < sizeof small) {
    va_end(again);
    return std::string(small, length);
  }
  std::string big(length + 1, '\0');
  std::vsnprintf(big.data(), big.size(), format, again);
  va_end(again);
  big.resize(length);
  return big;
}

}  // namespace zolt
