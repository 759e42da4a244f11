// The kernels of this build, each in a file of its own (kernel_portable.cpp, kernel_simd128.cpp,
// kernel_sse42.cpp, kernel_avx2.cpp, kernel_avx512.cpp) with the instruction sets it is compiled
// for, and what the table of kernels in colony.cpp takes from each: its lanes, its check and its
// step. For the colony's own files.
#pragma once

#include "colony/colony.h"

// The vector kernels need x86-64 and the vector extensions of GCC and Clang.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZOLT_HAVE_X86_KERNELS 1
#endif

// A kernel's instruction sets are named once, as a list that makes both its target attribute
// and its run-time check.
#define ZOLT_TARGET_FIRST(f) f
#define ZOLT_TARGET_NEXT(f) "," f
#define ZOLT_CPU_HAS(f) &&__builtin_cpu_supports(f)

namespace zolt {

// Makes a kernel's generation from its two passes (colony/passes.h): Next gives the next
// state of the rows whose neighbourhood changed, Apply moves it into the grid and draws it.
// Templates, so that each kernel's step is one function with its passes inlined, compiled
// for the kernel's instruction sets, so that neither pass is a call and the second's summary
// stays in registers. (A call through a pointer to each pass made the portable glider some
// 10 % slower, and the two calls and the summary handed back through memory were a fifth of
// an AVX-512 glider's generation.)
struct kernel_steps {
  // REQUIRES: a row changed in the last generation or was written since.
  template <auto Next, auto Apply>
  static void generation(colony& col) {
    col.tally_neighbours<Next>();
    col.apply_rules<Apply>();
  }
};

namespace kernels {

bool portable_supported();
void portable_step(colony& col);

// Two rows a 128-bit vector: the web page's kernel (SIMD128), and on other processors their
// own 128-bit vectors, which every one of them runs.
inline constexpr int SIMD128_LANES = 2;
bool simd128_supported();
void simd128_step(colony& col);

#ifdef ZOLT_HAVE_X86_KERNELS
// x86-64-v2, for the processors without AVX2: 128-bit vectors of two rows, and the
// processor's population count (without it, a call to the compiler's library for each).
#define ZOLT_SSE42_FEATURES(FIRST, NEXT) FIRST("sse4.2") NEXT("popcnt")
#define ZOLT_SSE42_TARGET ZOLT_SSE42_FEATURES(ZOLT_TARGET_FIRST, ZOLT_TARGET_NEXT)
inline constexpr int SSE42_LANES = 2;
bool sse42_supported();
[[gnu::target(ZOLT_SSE42_TARGET)]] void sse42_step(colony& col);

// The processor's population count and bit manipulation come with AVX2, but are checked on
// their own all the same.
#define ZOLT_AVX2_FEATURES(FIRST, NEXT) FIRST("avx2") NEXT("popcnt") NEXT("bmi")
#define ZOLT_AVX2_TARGET ZOLT_AVX2_FEATURES(ZOLT_TARGET_FIRST, ZOLT_TARGET_NEXT)
inline constexpr int AVX2_LANES = 4;
bool avx2_supported();
[[gnu::target(ZOLT_AVX2_TARGET)]] void avx2_step(colony& col);

// 512-bit words and masks, 16-bit lanes for the screen's cells (bw), the same on 256 bits
// for the last cells of a line (vl), and the population count of vectors for births and
// deaths.
#define ZOLT_AVX512_FEATURES(FIRST, NEXT) \
  FIRST("avx512f")                        \
  NEXT("avx512bw") NEXT("avx512vl") NEXT("avx512vpopcntdq") NEXT("popcnt") NEXT("bmi")
#define ZOLT_AVX512_TARGET ZOLT_AVX512_FEATURES(ZOLT_TARGET_FIRST, ZOLT_TARGET_NEXT)
inline constexpr int AVX512_LANES = 8;
bool avx512_supported();
[[gnu::target(ZOLT_AVX512_TARGET)]] void avx512_step(colony& col);
#endif

}  // namespace kernels

}  // namespace zolt
