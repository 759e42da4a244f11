// The 128-bit kernel: two rows a vector, changed cells drawn sixteen at a time. Written in the
// vector extensions of GCC and Clang: in the web page, built with -msimd128, it is
// WebAssembly's SIMD128, its only kernel besides the portable one; elsewhere it compiles to
// the processor's own 128-bit vectors (SSE2 on any x86-64), so the native tests hold it to
// the reference too.
#include "colony/kernels.h"
#include "colony/passes.h"

namespace zolt::kernels {

namespace {

using namespace passes;

typedef word word2 __attribute__((vector_size(8 * SIMD128_LANES)));
typedef std::uint16_t cells8 __attribute__((vector_size(16)));

void next_simd128(rows& p, word runs, near_columns near) {
  next_near<word2, SIMD128_LANES>(p, runs, near);
}

// Draws a row's changed cells sixteen at a time, as two vectors of eight (the low word four
// groups, the high word, which holds the last 16 columns, one): each cell's look and whether
// it changed are spread from the group's 16 bits, set in every lane once, to whole cells by
// comparing them with the bit of its place. A group without a change is left alone.
struct draw_by_cells16 {
  [[gnu::always_inline]] static void half(std::uint16_t* at, const cells8& place, const cells8& c16,
                                          const cells8& n16, const cells8& dead,
                                          const cells8& flip) {
    const cells8 zero{};
    const cells8 mask = reinterpret_cast<cells8>((place & c16) != zero);
    const cells8 alive = reinterpret_cast<cells8>((place & n16) != zero);
    cells8 w;
    std::memcpy(&w, at, sizeof w);
    w ^= (w ^ (dead ^ (alive & flip))) & mask;
    std::memcpy(static_cast<void*>(at), &w, sizeof w);
  }
  [[gnu::always_inline]] static void groups(std::uint16_t* line, word changed, word now, int count,
                                            const draw_looks& looks) {
    const cells8 dead = cells8{} + looks.shown[0];
    const cells8 flip = cells8{} + static_cast<std::uint16_t>(looks.shown[0] ^ looks.shown[1]);
    const cells8 first = {1, 2, 4, 8, 16, 32, 64, 128};
    const cells8 second = first << 8;
    for (int g = 0; g < count; ++g) {
      const auto c = static_cast<std::uint16_t>(changed >> 16 * g);
      if (!c) continue;
      const cells8 c16 = cells8{} + c, n16 = cells8{} + static_cast<std::uint16_t>(now >> 16 * g);
      half(line + 16 * g, first, c16, n16, dead, flip);
      half(line + 16 * g + 8, second, c16, n16, dead, flip);
    }
  }
  // Only the high word's group is left out when the high word cannot change.
  template <unsigned PARTS>
  [[gnu::always_inline]] static void row(std::uint16_t* line, word lo, word hi, word now_lo,
                                         word now_hi, const draw_looks& looks) {
    groups(line, lo, now_lo, 4, looks);
    if constexpr ((PARTS & HI_PART) != 0) groups(line + 64, hi, now_hi, 1, looks);
  }
};

change_summary apply_simd128(rows& p, word runs, near_columns near, const colony_looks& looks) {
  return apply_near<draw_by_cells16>(p, runs, near, looks);
}

}  // namespace

bool simd128_supported() {
  return true;
}

[[gnu::flatten]] void simd128_step(colony& col) {
  kernel_steps::generation<next_simd128, apply_simd128>(col);
}

}  // namespace zolt::kernels
