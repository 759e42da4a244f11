// The 128-bit kernel: two rows a vector, changed cells drawn eight at a time. Written in the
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

// Draws a row's changed cells eight at a time (the low word eight groups, the high word,
// which holds the last 16 columns, two): each cell's look and whether it changed are spread
// from the bits to whole cells by comparing them with the bit of its place.
struct draw_by_cells8 {
  [[gnu::always_inline]] static void groups(std::uint16_t* line, word changed, word now, int count,
                                            const draw_looks& looks) {
    const std::uint16_t DEAD = looks.shown[0], ALIVE = looks.shown[1];
    const cells8 place = {1, 2, 4, 8, 16, 32, 64, 128};
    const cells8 zero{};
    for (int g = 0; g < count; ++g) {
      const auto c8 = static_cast<std::uint16_t>((changed >> 8 * g) & 0xFF);
      if (!c8) continue;
      const auto n8 = static_cast<std::uint16_t>((now >> 8 * g) & 0xFF);
      const cells8 mask = reinterpret_cast<cells8>((place & c8) != zero);
      const cells8 alive = reinterpret_cast<cells8>((place & n8) != zero);
      const cells8 look = DEAD ^ (alive & static_cast<std::uint16_t>(DEAD ^ ALIVE));
      cells8 w;
      std::memcpy(&w, line + 8 * g, sizeof w);
      w ^= (w ^ look) & mask;
      std::memcpy(static_cast<void*>(line + 8 * g), &w, sizeof w);
    }
  }
  // Only the high word's groups are left out when the high word cannot change.
  template <unsigned PARTS>
  [[gnu::always_inline]] static void row(std::uint16_t* line, word lo, word hi, word now_lo,
                                         word now_hi, const draw_looks& looks) {
    groups(line, lo, now_lo, 8, looks);
    if constexpr ((PARTS & HI_PART) != 0) groups(line + 64, hi, now_hi, 2, looks);
  }
};

change_summary apply_simd128(rows& p, word runs, near_columns near, const colony_looks& looks) {
  return apply_near<draw_by_cells8>(p, runs, near, looks);
}

}  // namespace

bool simd128_supported() {
  return true;
}

[[gnu::flatten]] void simd128_step(colony& col) {
  kernel_steps::generation<next_simd128, apply_simd128>(col);
}

}  // namespace zolt::kernels
