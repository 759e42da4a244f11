// The AVX2 kernel: four rows a vector in both passes (the second moving the next state into
// the grid, counting and summarising in vectors), changed cells drawn sixteen at a time.
// Compiled for its instruction sets function by function (ZOLT_AVX2_TARGET), so that the
// rest of the file, and the program, runs on any x86-64.
#include "colony/kernels.h"

#ifdef ZOLT_HAVE_X86_KERNELS

#include <immintrin.h>

#include "colony/passes.h"

namespace zolt::kernels {

namespace {

using namespace passes;

constexpr int LANES = AVX2_LANES;
typedef word word4 __attribute__((vector_size(8 * LANES)));

// The next state goes through memory: made in the second pass from sums kept in registers,
// it waited on them, and every workload ran 6 to 11 % slower.
[[gnu::target(ZOLT_AVX2_TARGET)]] void next_avx2(rows& p, word runs, near_columns near) {
  next_near<word4, LANES>(p, runs, near);
}

[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline __m256i as_m256(word4 v) {
  return reinterpret_cast<__m256i>(v);
}
// The lanes that hold a set bit, as bits 0 to 3.
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline unsigned nonzero(word4 v) {
  const word4 zero = reinterpret_cast<word4>(v == 0);
  return ~static_cast<unsigned>(_mm256_movemask_pd(reinterpret_cast<__m256d>(zero))) & 15;
}

// The set bits of each byte, by a table of the sixteen values of a half byte.
struct byte_counts {
  __m256i table, low;
};
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline byte_counts byte_counts_of() {
  return {_mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2, 2, 3,
                           1, 2, 2, 3, 2, 3, 3, 4),
          _mm256_set1_epi8(0x0F)};
}
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline __m256i count_bytes(
    const byte_counts& t, word4 v) {
  const __m256i x = as_m256(v);
  return _mm256_add_epi8(
      _mm256_shuffle_epi8(t.table, _mm256_and_si256(x, t.low)),
      _mm256_shuffle_epi8(t.table, _mm256_and_si256(_mm256_srli_epi16(x, 4), t.low)));
}

// What a line's draw needs, made once for a second pass: the two looks in every cell, and
// for each cell of a group of sixteen the factor that lifts its bit of a byte (bit k of
// byte k / 8 for cell k) to bit 7, the top of a byte.
struct line_looks {
  __m256i dead, alive, lift;
};
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline line_looks line_looks_of(
    const colony_looks& looks) {
  return {_mm256_set1_epi16(static_cast<short>(looks.shown[0])),
          _mm256_set1_epi16(static_cast<short>(looks.shown[1])),
          _mm256_setr_epi16(128, 64, 32, 16, 8, 4, 2, 1, 128, 64, 32, 16, 8, 4, 2, 1)};
}

// Whether the looks share their second byte, as a screen's character and attribute share the
// attribute: the draw below takes only the first byte of a look from a cell's alive bit.
// (x86 keeps a cell's second byte in the high half of its 16-bit word.)
constexpr bool share_second_byte(const colony_looks& looks) {
  return (looks.shown[0] ^ looks.shown[1]) < 0x100;
}

// Draws the sixteen cells of group G from pair, a line's changed bits (bytes 0 to 7) and
// alive bits (bytes 8 to 15) in both halves. Cell k's first byte is given the byte of its
// alive bit and its second the byte of its changed bit (bytes k / 8 of each), and one
// multiply lifts both bits to the top of their bytes, where a blend reads them: the first
// chooses the look's first byte (the looks share the second), the second, spread to the
// whole cell, whether the cell takes its look or is left as it is.
template <int G>
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline void draw_group(std::uint16_t* cells,
                                                                             __m256i pair,
                                                                             const line_looks& l) {
  constexpr char A = 8 + 2 * G, C = 2 * G, A1 = A + 1, C1 = C + 1;
  const __m256i pick = _mm256_setr_epi8(A, C, A, C, A, C, A, C, A, C, A, C, A, C, A, C, A1, C1, A1,
                                        C1, A1, C1, A1, C1, A1, C1, A1, C1, A1, C1, A1, C1);
  const __m256i bits = _mm256_mullo_epi16(_mm256_shuffle_epi8(pair, pick), l.lift);
  const __m256i look = _mm256_blendv_epi8(l.dead, l.alive, bits);
  const __m256i changed = _mm256_srai_epi16(bits, 15);
  __m256i* const at = reinterpret_cast<__m256i*>(cells + 16 * G);
  _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_loadu_si256(at), look, changed));
}

// Draws a line's groups that groups holds (bit g: screen columns 16 g to 16 g + 15): the low
// word's four from lo, the last from hi, each a line's changed and alive bits side by side.
template <unsigned PARTS>
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline void draw_line(std::uint16_t* cells,
                                                                            __m256i lo, __m256i hi,
                                                                            unsigned groups,
                                                                            const line_looks& l) {
  // The low word's groups are drawn for the high part too: grid column 64 is screen column 63.
  if (groups & 1) draw_group<0>(cells, lo, l);
  if (groups & 2) draw_group<1>(cells, lo, l);
  if (groups & 4) draw_group<2>(cells, lo, l);
  if (groups & 8) draw_group<3>(cells, lo, l);
  if ((PARTS & HI_PART) != 0 && (groups & 16)) draw_group<0>(cells + 64, hi, l);
}

// The groups of sixteen cells of a line a generation may change, from the columns near holds
// (screen column j is grid column j + 1): each group's bits folded into its lowest, and those
// four gathered into bits 48 to 51 by one multiplication (the other products fall below).
constexpr unsigned groups_of(near_columns near) {
  word lo = (near.lo >> 1) | (near.hi << 63);
  lo |= lo >> 1;
  lo |= lo >> 2;
  lo |= lo >> 4;
  lo |= lo >> 8;
  const word gathered = (lo & 0x0001000100010001) * 0x0001000200040008;
  return static_cast<unsigned>(gathered >> 48 & 15) | ((near.hi >> 1 & 0xFFFF) ? 16u : 0);
}

// The lanes of a and of b each ORed together: bits 0 to 63 of the result a's, 64 to 127 b's.
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline __m128i or_lanes(word4 a, word4 b) {
  const __m256i pairs = _mm256_or_si256(_mm256_unpacklo_epi64(as_m256(a), as_m256(b)),
                                        _mm256_unpackhi_epi64(as_m256(a), as_m256(b)));
  return _mm_or_si128(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1));
}

// Moves the new words of the rows of runs into the grid four rows a block, only in the lanes
// of the run (the rows a block adds past its run keep their words); counts births and deaths
// by the bits of the changed words byte by byte; keeps the summary in vectors, gathered once;
// and draws the changed visible lines sixteen cells at a time, only in the groups near can
// change.
template <unsigned PARTS>
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline change_summary apply_runs(
    rows& p, word runs, unsigned groups, const colony_looks& looks) {
  // The grid rows of the lines drawn.
  constexpr int FIRST_DRAWN = grid_row(FIRST_COLONY_LINE), END_DRAWN = grid_row(cell_writer::LINES);
  constexpr word DRAWN = ((word{1} << END_DRAWN) - 1) & ~((word{1} << FIRST_DRAWN) - 1);
  const word4 lane = {0, 1, 2, 3};
  word4 cols_lo{}, cols_hi{}, were_lo{}, were_hi{}, any_lo{}, any_hi{};
  __m256i births = _mm256_setzero_si256(), deaths = _mm256_setzero_si256();
  word alive_rows = 0, changed_rows = 0;  // bit r: grid row r holds a live cell, changed
  const line_looks look = line_looks_of(looks);
  const byte_counts counts = byte_counts_of();
  void* const cells = looks.cells;
  for (int first, end; take_run(runs, first, end);) {
    for (int r = first; r < end; r += LANES) {
      const int i = r + ROW_PAD;
      word4 was_lo, was_hi;
      std::memcpy(&was_lo, p.lo.data() + i, sizeof was_lo);
      std::memcpy(&was_hi, p.hi.data() + i, sizeof was_hi);
      // The lanes of the run.
      const word4 in_run = reinterpret_cast<word4>(lane < word4{} + static_cast<word>(end - r));
      word4 ch_lo{}, ch_hi{};
      if constexpr ((PARTS & LO_PART) != 0) {
        word4 next;
        std::memcpy(&next, p.next_lo.data() + i, sizeof next);
        ch_lo = (was_lo ^ next) & in_run;
        const word4 now = was_lo ^ ch_lo;
        std::memcpy(p.lo.data() + i, &now, sizeof now);
      }
      if constexpr ((PARTS & HI_PART) != 0) {
        word4 next;
        std::memcpy(&next, p.next_hi.data() + i, sizeof next);
        ch_hi = (was_hi ^ next) & in_run;
        const word4 now = was_hi ^ ch_hi;
        std::memcpy(p.hi.data() + i, &now, sizeof now);
      }
      was_lo &= in_run;
      was_hi &= in_run;
      const word4 now_lo = was_lo ^ ch_lo, now_hi = was_hi ^ ch_hi;
      cols_lo |= now_lo;
      cols_hi |= now_hi;
      were_lo |= was_lo;
      were_hi |= was_hi;
      alive_rows |= word{nonzero(now_lo | now_hi)} << r;
      const unsigned changed = nonzero(ch_lo | ch_hi);
      if (!changed) continue;
      changed_rows |= word{changed} << r;
      any_lo |= ch_lo;
      any_hi |= ch_hi;
      // A byte counts at most 16 cells of the two words: each block's counts are added to
      // the totals at once.
      __m256i born = _mm256_setzero_si256(), died = _mm256_setzero_si256();
      if constexpr ((PARTS & LO_PART) != 0) {
        born = count_bytes(counts, ch_lo & now_lo);
        died = count_bytes(counts, ch_lo & was_lo);
      }
      if constexpr ((PARTS & HI_PART) != 0) {
        born = _mm256_add_epi8(born, count_bytes(counts, ch_hi & now_hi));
        died = _mm256_add_epi8(died, count_bytes(counts, ch_hi & was_hi));
      }
      births = _mm256_add_epi64(births, _mm256_sad_epu8(born, _mm256_setzero_si256()));
      deaths = _mm256_add_epi64(deaths, _mm256_sad_epu8(died, _mm256_setzero_si256()));
      const unsigned to_draw = changed & static_cast<unsigned>(DRAWN >> r);
      if (!to_draw) continue;
      // Screen column j is grid column j + 1: the rows move by one, and column 0 goes. Each
      // line's changed and alive words side by side: rows 0 and 2 of the block in the
      // halves of pairs0, rows 1 and 3 in those of pairs1.
      const __m256i c_lo = as_m256((ch_lo >> 1) | (ch_hi << 63)), c_hi = as_m256(ch_hi >> 1);
      const __m256i a_lo = as_m256((now_lo >> 1) | (now_hi << 63)), a_hi = as_m256(now_hi >> 1);
      const __m256i lo0 = _mm256_unpacklo_epi64(c_lo, a_lo),
                    lo1 = _mm256_unpackhi_epi64(c_lo, a_lo);
      const __m256i hi0 = _mm256_unpacklo_epi64(c_hi, a_hi),
                    hi1 = _mm256_unpackhi_epi64(c_hi, a_hi);
      std::uint16_t* const line = line_cells(cells, screen_line(r));
      constexpr int L = cell_writer::LINE_CELLS;
      if (to_draw & 1)
        draw_line<PARTS>(line, _mm256_permute4x64_epi64(lo0, 0x44),
                         _mm256_permute4x64_epi64(hi0, 0x44), groups, look);
      if (to_draw & 2)
        draw_line<PARTS>(line + L, _mm256_permute4x64_epi64(lo1, 0x44),
                         _mm256_permute4x64_epi64(hi1, 0x44), groups, look);
      if (to_draw & 4)
        draw_line<PARTS>(line + 2 * L, _mm256_permute4x64_epi64(lo0, 0xEE),
                         _mm256_permute4x64_epi64(hi0, 0xEE), groups, look);
      if (to_draw & 8)
        draw_line<PARTS>(line + 3 * L, _mm256_permute4x64_epi64(lo1, 0xEE),
                         _mm256_permute4x64_epi64(hi1, 0xEE), groups, look);
    }
  }
  change_summary sum;
  // The sums of each lane, births in the low half and deaths in the high.
  const __m256i both = _mm256_add_epi64(_mm256_unpacklo_epi64(births, deaths),
                                        _mm256_unpackhi_epi64(births, deaths));
  const __m128i total =
      _mm_add_epi64(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1));
  sum.births = static_cast<int>(_mm_cvtsi128_si64(total));
  sum.deaths = static_cast<int>(_mm_extract_epi64(total, 1));
  sum.live_rows = alive_rows;
  sum.changed_rows = changed_rows;
  const __m128i cols = or_lanes(cols_lo, cols_hi), were = or_lanes(were_lo, were_hi),
                any = or_lanes(any_lo, any_hi);
  sum.cols_lo = static_cast<word>(_mm_cvtsi128_si64(cols));
  sum.cols_hi = static_cast<word>(_mm_extract_epi64(cols, 1));
  sum.were_lo = static_cast<word>(_mm_cvtsi128_si64(were));
  sum.were_hi = static_cast<word>(_mm_extract_epi64(were, 1));
  sum.changed_lo = static_cast<word>(_mm_cvtsi128_si64(any));
  sum.changed_hi = static_cast<word>(_mm_extract_epi64(any, 1));
  return sum;
}

// Looks that differ in both bytes (no screen's do) are drawn by the portable kernel's way.
[[gnu::target(ZOLT_AVX2_TARGET), gnu::noinline, gnu::cold]] change_summary apply_any_looks(
    rows& p, word runs, near_columns near, const colony_looks& looks) {
  return apply_near<draw_by_tables>(p, runs, near, looks);
}

[[gnu::target(ZOLT_AVX2_TARGET)]] change_summary apply_avx2(rows& p, word runs, near_columns near,
                                                            const colony_looks& looks) {
  if (!share_second_byte(looks)) [[unlikely]]
    return apply_any_looks(p, runs, near, looks);
  const unsigned groups = groups_of(near);
  switch (parts_of(near)) {
    case LO_PART:
      return apply_runs<LO_PART>(p, runs, groups, looks);
    case HI_PART:
      return apply_runs<HI_PART>(p, runs, groups, looks);
    default:
      return apply_runs<BOTH_PARTS>(p, runs, groups, looks);
  }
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
