/*
 * Checks that vformat returns the whole text, whatever its length and even with a NUL inside,
 * through a variadic wrapper that builds the va_list it takes.
 */
#include "console/format.h"

#include <gtest/gtest.h>

#include <string>

namespace zolt {
namespace {

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...) {
  std::va_list args;
  va_start(args, f);
  std::string text = vformat(f, args);
  va_end(args);
  return text;
}

TEST(vformat, formats_texts_of_any_length_whole) {
  EXPECT_EQ(format("%s Y/N %d", "Again?", 7), "Again? Y/N 7");
  EXPECT_EQ(format("%s", ""), "");
  // The explicit length 3 is needed: built from the literal alone, the expected string would end
  // at the NUL.
  EXPECT_EQ(format("a%cb", '\0'), std::string("a\0b", 3));
  // Around the length where a short text stops fitting the first pass.
  for (const std::size_t length : {254, 255, 256, 257, 5000}) {
    SCOPED_TRACE(length);
    const std::string body(length - 3, 'x');
    EXPECT_EQ(format("%send", body.c_str()), body + "end");
  }
}

}  // namespace
}  // namespace zolt
