// The 128-bit kernel: two rows a vector, changed cells drawn sixteen at a time. Written in the
// vector extensions of GCC and Clang: in the web page, built with -msimd128, it is
// WebAssembly's SIMD128, its only kernel besides the portable one; elsewhere it compiles to
// the processor's own 128-bit vectors (SSE2 on any x86-64), so the native tests hold it to
// the reference too.
#include "colony/kernels.h"
#include "colony/passes.h"

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace zolt::kernels {

namespace {

using namespace passes;

typedef word word2 __attribute__((vector_size(8 * SIMD128_LANES)));
typedef std::int64_t signed2 __attribute__((vector_size(8 * SIMD128_LANES)));
typedef std::uint16_t cells8 __attribute__((vector_size(16)));

// The lanes of v that hold a set bit, as bits 0 and 1: in WebAssembly one compare and one
// bitmask, where reading each lane out costs a move to a scalar register and a test. (The
// lanes equal to 0, turned over: "not equal" is two vector instructions.)
[[gnu::always_inline]] inline unsigned nonzero_lanes(const word2& v) {
#ifdef __wasm_simd128__
  return 3u ^ static_cast<unsigned>(wasm_i64x2_bitmask(reinterpret_cast<v128_t>(v == word2{})));
#else
  return (v[0] ? 1u : 0u) | (v[1] ? 2u : 0u);
#endif
}

// A generation in one word of the rows (a colony in the low word's columns, the usual case)
// whose runs span at most ONE_PASS_ROWS rows (an ash of blinkers) is made whole by the
// second pass (one_pass); a busier one, or one in both words, by the two passes, which
// measured faster there (the one pass keeps more vectors than the browser's registers hold).
constexpr int ONE_PASS_ROWS = 16;
inline bool in_one_pass(word runs, near_columns near) {
  return parts_of(near) != BOTH_PARTS && std::popcount(runs) <= ONE_PASS_ROWS;
}
void next_simd128(rows& p, word runs, near_columns near) {
  if (!in_one_pass(runs, near)) next_near<word2, SIMD128_LANES>(p, runs, near);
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

// Both passes in one, two rows a block: each block's next state is moved into the grid as
// soon as it is made (the sums of the block after it are already taken from the old rows),
// and only the rows that changed are counted and drawn one by one. The columns and the
// changes are gathered in vectors, and the counts in values of its own (the summary handed
// back lies in memory).
template <unsigned PARTS>
[[gnu::noinline]] change_summary one_pass(rows& p, word runs, const colony_looks& shown) {
  constexpr int LANES = SIMD128_LANES;
  const draw_looks looks = draw_looks_of(shown);
  // The word that cannot change holds the same columns before and after.
  word2 cols_lo{}, cols_hi{}, were_lo{}, were_hi{}, any_lo{}, any_hi{};
  word live = 0, changed_rows = 0;
  int born = 0, died = 0;
  for (int first, end; take_run(runs, first, end);) {
    const int from = first + ROW_PAD, to = end + ROW_PAD;
    row_sums<word2> before{}, block{}, after{}, up{}, down{};
    sum_rows<PARTS>(p, from - LANES, before);
    sum_rows<PARTS>(p, from, block);
    for (int i = from; i < to; i += LANES) {
      sum_rows<PARTS>(p, i + LANES, after);
      // The second lane of a run's last block may lie past it, and keeps its words. Its
      // row is still summarised: unchanged, it holds the same columns before and after, and
      // a live cell where it is live, which is what the colony keeps of it anyway.
      // (A signed compare: WebAssembly has no unsigned one of 64-bit lanes.)
      const word2 in_run =
          reinterpret_cast<word2>(signed2{0, 1} < signed2{} + static_cast<std::int64_t>(to - i));
      word2 was_lo, was_hi, ch_lo{}, ch_hi{};
      std::memcpy(&was_lo, p.lo.data() + i, sizeof was_lo);
      std::memcpy(&was_hi, p.hi.data() + i, sizeof was_hi);
      if constexpr ((PARTS & LO_PART) != 0) {
        one_up<word2, LANES>(before.s0l, block.s0l, up.s0l);
        one_up<word2, LANES>(before.s1l, block.s1l, up.s1l);
        one_down<word2, LANES>(block.s0l, after.s0l, down.s0l);
        one_down<word2, LANES>(block.s1l, after.s1l, down.s1l);
        word2 next;
        next_state(next, was_lo, up.s0l, up.s1l, block.s0l, block.s1l, down.s0l, down.s1l);
        ch_lo = (next ^ was_lo) & in_run;
        const word2 now = was_lo ^ ch_lo;
        std::memcpy(p.lo.data() + i, &now, sizeof now);
      }
      if constexpr ((PARTS & HI_PART) != 0) {
        one_up<word2, LANES>(before.s0h, block.s0h, up.s0h);
        one_up<word2, LANES>(before.s1h, block.s1h, up.s1h);
        one_down<word2, LANES>(block.s0h, after.s0h, down.s0h);
        one_down<word2, LANES>(block.s1h, after.s1h, down.s1h);
        word2 next;
        next_state(next, was_hi, up.s0h, up.s1h, block.s0h, block.s1h, down.s0h, down.s1h);
        ch_hi = (next ^ was_hi) & in_run & HI_COLUMNS;
        const word2 now = was_hi ^ ch_hi;
        std::memcpy(p.hi.data() + i, &now, sizeof now);
      }
      before = block;
      block = after;
      const word2 now_lo = was_lo ^ ch_lo, now_hi = was_hi ^ ch_hi;
      if constexpr ((PARTS & LO_PART) != 0) cols_lo |= now_lo;
      if constexpr ((PARTS & HI_PART) != 0) cols_hi |= now_hi;
      were_lo |= was_lo;
      were_hi |= was_hi;
      const word2 alive = now_lo | now_hi, ch = ch_lo | ch_hi;
      const int r = i - ROW_PAD;
      live |= word{nonzero_lanes(alive)} << r;
      const unsigned changed = nonzero_lanes(ch);
      if (!changed) continue;
      changed_rows |= word{changed} << r;
      any_lo |= ch_lo;
      any_hi |= ch_hi;
      if (changed & 1)
        changed_row<draw_by_cells16, PARTS>(born, died, r, ch_lo[0], ch_hi[0], now_lo[0], now_hi[0],
                                            looks);
      if (changed & 2)
        changed_row<draw_by_cells16, PARTS>(born, died, r + 1, ch_lo[1], ch_hi[1], now_lo[1],
                                            now_hi[1], looks);
    }
  }
  if constexpr ((PARTS & LO_PART) == 0) cols_lo = were_lo;
  if constexpr ((PARTS & HI_PART) == 0) cols_hi = were_hi;
  change_summary sum;
  sum.births = born;
  sum.deaths = died;
  sum.changed_rows = changed_rows;
  sum.live_rows = live;
  sum.cols_lo = cols_lo[0] | cols_lo[1];
  sum.cols_hi = cols_hi[0] | cols_hi[1];
  sum.were_lo = were_lo[0] | were_lo[1];
  sum.were_hi = were_hi[0] | were_hi[1];
  sum.changed_lo = any_lo[0] | any_lo[1];
  sum.changed_hi = any_hi[0] | any_hi[1];
  return sum;
}

change_summary apply_simd128(rows& p, word runs, near_columns near, const colony_looks& looks) {
  if (!in_one_pass(runs, near)) return apply_near<draw_by_cells16>(p, runs, near, looks);
  // Called through a table, so that it stays a function of its own: inlined into the step,
  // which holds the two passes too, its loop's vectors were kept in memory.
  using pass = change_summary (*)(rows&, word, const colony_looks&);
  static constexpr pass ONE_PASS[] = {one_pass<LO_PART>, one_pass<HI_PART>};
  return ONE_PASS[parts_of(near) == LO_PART ? 0 : 1](p, runs, looks);
}

}  // namespace

bool simd128_supported() {
  return true;
}

[[gnu::flatten]] void simd128_step(colony& col) {
  kernel_steps::generation<next_simd128, apply_simd128>(col);
}

}  // namespace zolt::kernels
