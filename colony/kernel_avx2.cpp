// The AVX2 kernel: four rows a vector, changed cells drawn sixteen at a time. Compiled for
// its instruction sets function by function (ZOLT_AVX2_TARGET), so that the rest of the
// file, and the program, runs on any x86-64.
#include "colony/kernels.h"

#ifdef ZOLT_HAVE_X86_KERNELS

#include "colony/passes.h"

namespace zolt::kernels {

namespace {

using namespace passes;

typedef word word4 __attribute__((vector_size(8 * AVX2_LANES)));
typedef std::uint16_t cells16 __attribute__((vector_size(32)));

[[gnu::target(ZOLT_AVX2_TARGET)]] void next_avx2(rows& p, word runs, near_columns near) {
  next_near<word4, AVX2_LANES>(p, runs, near);
}

// Draws a row's changed cells sixteen at a time (the low word four groups, the high word,
// which holds the last 16 columns, one): each cell's look and whether it changed are spread
// from the bits to whole cells by comparing them with the bit of its place.
struct draw_by_vectors {
  [[gnu::always_inline]] static void groups(std::uint16_t* line, word changed, word now, int count,
                                            const draw_looks& looks) {
    const std::uint16_t DEAD = looks.shown[0], ALIVE = looks.shown[1];
    const cells16 place = {1,      2,      4,       8,       16,      32,      64,      128,
                           1 << 8, 1 << 9, 1 << 10, 1 << 11, 1 << 12, 1 << 13, 1 << 14, 1 << 15};
    const cells16 zero{};
    for (int g = 0; g < count; ++g) {
      const auto c16 = static_cast<std::uint16_t>(changed >> 16 * g);
      const auto n16 = static_cast<std::uint16_t>(now >> 16 * g);
      const cells16 mask = reinterpret_cast<cells16>((place & c16) != zero);
      const cells16 alive = reinterpret_cast<cells16>((place & n16) != zero);
      const cells16 look = DEAD ^ (alive & static_cast<std::uint16_t>(DEAD ^ ALIVE));
      cells16 w;
      std::memcpy(&w, line + 16 * g, sizeof w);
      w ^= (w ^ look) & mask;
      std::memcpy(static_cast<void*>(line + 16 * g), &w, sizeof w);
    }
  }
  // Every group is drawn, its cells that did not change left as they are; a test of each
  // group before drawing it cost a dense soup more than the groups it spared. Only the high
  // word's group is left out when the high word cannot change.
  template <unsigned PARTS>
  [[gnu::always_inline]] static void row(std::uint16_t* line, word lo, word hi, word now_lo,
                                         word now_hi, const draw_looks& looks) {
    groups(line, lo, now_lo, 4, looks);
    if constexpr ((PARTS & HI_PART) != 0) groups(line + 64, hi, now_hi, 1, looks);
  }
};

[[gnu::target(ZOLT_AVX2_TARGET)]] change_summary apply_avx2(rows& p, word runs, near_columns near,
                                                            const colony_looks& looks) {
  return apply_near<draw_by_vectors>(p, runs, near, looks);
}

}  // namespace

bool avx2_supported() {
  __builtin_cpu_init();
  return true ZOLT_AVX2_FEATURES(ZOLT_CPU_HAS, ZOLT_CPU_HAS);
}

[[gnu::target(ZOLT_AVX2_TARGET), gnu::flatten]] void avx2_step(colony& col) {
  kernel_steps::generation<next_avx2, apply_avx2>(col);
}

}  // namespace zolt::kernels

#endif
