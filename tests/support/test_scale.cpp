/*
 * Reads the environment afresh on each call, falling back to full load.
 */
#include "tests/support/test_scale.h"

#include <cstdlib>

namespace zolt::testing {

double test_scale() {
  const char* text = std::getenv("ZOLT_TEST_SCALE");
  if (!text) return 1.0;
  char* end = nullptr;
  const double scale = std::strtod(text, &end);
  // A numeric prefix is enough: "0.5x" gives 0.5, while "2", "0" and "nan" give 1.
  return end != text && scale > 0 && scale <= 1 ? scale : 1.0;
}

}  // namespace zolt::testing
