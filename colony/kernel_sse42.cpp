// The x86-64-v2 kernel, for the processors without AVX2: two rows a 128-bit vector, the
// processor's own population count, changed cells drawn sixteen at a time. Compiled for its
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
typedef std::uint8_t bytes16 __attribute__((vector_size(16)));

[[gnu::target(ZOLT_SSE42_TARGET)]] void next_sse42(rows& p, word runs, near_columns near) {
  next_near<word2, SSE42_LANES>(p, runs, near);
}

// Up to this many changes in a row, drawing them one by one is still the quicker way.
constexpr int SOME_CHANGES = 8;

// Draws a row's changed cells sixteen at a time, two vectors of eight (the low word four
// groups, the high word, which holds the last 16 columns, one): the two bytes of a group's
// bits are spread over sixteen bytes by one shuffle, each kept where its place's bit is set,
// and widened to whole cells.
struct draw_by_vectors {
  // Whole cells from the bits of bytes B and B + 1 of bits: all ones where a bit is set.
  template <int B>
  [[gnu::always_inline]] static void spread(const bytes16& bits, cells8& first, cells8& second) {
    const bytes16 place = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const bytes16 b = __builtin_shufflevector(bits, bits, B, B, B, B, B, B, B, B, B + 1, B + 1,
                                              B + 1, B + 1, B + 1, B + 1, B + 1, B + 1);
    const bytes16 set = reinterpret_cast<bytes16>((b & place) == place);
    first = reinterpret_cast<cells8>(
        __builtin_shufflevector(set, set, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7));
    second = reinterpret_cast<cells8>(__builtin_shufflevector(set, set, 8, 8, 9, 9, 10, 10, 11, 11,
                                                              12, 12, 13, 13, 14, 14, 15, 15));
  }
  [[gnu::always_inline]] static void cells(std::uint16_t* at, const cells8& mask,
                                           const cells8& alive, const draw_looks& looks) {
    const std::uint16_t DEAD = looks.shown[0], ALIVE = looks.shown[1];
    const cells8 look = DEAD ^ (alive & static_cast<std::uint16_t>(DEAD ^ ALIVE));
    cells8 w;
    std::memcpy(&w, at, sizeof w);
    w ^= (w ^ look) & mask;
    std::memcpy(static_cast<void*>(at), &w, sizeof w);
  }
  // The 16 cells from column 8 * B of line.
  template <int B>
  [[gnu::always_inline]] static void group(std::uint16_t* line, const bytes16& changed,
                                           const bytes16& now, const draw_looks& looks) {
    cells8 mask[2], alive[2];
    spread<B>(changed, mask[0], mask[1]);
    spread<B>(now, alive[0], alive[1]);
    cells(line + 8 * B, mask[0], alive[0], looks);
    cells(line + 8 * B + 8, mask[1], alive[1], looks);
  }
  // Every group is drawn, its cells that did not change left as they are. Only the high
  // word's group is left out when the high word cannot change. A row of a few changes more
  // than draw_each's share is still drawn one by one: the five groups cost more.
  template <unsigned PARTS>
  [[gnu::always_inline]] static void row(std::uint16_t* line, word lo, word hi, word now_lo,
                                         word now_hi, const draw_looks& looks) {
    if (std::popcount(lo) + std::popcount(hi) <= SOME_CHANGES)
      return draw_each(line, lo, hi, now_lo, now_hi, looks);
    const bytes16 changed = reinterpret_cast<bytes16>(word2{lo, hi});
    const bytes16 now = reinterpret_cast<bytes16>(word2{now_lo, now_hi});
    group<0>(line, changed, now, looks);
    group<2>(line, changed, now, looks);
    group<4>(line, changed, now, looks);
    group<6>(line, changed, now, looks);
    if constexpr ((PARTS & HI_PART) != 0) group<8>(line, changed, now, looks);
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
