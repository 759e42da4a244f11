// The AVX-512 kernel: eight rows a register, changed cells drawn with masked stores, and a
// generation of one block made whole in its second pass. Compiled for its instruction sets
// function by function (ZOLT_AVX512_TARGET), so that the rest of the file, and the program,
// runs on any x86-64.
#include "colony/kernels.h"

#ifdef ZOLT_HAVE_X86_KERNELS

#include <immintrin.h>

#include "colony/passes.h"

namespace zolt::kernels {

namespace {

using namespace passes;

typedef word word4 __attribute__((vector_size(8 * 4)));
typedef word word8 __attribute__((vector_size(8 * AVX512_LANES)));

// Whether every row of runs lies in the block of eight from its first.
constexpr bool in_one_block(word runs) {
  return runs && (runs >> std::countr_zero(runs)) >> AVX512_LANES == 0;
}

[[gnu::target(ZOLT_AVX512_TARGET)]] void next_avx512(rows& p, word runs, near_columns near) {
  // A generation of one block is made whole by the second pass (apply_pieces).
  if (in_one_block(runs)) return;
  next_near<word8, AVX512_LANES>(p, runs, near);
}

// The words i to i + 7 of an array, those of lanes not set read as 0. The load is a whole
// one, masked after: the next state was just stored by whole vectors, and a masked load
// would wait for those stores to reach memory rather than take their data on the way.
// (The kernel's bitwise arithmetic is written on word8, where GCC 12 takes the intrinsics'
// shifts for uses of uninitialised values.)
[[gnu::target(ZOLT_AVX512_TARGET), gnu::always_inline]] inline word8 load_rows(
    const rows::row_words& a, int i, __mmask8 lanes) {
  return reinterpret_cast<word8>(_mm512_maskz_mov_epi64(lanes, _mm512_loadu_si512(a.data() + i)));
}
[[gnu::target(ZOLT_AVX512_TARGET), gnu::always_inline]] inline __m512i as_m512(word8 v) {
  return reinterpret_cast<__m512i>(v);
}
// The lanes that hold a set bit.
[[gnu::target(ZOLT_AVX512_TARGET), gnu::always_inline]] inline unsigned nonzero(word8 v) {
  return _mm512_test_epi64_mask(as_m512(v), as_m512(v));
}
[[gnu::target(ZOLT_AVX512_TARGET), gnu::always_inline]] inline word8 popcount8(word8 v) {
  return reinterpret_cast<word8>(_mm512_popcnt_epi64(as_m512(v)));
}

// The lanes of v as words in memory, for the draw to read one by one. Stored as two 256-bit
// halves: a load of one lane takes its data from a half on the way to memory, where from a
// whole 512-bit store some processors make it wait until the store is done (7 to 16 % of a
// generation of dense soup, debris, the guns or the flotilla). Vector extensions, where
// GCC 12 takes the intrinsics' halves for uses of uninitialised values.
[[gnu::target(ZOLT_AVX512_TARGET), gnu::always_inline]] inline void spill_lanes(
    word (&out)[AVX512_LANES], word8 v) {
  const word4 low = __builtin_shufflevector(v, v, 0, 1, 2, 3);
  const word4 high = __builtin_shufflevector(v, v, 4, 5, 6, 7);
  std::memcpy(out, &low, sizeof low);
  std::memcpy(out + 4, &high, sizeof high);
}

// The visible columns near holds, as a line's cells: bit j of lo screen column j, of hi
// screen column 64 + j (screen column j is grid column j + 1).
constexpr std::pair<word, word> shown_columns(near_columns near) {
  return {(near.lo >> 1) | (near.hi << 63), near.hi >> 1};
}

// The 32-cell pieces of a line a generation may change: bit 0 for screen columns 0 to 31,
// bit 1 for 32 to 63, bit 2 for the last 16.
constexpr unsigned pieces_of(near_columns near) {
  const auto [lo, hi] = shown_columns(near);
  return (static_cast<std::uint32_t>(lo) ? 1u : 0) | (lo >> 32 ? 2u : 0) | (hi ? 4u : 0);
}

// The two looks of a cell in every lane, for 32 cells and for 16, made once for a second
// pass: values of its own, which no store to the cells can change.
struct line_looks {
  __m512i dead, alive;
  __m256i dead16, alive16;
};
[[gnu::target(ZOLT_AVX512_TARGET), gnu::always_inline]] inline line_looks line_looks_of(
    const colony_looks& looks) {
  const auto dead = static_cast<short>(looks.shown[0]), alive = static_cast<short>(looks.shown[1]);
  return {_mm512_set1_epi16(dead), _mm512_set1_epi16(alive), _mm256_set1_epi16(dead),
          _mm256_set1_epi16(alive)};
}

// Draws a line's changed cells (bit j of changed_lo, then of changed_hi, screen column j, then
// 64 + j) with their look by alive_lo and alive_hi: a masked store for each piece of the line
// in pieces, which leaves the cells that did not change as they are.
template <unsigned PIECES>
[[gnu::target(ZOLT_AVX512_TARGET), gnu::always_inline]] inline void draw_line(
    std::uint16_t* line, word changed_lo, word changed_hi, word alive_lo, word alive_hi,
    const line_looks& look) {
  const __m512i dead = look.dead, alive = look.alive;
  const __m256i dead16 = look.dead16, alive16 = look.alive16;
  if constexpr (PIECES & 1)
    _mm512_mask_storeu_epi16(
        line, static_cast<__mmask32>(changed_lo),
        _mm512_mask_blend_epi16(static_cast<__mmask32>(alive_lo), dead, alive));
  if constexpr (PIECES & 2)
    _mm512_mask_storeu_epi16(
        line + 32, static_cast<__mmask32>(changed_lo >> 32),
        _mm512_mask_blend_epi16(static_cast<__mmask32>(alive_lo >> 32), dead, alive));
  if constexpr (PIECES & 4)
    _mm256_mask_storeu_epi16(
        line + 64, static_cast<__mmask16>(changed_hi),
        _mm256_mask_blend_epi16(static_cast<__mmask16>(alive_hi), dead16, alive16));
}

// The next state of the eight rows from word i, of the parts asked for, from the sums of the
// rows one above, at and one below them, each made from loads at its own offset: for a
// generation of one block, which has no blocks before and after it to share sums with.
template <unsigned PARTS>
[[gnu::target(ZOLT_AVX512_TARGET), gnu::always_inline]] inline void next_block(const rows& p, int i,
                                                                               word8& now_lo,
                                                                               word8& now_hi) {
  row_sums<word8> up{}, at{}, down{};
  sum_rows<PARTS>(p, i - 1, up);
  sum_rows<PARTS>(p, i, at);
  sum_rows<PARTS>(p, i + 1, down);
  word8 x;
  if constexpr ((PARTS & LO_PART) != 0) {
    std::memcpy(&x, p.lo.data() + i, sizeof x);
    next_state(now_lo, x, up.s0l, up.s1l, at.s0l, at.s1l, down.s0l, down.s1l);
  }
  if constexpr ((PARTS & HI_PART) != 0) {
    std::memcpy(&x, p.hi.data() + i, sizeof x);
    next_state(now_hi, x, up.s0h, up.s1h, at.s0h, at.s1h, down.s0h, down.s1h);
    now_hi &= HI_COLUMNS;
  }
}

// Moves the new words of the rows of runs into the grid eight rows at a time, counting births
// and deaths by the population count of the changed words, and draws every changed visible
// cell with masked stores straight from the changed bits: 32 cells a store, each one's look
// chosen by its alive bit, the cells that did not change left as they are, and the pieces of
// the lines that near leaves alone not stored at all. With ONE_BLOCK, runs lie in one block,
// whose next state is made here (next_block) rather than loaded from the first pass.
template <unsigned PIECES, unsigned PARTS, bool ONE_BLOCK>
[[gnu::target(ZOLT_AVX512_TARGET), gnu::always_inline]] inline change_summary apply_runs(
    rows& p, word runs, const colony_looks& looks) {
  constexpr int LANES = AVX512_LANES;
  // The grid rows of the lines drawn.
  constexpr int FIRST_DRAWN = grid_row(FIRST_COLONY_LINE), END_DRAWN = grid_row(cell_writer::LINES);
  constexpr word DRAWN = ((word{1} << END_DRAWN) - 1) & ~((word{1} << FIRST_DRAWN) - 1);
  // Kept in vectors over every run, and added across their lanes once.
  word8 births{}, deaths{}, cols_lo{}, cols_hi{}, were_lo{}, were_hi{}, any_lo{}, any_hi{};
  word alive_rows = 0, changed_rows = 0;  // bit r: grid row r holds a live cell, changed
  const line_looks look = line_looks_of(looks);
  void* const cells = looks.cells;
  for (int first, end; take_run(runs, first, end);) {
    for (int r = first; r < end; r += LANES) {
      const int i = r + ROW_PAD;
      const auto lanes = static_cast<__mmask8>(end - r >= LANES ? 0xFF : (1u << (end - r)) - 1);
      const word8 was_lo = load_rows(p.lo, i, lanes), was_hi = load_rows(p.hi, i, lanes);
      word8 now_lo = was_lo, now_hi = was_hi;
      word8 next_lo{}, next_hi{};
      if constexpr (ONE_BLOCK) next_block<PARTS>(p, i, next_lo, next_hi);
      if constexpr ((PARTS & LO_PART) != 0) {
        now_lo = ONE_BLOCK
                     ? reinterpret_cast<word8>(_mm512_maskz_mov_epi64(lanes, as_m512(next_lo)))
                     : load_rows(p.next_lo, i, lanes);
        _mm512_mask_storeu_epi64(p.lo.data() + i, lanes, as_m512(now_lo));
      }
      if constexpr ((PARTS & HI_PART) != 0) {
        now_hi = ONE_BLOCK
                     ? reinterpret_cast<word8>(_mm512_maskz_mov_epi64(lanes, as_m512(next_hi)))
                     : load_rows(p.next_hi, i, lanes);
        _mm512_mask_storeu_epi64(p.hi.data() + i, lanes, as_m512(now_hi));
      }
      const word8 ch_lo = was_lo ^ now_lo, ch_hi = was_hi ^ now_hi;
      births += popcount8(ch_lo & now_lo) + popcount8(ch_hi & now_hi);
      deaths += popcount8(ch_lo & was_lo) + popcount8(ch_hi & was_hi);
      cols_lo |= now_lo;
      cols_hi |= now_hi;
      were_lo |= was_lo;
      were_hi |= was_hi;
      any_lo |= ch_lo;
      any_hi |= ch_hi;
      // The lanes past the run were read as 0, so the masks hold no row beyond it.
      alive_rows |= word{nonzero(now_lo | now_hi)} << r;
      const unsigned changed = nonzero(ch_lo | ch_hi);
      changed_rows |= word{changed} << r;
      const unsigned to_draw = changed & static_cast<unsigned>(DRAWN >> r);
      if (!to_draw) continue;
      // Screen column j is grid column j + 1: the rows move by one, and column 0 goes.
      word changed_lo[LANES], changed_hi[LANES], alive_lo[LANES], alive_hi[LANES];
      const word8 c_lo = (ch_lo >> 1) | (ch_hi << 63), c_hi = ch_hi >> 1;
      const word8 a_lo = (now_lo >> 1) | (now_hi << 63), a_hi = now_hi >> 1;
      spill_lanes(changed_lo, c_lo);
      spill_lanes(changed_hi, c_hi);
      spill_lanes(alive_lo, a_lo);
      spill_lanes(alive_hi, a_hi);
      // A block whose every line changed is drawn with constant offsets; the others line by
      // line, only where a line changed (a sparse colony's few changes). A generation of one
      // block is sparse, and its tests of the lines are unrolled.
      const bool whole = (to_draw & 0xFF) == 0xFF;
      if constexpr (ONE_BLOCK) {
#pragma GCC unroll 8
        for (int k = 0; k < LANES; ++k)
          if (to_draw >> k & 1)
            draw_line<PIECES>(line_cells(cells, screen_line(r + k)), changed_lo[k], changed_hi[k],
                              alive_lo[k], alive_hi[k], look);
      } else {
        for (int k = 0; k < LANES; ++k)
          if (whole || (to_draw >> k & 1))
            draw_line<PIECES>(line_cells(cells, screen_line(r + k)), changed_lo[k], changed_hi[k],
                              alive_lo[k], alive_hi[k], look);
      }
    }
  }
  change_summary sum;
  for (int k = 0; k < LANES; ++k) {
    sum.births += static_cast<int>(births[k]);
    sum.deaths += static_cast<int>(deaths[k]);
  }
  sum.live_rows = alive_rows;
  sum.changed_rows = changed_rows;
  for (int k = 0; k < LANES; ++k) {
    sum.cols_lo |= cols_lo[k];
    sum.cols_hi |= cols_hi[k];
    sum.were_lo |= were_lo[k];
    sum.were_hi |= were_hi[k];
    sum.changed_lo |= any_lo[k];
    sum.changed_hi |= any_hi[k];
  }
  return sum;
}

// A generation whose rows all lie in one block (a glider, a small oscillator) has its next
// state made by apply_runs, in registers, rather than stored by the first pass and loaded
// again; each way is a function of its own, so that neither pays for the other.
template <unsigned PIECES, unsigned PARTS>
[[gnu::target(ZOLT_AVX512_TARGET)]] change_summary apply_pieces(rows& p, word runs,
                                                                const colony_looks& looks) {
  return in_one_block(runs) ? apply_runs<PIECES, PARTS, true>(p, runs, looks)
                            : apply_runs<PIECES, PARTS, false>(p, runs, looks);
}
// apply_pieces for the parts and pieces near can change: one function for each, so that a
// line's stores are made without a branch. Without the high word's columns the last piece is
// left alone, and without the low word's the first.
template <unsigned PARTS>
[[gnu::target(ZOLT_AVX512_TARGET), gnu::always_inline]] inline change_summary apply_parts(
    rows& p, word runs, unsigned pieces, const colony_looks& looks) {
  if constexpr (PARTS == LO_PART) {
    switch (pieces) {
      case 1:
        return apply_pieces<1, PARTS>(p, runs, looks);
      case 2:
        return apply_pieces<2, PARTS>(p, runs, looks);
      case 0:
        return apply_pieces<0, PARTS>(p, runs, looks);
      default:
        return apply_pieces<3, PARTS>(p, runs, looks);
    }
  } else if constexpr (PARTS == HI_PART) {
    switch (pieces) {
      case 4:
        return apply_pieces<4, PARTS>(p, runs, looks);
      case 2:
        return apply_pieces<2, PARTS>(p, runs, looks);
      case 0:
        return apply_pieces<0, PARTS>(p, runs, looks);
      default:
        return apply_pieces<6, PARTS>(p, runs, looks);
    }
  } else {
    switch (pieces) {
      case 1:
        return apply_pieces<1, PARTS>(p, runs, looks);
      case 2:
        return apply_pieces<2, PARTS>(p, runs, looks);
      case 3:
        return apply_pieces<3, PARTS>(p, runs, looks);
      case 4:
        return apply_pieces<4, PARTS>(p, runs, looks);
      case 5:
        return apply_pieces<5, PARTS>(p, runs, looks);
      case 6:
        return apply_pieces<6, PARTS>(p, runs, looks);
      case 0:
        return apply_pieces<0, PARTS>(p, runs, looks);
      default:
        return apply_pieces<7, PARTS>(p, runs, looks);
    }
  }
}
[[gnu::target(ZOLT_AVX512_TARGET)]] change_summary apply_avx512(rows& p, word runs,
                                                                near_columns near,
                                                                const colony_looks& looks) {
  switch (parts_of(near)) {
    case LO_PART:
      return apply_parts<LO_PART>(p, runs, pieces_of(near), looks);
    case HI_PART:
      return apply_parts<HI_PART>(p, runs, pieces_of(near), looks);
    default:
      return apply_parts<BOTH_PARTS>(p, runs, pieces_of(near), looks);
  }
}

}  // namespace

bool avx512_supported() {
  __builtin_cpu_init();
  return true ZOLT_AVX512_FEATURES(ZOLT_CPU_HAS, ZOLT_CPU_HAS);
}

[[gnu::target(ZOLT_AVX512_TARGET), gnu::flatten]] void avx512_step(colony& col) {
  kernel_steps::generation<next_avx512, apply_avx512>(col);
}

}  // namespace zolt::kernels

#endif
