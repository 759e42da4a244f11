// How much of its full load a long-running test takes on: 1 normally, less in slow builds
// (sanitizers, debug), set through the environment variable ZOLT_TEST_SCALE.
#pragma once

namespace zolt::testing {

// ZOLT_TEST_SCALE as a number between 0 and 1, or 1 when it is unset or not such a number.
double test_scale();

}  // namespace zolt::testing
