// The x86-64-v2 kernel, for the processors without AVX2: two rows a 128-bit vector, the
// processor's own population count, changed cells drawn eight at a time. Compiled for its
// instruction sets function by function (ZOLT_SSE42_TARGET), so that the rest of the file,
// and the program, runs on any x86-64.
#include "colony/kernels.h"

#ifdef ZOLT_HAVE_X86_KERNELS

#include "colony/passes.h"

namespace zolt::kernels {

namespace {

using namespace passes;

typedef word word2 __attribute__((vector_size(8 * SSE42_LANES)));
typedef std::uint16_t cells8 __attribute__((vector_size(16)));

[[gnu::target(ZOLT_SSE42_TARGET)]] void next_sse42(rows& p, word runs, near_columns near) {
  next_near<word2, SSE42_LANES>(p, runs, near);
}

// Draws a row's changed cells eight at a time (the low word eight groups, the high word,
// which holds the last 16 columns, two): each cell's look and whether it changed are spread
// from the bits to whole cells by comparing them with the bit of its place.
struct draw_by_vectors {
  [[gnu::always_inline]] static void groups(std::uint16_t* line, word changed, word now, int count,
                                            const draw_looks& looks) {
    const std::uint16_t DEAD = looks.shown[0], ALIVE = looks.shown[1];
    const cells8 place = {1, 2, 4, 8, 16, 32, 64, 128};
    const cells8 zero{};
    for (int g = 0; g < count; ++g) {
      const auto c8 = static_cast<std::uint16_t>(changed >> 8 * g & 0xFF);
      const auto n8 = static_cast<std::uint16_t>(now >> 8 * g & 0xFF);
      const cells8 mask = reinterpret_cast<cells8>((place & c8) != zero);
      const cells8 alive = reinterpret_cast<cells8>((place & n8) != zero);
      const cells8 look = DEAD ^ (alive & static_cast<std::uint16_t>(DEAD ^ ALIVE));
      cells8 w;
      std::memcpy(&w, line + 8 * g, sizeof w);
      w ^= (w ^ look) & mask;
      std::memcpy(static_cast<void*>(line + 8 * g), &w, sizeof w);
    }
  }
  template <unsigned PARTS>
  [[gnu::always_inline]] static void row(std::uint16_t* line, word lo, word hi, word now_lo,
                                         word now_hi, const draw_looks& looks) {
    groups(line, lo, now_lo, 8, looks);
    if constexpr ((PARTS & HI_PART) != 0) groups(line + 64, hi, now_hi, 2, looks);
  }
};

[[gnu::target(ZOLT_SSE42_TARGET)]] change_summary apply_sse42(rows& p, word runs, near_columns near,
                                                              const colony_looks& looks) {
  return apply_near<draw_by_vectors>(p, runs, near, looks);
}

}  // namespace

bool sse42_supported() {
  __builtin_cpu_init();
  return true ZOLT_SSE42_FEATURES(ZOLT_CPU_HAS, ZOLT_CPU_HAS);
}

[[gnu::target(ZOLT_SSE42_TARGET), gnu::flatten]] void sse42_step(colony& col) {
  kernel_steps::generation<next_sse42, apply_sse42>(col);
}

}  // namespace zolt::kernels

#endif
