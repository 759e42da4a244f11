// The AVX2 kernel: four rows a vector in both passes (the second moving the next state into
// the grid, counting and summarising in vectors), changed cells drawn sixteen at a time; a
// small colony (a glider) made whole in one pass in registers, and a tall, narrow one in a
// window of 16 columns, sixteen rows a vector.
// Compiled for its instruction sets function by function (ZOLT_AVX2_TARGET), so that the
// rest of the file, and the program, runs on any x86-64.
#include "colony/kernels.h"

#ifdef ZOLT_HAVE_X86_KERNELS

#include <immintrin.h>

#include <algorithm>

#include "colony/passes.h"

namespace zolt::kernels {

namespace {

using namespace passes;

constexpr int LANES = AVX2_LANES;
typedef word word4 __attribute__((vector_size(8 * LANES)));

// A colony whose changes lie within a few columns (a glider, a flotilla of spaceships: a
// tall, narrow box) is computed in a window of 16 columns from column s, sixteen rows a
// vector (window_generation): the columns s + 1 to s + 14 are computed right, each with its
// neighbours in the window, and with them column 0 when s is 0 (its left neighbour is beyond
// the world). s is at most 66, whose window ends on the dead border. The start, or -1 when
// the columns near can change do not fit. A box of a few rows (a glider) is left to
// small_generation, which takes it sooner.
constexpr int WINDOW_LAST_START = LAST_GRID_COLUMN + 1 - 15;
constexpr int WINDOW_MIN_ROWS = 9;
// The rows from the first of runs to the last. REQUIRES: runs is not 0.
inline int span_of(word runs) {
  return 64 - std::countl_zero(runs) - std::countr_zero(runs);
}
inline int window_start(word runs, near_columns near) {
  if (span_of(runs) < WINDOW_MIN_ROWS) return -1;
  const int first = first_column(near.lo, near.hi), last = last_column(near.lo, near.hi);
  const int s = std::clamp(first - 1, 0, WINDOW_LAST_START);
  return last <= s + 14 ? s : -1;
}

// A small colony (a glider): rows spanning at most two blocks, its columns in the low word
// away from the high one. Its generation is made whole by the second pass (small_generation),
// in registers.
constexpr int SMALL_ROWS = 2 * LANES;
inline bool small_span(word runs, near_columns near) {
  return span_of(runs) <= SMALL_ROWS && !near.hi && !(near.lo >> 63);
}

// The next state of the rows in words [from, to), four at a time, from vertical sums first:
// the rows above and below a block are loaded from the grid one word off, so no sums cross
// the lanes of a vector (on this processor's family a shuffle across the halves of a vector
// issues one a cycle); the sums' neighbours to the left and right are shifts within a lane.
// The words of a part not asked for are neither computed nor stored. REQUIRES: the words
// readable from from - 1 to to + LANES, writable from from to to + LANES.
template <unsigned PARTS>
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline void next_vertical(rows& p, int from,
                                                                                int to) {
  for (int i = from; i < to; i += LANES) {
    word4 u, c, d;
    std::memcpy(&u, p.lo.data() + i - 1, sizeof u);
    std::memcpy(&c, p.lo.data() + i, sizeof c);
    std::memcpy(&d, p.lo.data() + i + 1, sizeof d);
    const word4 x_lo = c, v0l = u ^ c ^ d, v1l = (u & (c | d)) | (c & d);
    std::memcpy(&u, p.hi.data() + i - 1, sizeof u);
    std::memcpy(&c, p.hi.data() + i, sizeof c);
    std::memcpy(&d, p.hi.data() + i + 1, sizeof d);
    const word4 x_hi = c, v0h = u ^ c ^ d, v1h = (u & (c | d)) | (c & d);
    word4 next;
    if constexpr ((PARTS & LO_PART) != 0) {
      next_state(next, x_lo, v0l << 1, v1l << 1, v0l, v1l, (v0l >> 1) | (v0h << 63),
                 (v1l >> 1) | (v1h << 63));
      std::memcpy(p.next_lo.data() + i, &next, sizeof next);
    }
    if constexpr ((PARTS & HI_PART) != 0) {
      next_state(next, x_hi, (v0h << 1) | (v0l >> 63), (v1h << 1) | (v1l >> 63), v0h, v1h, v0h >> 1,
                 v1h >> 1);
      next &= HI_COLUMNS;
      std::memcpy(p.next_hi.data() + i, &next, sizeof next);
    }
  }
}
template <unsigned PARTS>
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline void next_vertical_runs(rows& p,
                                                                                     word runs) {
  for (int first, end; take_run(runs, first, end);)
    next_vertical<PARTS>(p, first + ROW_PAD, end + ROW_PAD);
}

// The next state goes through memory: made in the second pass from sums kept in registers,
// it waited on them, and every workload ran 6 to 11 % slower.
[[gnu::target(ZOLT_AVX2_TARGET)]] void next_avx2(rows& p, word runs, near_columns near) {
  // A small or narrow colony's generation is made whole by the second pass (small_generation,
  // window_generation).
  if (small_span(runs, near) || window_start(runs, near) >= 0) return;
  switch (parts_of(near)) {
    case LO_PART:
      return next_vertical_runs<LO_PART>(p, runs);
    case HI_PART:
      return next_vertical_runs<HI_PART>(p, runs);
    default:
      return next_vertical_runs<BOTH_PARTS>(p, runs);
  }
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
  __m256i dead, alive, lift, place;  // place: bit k of cell k, for the window's draw
};
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline line_looks line_looks_of(
    const colony_looks& looks) {
  return {_mm256_set1_epi16(static_cast<short>(looks.shown[0])),
          _mm256_set1_epi16(static_cast<short>(looks.shown[1])),
          _mm256_setr_epi16(128, 64, 32, 16, 8, 4, 2, 1, 128, 64, 32, 16, 8, 4, 2, 1),
          _mm256_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128, 1 << 8, 1 << 9, 1 << 10, 1 << 11, 1 << 12,
                            1 << 13, 1 << 14, static_cast<short>(1 << 15))};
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

// Draws sixteen cells from the bytes of src that pick gives each: a cell's alive byte to its
// first byte and its changed byte to its second, then lifted and blended as draw_group does.
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline void draw_picked(std::uint16_t* cells,
                                                                              __m256i src,
                                                                              __m256i pick,
                                                                              const line_looks& l) {
  const __m256i bits = _mm256_mullo_epi16(_mm256_shuffle_epi8(src, pick), l.lift);
  const __m256i look = _mm256_blendv_epi8(l.dead, l.alive, bits);
  const __m256i changed = _mm256_srai_epi16(bits, 15);
  __m256i* const at = reinterpret_cast<__m256i*>(cells);
  _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_loadu_si256(at), look, changed));
}
// The pick of cells 0 to 7 from bytes a and c of the low half, 8 to 15 from bytes a1 and c1 of
// the high one.
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline __m256i pick_of(char a, char c,
                                                                             char a1, char c1) {
  return _mm256_setr_epi8(a, c, a, c, a, c, a, c, a, c, a, c, a, c, a, c, a1, c1, a1, c1, a1, c1,
                          a1, c1, a1, c1, a1, c1, a1, c1, a1, c1);
}
// Draws row K of a block (K: 0 to 3) from pairs (the split low words of its two rows) and
// high (the high words of the four), in the groups groups holds.
template <unsigned PARTS, int K>
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline void draw_split_line(
    std::uint16_t* cells, __m256i pairs, __m256i high, unsigned groups, const line_looks& l) {
  constexpr char R = 8 * (K & 1);  // the row's bytes in each half of pairs
  if (groups & 1) draw_picked(cells, pairs, pick_of(R + 4, R, R + 4, R), l);
  if (groups & 2) draw_picked(cells + 16, pairs, pick_of(R + 5, R + 1, R + 5, R + 1), l);
  if (groups & 4) draw_picked(cells + 32, pairs, pick_of(R + 6, R + 2, R + 6, R + 2), l);
  if (groups & 8) draw_picked(cells + 48, pairs, pick_of(R + 7, R + 3, R + 7, R + 3), l);
  constexpr char H = 4 * K;
  if ((PARTS & HI_PART) != 0 && (groups & 16))
    draw_picked(cells + 64, high, pick_of(H + 2, H, H + 3, H + 1), l);
}

// Moves the next state of one part of the four rows from word i into the grid, in the lanes of
// in_run; the changes, given was, the words as they were.
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline word4 move_in(
    rows::row_words& grid, const rows::row_words& next_words, int i, word4 was, word4 in_run) {
  word4 next;
  std::memcpy(&next, next_words.data() + i, sizeof next);
  const word4 ch = (was ^ next) & in_run, now = was ^ ch;
  std::memcpy(grid.data() + i, &now, sizeof now);
  return ch;
}

// What apply_runs gathers over its blocks.
// (Set up by value-initialisation in apply_runs: a constructor of its own would be compiled
// without the kernel's instruction sets.)
struct run_sums {
  word4 cols_lo, cols_hi, were_lo, were_hi, any_lo, any_hi;
  __m256i births, deaths;         // the sums of each lane
  __m256i born, died;             // the run's counts of each byte
  word alive_rows, changed_rows;  // bit r: grid row r holds a live cell, changed
};

// One block of apply_runs, rows r to r + 3; PAST_END when the block goes past end, the end
// of its run, whose rows keep their words (a block within its run needs no mask).
template <unsigned PARTS, bool PAST_END>
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline void run_block(
    rows& p, int r, int end, unsigned groups, const line_looks& look, const byte_counts& counts,
    void* cells, run_sums& s) {
  // The grid rows of the lines drawn.
  constexpr int FIRST_DRAWN = grid_row(FIRST_COLONY_LINE), END_DRAWN = grid_row(cell_writer::LINES);
  constexpr word DRAWN = ((word{1} << END_DRAWN) - 1) & ~((word{1} << FIRST_DRAWN) - 1);
  const int i = r + ROW_PAD;
  word4 was_lo, was_hi;
  std::memcpy(&was_lo, p.lo.data() + i, sizeof was_lo);
  std::memcpy(&was_hi, p.hi.data() + i, sizeof was_hi);
  // The lanes of the run: all of a block that ends within it.
  word4 in_run = word4{} - 1;
  if constexpr (PAST_END) {
    const word4 lane = {0, 1, 2, 3};
    in_run = reinterpret_cast<word4>(lane < word4{} + static_cast<word>(end - r));
  }
  word4 ch_lo{}, ch_hi{};
  if constexpr ((PARTS & LO_PART) != 0) ch_lo = move_in(p.lo, p.next_lo, i, was_lo, in_run);
  if constexpr ((PARTS & HI_PART) != 0) ch_hi = move_in(p.hi, p.next_hi, i, was_hi, in_run);
  was_lo &= in_run;
  was_hi &= in_run;
  const word4 now_lo = was_lo ^ ch_lo, now_hi = was_hi ^ ch_hi;
  s.cols_lo |= now_lo;
  s.cols_hi |= now_hi;
  s.were_lo |= was_lo;
  s.were_hi |= was_hi;
  s.alive_rows |= word{nonzero(now_lo | now_hi)} << r;
  const unsigned changed = nonzero(ch_lo | ch_hi);
  if (!changed) return;
  s.changed_rows |= word{changed} << r;
  s.any_lo |= ch_lo;
  s.any_hi |= ch_hi;
  // Births and deaths counted byte by byte and added up a run at a time (apply_runs). The
  // high words hold 17 columns: their births and deaths are counted together, births in the
  // low half of each lane and deaths in the high one.
  if constexpr ((PARTS & LO_PART) != 0) {
    s.born = _mm256_add_epi8(s.born, count_bytes(counts, ch_lo & now_lo));
    s.died = _mm256_add_epi8(s.died, count_bytes(counts, ch_lo & was_lo));
  }
  if constexpr ((PARTS & HI_PART) != 0) {
    const __m256i both = count_bytes(
        counts,
        (ch_hi & now_hi) | reinterpret_cast<word4>(_mm256_slli_epi64(as_m256(ch_hi & was_hi), 32)));
    s.born = _mm256_add_epi8(s.born, _mm256_and_si256(both, _mm256_set1_epi64x(0xFFFFFFFF)));
    s.died = _mm256_add_epi8(s.died, _mm256_srli_epi64(both, 32));
  }
  const unsigned to_draw = changed & static_cast<unsigned>(DRAWN >> r);
  if (!to_draw) return;
  // Screen column j is grid column j + 1: the rows move by one, and column 0 goes.
  const __m256i c_lo = as_m256((ch_lo >> 1) | (ch_hi << 63)), c_hi = as_m256(ch_hi >> 1);
  const __m256i a_lo = as_m256((now_lo >> 1) | (now_hi << 63)), a_hi = as_m256(now_hi >> 1);
  // The low words' even bytes (cells 0 to 7 of each group) in the low half and odd ones
  // (cells 8 to 15) in the high half, for rows 0 and 1 of the block in pairs01 and rows 2
  // and 3 in pairs23: in each half a row's changed bytes, its alive bytes, then the next
  // row's. Split within the halves first, so that only two shuffles cross them.
  const __m256i split = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2,
                                         4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
  const __m256i sc = _mm256_shuffle_epi8(c_lo, split), sa = _mm256_shuffle_epi8(a_lo, split);
  const __m256i even = _mm256_unpacklo_epi32(sc, sa), odd = _mm256_unpackhi_epi32(sc, sa);
  const __m256i pairs01 = _mm256_permute2x128_si256(even, odd, 0x20),
                pairs23 = _mm256_permute2x128_si256(even, odd, 0x31);
  // The high words' 16 cells of all four rows in both halves: row k's changed bytes at
  // 4 k, its alive bytes at 4 k + 2.
  __m256i high{};
  if constexpr ((PARTS & HI_PART) != 0) {
    const __m256i w = _mm256_or_si256(c_hi, _mm256_slli_epi64(a_hi, 16));
    const __m256i packed = _mm256_shuffle_epi8(
        w, _mm256_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                            -1, -1, -1, -1, -1, 0, 1, 2, 3, 8, 9, 10, 11));
    high = _mm256_permute4x64_epi64(packed, 0xCC);
  }
  std::uint16_t* const line = line_cells(cells, screen_line(r));
  constexpr int L = cell_writer::LINE_CELLS;
  if (to_draw & 1) draw_split_line<PARTS, 0>(line, pairs01, high, groups, look);
  if (to_draw & 2) draw_split_line<PARTS, 1>(line + L, pairs01, high, groups, look);
  if (to_draw & 4) draw_split_line<PARTS, 2>(line + 2 * L, pairs23, high, groups, look);
  if (to_draw & 8) draw_split_line<PARTS, 3>(line + 3 * L, pairs23, high, groups, look);
}

// A byte of run_sums' counts adds up to 16 cells a block (8 of a low word, 8 of a high one)
// over a run, which lies within the world's rows.
static_assert((TALL_ROW_LIMIT + LANES) / LANES * 16 <= 255);

// Moves the new words of the rows of runs into the grid four rows a block, only in the rows of
// the run (the rows the last block of a run adds past it keep their words); counts births and
// deaths by the bits of the changed words byte by byte, added up a run at a time; keeps the
// summary in vectors, gathered once; and draws the changed visible lines sixteen cells at a
// time, only in the groups near can change, from each block's words split into even and odd
// bytes (draw_split_line), which crosses the halves of a vector three times a block instead
// of eight.
template <unsigned PARTS>
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline change_summary apply_runs(
    rows& p, word runs, unsigned groups, const colony_looks& looks) {
  run_sums s{};
  const line_looks look = line_looks_of(looks);
  const byte_counts counts = byte_counts_of();
  void* const cells = looks.cells;
  for (int first, end; take_run(runs, first, end);) {
    int r = first;
    for (; r + LANES <= end; r += LANES)
      run_block<PARTS, false>(p, r, end, groups, look, counts, cells, s);
    if (r < end) run_block<PARTS, true>(p, r, end, groups, look, counts, cells, s);
    s.births = _mm256_add_epi64(s.births, _mm256_sad_epu8(s.born, _mm256_setzero_si256()));
    s.deaths = _mm256_add_epi64(s.deaths, _mm256_sad_epu8(s.died, _mm256_setzero_si256()));
    s.born = s.died = _mm256_setzero_si256();
  }
  change_summary sum;
  // The sums of each lane, births in the low half and deaths in the high.
  const __m256i both = _mm256_add_epi64(_mm256_unpacklo_epi64(s.births, s.deaths),
                                        _mm256_unpackhi_epi64(s.births, s.deaths));
  const __m128i total =
      _mm_add_epi64(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1));
  sum.births = static_cast<int>(_mm_cvtsi128_si64(total));
  sum.deaths = static_cast<int>(_mm_extract_epi64(total, 1));
  sum.live_rows = s.alive_rows;
  sum.changed_rows = s.changed_rows;
  const __m128i cols = or_lanes(s.cols_lo, s.cols_hi), were = or_lanes(s.were_lo, s.were_hi),
                any = or_lanes(s.any_lo, s.any_hi);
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

// The grid rows of the lines drawn.
constexpr word DRAWN_ROWS = ((word{1} << grid_row(cell_writer::LINES)) - 1) &
                            ~((word{1} << grid_row(FIRST_COLONY_LINE)) - 1);

// Draws a small colony's changed lines cell by cell, for looks that differ in both bytes: row
// k of changed and alive the grid row first + k.
[[gnu::noinline]] void draw_small_any(const colony_looks& shown, int first, const word* changed,
                                      const word* alive, word lines) {
  const draw_looks looks = draw_looks_of(shown);
  for (; lines; lines &= lines - 1) {
    const int k = std::countr_zero(lines);
    draw_each(line_cells(looks.cells, screen_line(first + k)), changed[k] >> 1, 0, alive[k] >> 1, 0,
              looks);
  }
}

// Draws a line of a small colony: the group of 16 at line alone when ONE, else the groups
// of 16 that groups holds.
template <bool ONE>
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline void draw_small_line(
    std::uint16_t* line, __m256i pair, unsigned groups, const line_looks& look) {
  if constexpr (ONE)
    draw_group<0>(line, pair, look);
  else
    draw_line<LO_PART>(line, pair, pair, groups, look);
}

// Draws the changed lines of a small colony's block from cells, its first line: the lines of
// to_draw (bit k: row k of the block), from c and a, the block's changed and alive bits from
// the first cell drawn (rows 0 and 2 side by side in the halves of pairs0, rows 1 and 3 in
// those of pairs1).
template <bool ONE>
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline void draw_small_block(
    std::uint16_t* cells, __m256i c, __m256i a, unsigned to_draw, unsigned groups,
    const line_looks& look) {
  const __m256i pairs0 = _mm256_unpacklo_epi64(c, a), pairs1 = _mm256_unpackhi_epi64(c, a);
  constexpr int L = cell_writer::LINE_CELLS;
  if (to_draw & 1)
    draw_small_line<ONE>(cells, _mm256_permute4x64_epi64(pairs0, 0x44), groups, look);
  if (to_draw & 2)
    draw_small_line<ONE>(cells + L, _mm256_permute4x64_epi64(pairs1, 0x44), groups, look);
  if (to_draw & 4)
    draw_small_line<ONE>(cells + 2 * L, _mm256_permute4x64_epi64(pairs0, 0xEE), groups, look);
  if (to_draw & 8)
    draw_small_line<ONE>(cells + 3 * L, _mm256_permute4x64_epi64(pairs1, 0xEE), groups, look);
}

// A generation of a small colony (small_span), both passes, with no next state stored and
// read back: the BLOCKS blocks of four rows from the first of runs, with the rows above and
// below, all loaded before any is written. The sums are vertical first, then horizontal;
// column 63's right neighbour is not read, as it cannot change. The changes, in the columns
// near holds and the rows of the span, go into the grid; births and deaths are counted by
// popcounts of the rows' 16 columns packed together when near lies within 16, else byte by
// byte, and the summary gathered from the blocks at once; the changed visible lines are
// drawn as apply_runs draws them, as one group of 16 where near fits in one.
template <int BLOCKS>
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline change_summary small_generation(
    rows& p, word runs, near_columns near, const colony_looks& looks) {
  const int first = std::countr_zero(runs);
  const int i = first + ROW_PAD;
  // Signed lanes, which AVX2 compares in one instruction.
  typedef long long lanes4 __attribute__((vector_size(8 * LANES)));
  const lanes4 lane = {0, 1, 2, 3};
  const lanes4 span = lanes4{} + (64 - std::countl_zero(runs) - first);
  const word4 near4 = word4{} + near.lo;
  word4 was[BLOCKS], hi[BLOCKS], ch[BLOCKS], now[BLOCKS];
#pragma GCC unroll 4
  for (int b = 0; b < BLOCKS; ++b) {
    std::memcpy(&was[b], p.lo.data() + i + LANES * b, sizeof was[b]);
    std::memcpy(&hi[b], p.hi.data() + i + LANES * b, sizeof hi[b]);
  }
  // The rows above and below each block, by lanes moved across the blocks and the rows
  // beside them (loads one row off measured some 7 % slower).
  const word4 top = word4{} + p.lo[i - 1], bottom = word4{} + p.lo[i + LANES * BLOCKS];
#pragma GCC unroll 4
  for (int b = 0; b < BLOCKS; ++b) {
    const word4 c = was[b];
    word4 u, d;
    one_up<word4, LANES>(b ? was[b - 1] : top, c, u);
    one_down<word4, LANES>(c, b + 1 < BLOCKS ? was[b + 1] : bottom, d);
    const word4 ud = u ^ d, v0 = ud ^ c, v1 = (u & d) | (c & ud);
    word4 next;
    next_state(next, c, v0 << 1, v1 << 1, v0, v1, v0 >> 1, v1 >> 1);
    const word4 in_span = reinterpret_cast<word4>(lane + LANES * b < span);
    ch[b] = (next ^ c) & near4 & in_span;
    now[b] = c ^ ch[b];
  }
#pragma GCC unroll 4
  for (int b = 0; b < BLOCKS; ++b)
    std::memcpy(p.lo.data() + i + LANES * b, &now[b], sizeof now[b]);
  word4 any = ch[0], cols = now[0], were = was[0], cols_hi = hi[0];
  unsigned alive_lanes = nonzero(now[0] | hi[0]), changed_lanes = nonzero(ch[0]);
  word4 born[BLOCKS], died[BLOCKS];
#pragma GCC unroll 4
  for (int b = 0; b < BLOCKS; ++b) {
    born[b] = ch[b] & now[b];
    died[b] = ch[b] & was[b];
  }
#pragma GCC unroll 4
  for (int b = 1; b < BLOCKS; ++b) {
    any |= ch[b];
    cols |= now[b];
    were |= was[b];
    cols_hi |= hi[b];
    alive_lanes |= nonzero(now[b] | hi[b]) << LANES * b;
    changed_lanes |= nonzero(ch[b]) << LANES * b;
  }
  change_summary sum;
  const __m256i zero = _mm256_setzero_si256();
  const int near_first = std::countr_zero(near.lo);
  if (63 - std::countl_zero(near.lo) - near_first < 16) {
    // The changes lie in the 16 columns from near_first: each row's births and deaths moved
    // there and packed, 16 bits a row, the births and the deaths of four rows in each word.
    const __m128i to_first = _mm_cvtsi32_si128(near_first);
    const __m256i b0 = _mm256_srl_epi64(as_m256(born[0]), to_first),
                  d0 = _mm256_srl_epi64(as_m256(died[0]), to_first);
    __m256i b1 = zero, d1 = zero;
    if constexpr (BLOCKS > 1) {
      b1 = _mm256_srl_epi64(as_m256(born[1]), to_first);
      d1 = _mm256_srl_epi64(as_m256(died[1]), to_first);
    }
    const __m256i packed =
        _mm256_packus_epi32(_mm256_packus_epi32(b0, b1), _mm256_packus_epi32(d0, d1));
    const __m128i low = _mm256_castsi256_si128(packed), high = _mm256_extracti128_si256(packed, 1);
    sum.births = std::popcount(static_cast<word>(_mm_cvtsi128_si64(low))) +
                 std::popcount(static_cast<word>(_mm_cvtsi128_si64(high)));
    sum.deaths = std::popcount(static_cast<word>(_mm_extract_epi64(low, 1))) +
                 std::popcount(static_cast<word>(_mm_extract_epi64(high, 1)));
  } else {
    // A byte counts at most 8 cells a block.
    const byte_counts counts = byte_counts_of();
    __m256i b = count_bytes(counts, born[0]), d = count_bytes(counts, died[0]);
#pragma GCC unroll 4
    for (int k = 1; k < BLOCKS; ++k) {
      b = _mm256_add_epi8(b, count_bytes(counts, born[k]));
      d = _mm256_add_epi8(d, count_bytes(counts, died[k]));
    }
    const __m256i both =
        _mm256_add_epi64(_mm256_sad_epu8(b, zero), _mm256_slli_si256(_mm256_sad_epu8(d, zero), 4));
    const __m128i total =
        _mm_add_epi64(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1));
    const auto counted = static_cast<word>(_mm_cvtsi128_si64(total)) +
                         static_cast<word>(_mm_extract_epi64(total, 1));
    sum.births = static_cast<int>(counted & 0xFFFFFFFF);
    sum.deaths = static_cast<int>(counted >> 32);
  }
  sum.live_rows = word{alive_lanes} << first;
  sum.changed_rows = word{changed_lanes} << first;
  const __m128i now_were = or_lanes(cols, were), changed_high = or_lanes(any, cols_hi);
  sum.cols_lo = static_cast<word>(_mm_cvtsi128_si64(now_were));
  sum.were_lo = static_cast<word>(_mm_extract_epi64(now_were, 1));
  sum.changed_lo = static_cast<word>(_mm_cvtsi128_si64(changed_high));
  sum.cols_hi = sum.were_hi = static_cast<word>(_mm_extract_epi64(changed_high, 1));
  const word lines = sum.changed_rows & DRAWN_ROWS;
  if (!lines) return sum;
  if (!share_second_byte(looks)) [[unlikely]] {
    // Copied here, so that the blocks' vectors go through memory only on this way.
    word changed[LANES * BLOCKS], alive[LANES * BLOCKS];
    std::memcpy(changed, ch, sizeof changed);
    std::memcpy(alive, now, sizeof alive);
    draw_small_any(looks, first, changed, alive, lines >> first);
    return sum;
  }
  // Screen column j is grid column j + 1. When the columns near holds fit in the 16 from
  // screen column d, a multiple of 8, each line is drawn as that one group; otherwise in the
  // groups of 16 those columns touch.
  const line_looks look = line_looks_of(looks);
  const int d = std::max(std::countr_zero(near.lo) - 1, 0) & ~7;
  if (62 - std::countl_zero(near.lo) < d + 16) {
    const __m128i shift = _mm_cvtsi32_si128(d + 1);
    std::uint16_t* const cells = line_cells(looks.cells, screen_line(first)) + d;
#pragma GCC unroll 4
    for (int b = 0; b < BLOCKS; ++b) {
      const unsigned to_draw = static_cast<unsigned>(lines >> (first + LANES * b)) & 15;
      if (!to_draw) continue;
      draw_small_block<true>(cells + LANES * cell_writer::LINE_CELLS * b,
                             _mm256_srl_epi64(as_m256(ch[b]), shift),
                             _mm256_srl_epi64(as_m256(now[b]), shift), to_draw, 0, look);
    }
    return sum;
  }
  const unsigned groups = groups_of(near);
  std::uint16_t* const cells = line_cells(looks.cells, screen_line(first));
#pragma GCC unroll 4
  for (int b = 0; b < BLOCKS; ++b) {
    const unsigned to_draw = static_cast<unsigned>(lines >> (first + LANES * b)) & 15;
    if (!to_draw) continue;
    draw_small_block<false>(cells + LANES * cell_writer::LINE_CELLS * b, as_m256(ch[b] >> 1),
                            as_m256(now[b] >> 1), to_draw, groups, look);
  }
  return sum;
}

// Sixteen rows of a window of 16 columns, a row a 16-bit lane.
typedef std::uint16_t word16 __attribute__((vector_size(32)));

// The counts that move a window of 16 columns from s between a row's two words and bits 0 to
// 15, in every lane: s, 64 - s and s - 64, of which a count past 63 (a negative one too)
// gives 0, so that no branch chooses the word.
struct window_shifts {
  __m256i low, high_up, high_down;
};
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline window_shifts window_shifts_of(int s) {
  return {_mm256_set1_epi64x(s), _mm256_set1_epi64x(64 - s), _mm256_set1_epi64x(s - 64)};
}

// The windows of the 16 rows from word i, in order: four rows at a time moved to bits 0 to 15
// of their lanes from the words PARTS names, packed to 16-bit lanes (which leaves them in the
// order 0 1 4 5 8 9 12 13 and 2 3 6 7 10 11 14 15 of the two halves) and put back in order by
// pairs.
template <unsigned PARTS>
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline __m256i load_window(
    const rows& p, int i, const window_shifts& sh) {
  const __m256i low16 = _mm256_set1_epi64x(0xFFFF);
  __m256i q[4];
  for (int k = 0; k < 4; ++k) {
    const auto* lo = reinterpret_cast<const __m256i*>(p.lo.data() + i + 4 * k);
    const auto* hi = reinterpret_cast<const __m256i*>(p.hi.data() + i + 4 * k);
    if constexpr (PARTS == LO_PART)
      q[k] = _mm256_srlv_epi64(_mm256_loadu_si256(lo), sh.low);
    else if constexpr (PARTS == HI_PART)
      q[k] = _mm256_srlv_epi64(_mm256_loadu_si256(hi), sh.high_down);
    else
      q[k] = _mm256_or_si256(_mm256_srlv_epi64(_mm256_loadu_si256(lo), sh.low),
                             _mm256_sllv_epi64(_mm256_loadu_si256(hi), sh.high_up));
    q[k] = _mm256_and_si256(q[k], low16);
  }
  const __m256i packed =
      _mm256_packus_epi32(_mm256_packus_epi32(q[0], q[1]), _mm256_packus_epi32(q[2], q[3]));
  return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Draws one line's 16 cells from at: bit t of changed and alive the cell at + t.
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline void draw_window_line(
    std::uint16_t* at, std::uint16_t changed, std::uint16_t alive, const line_looks& l) {
  const __m256i c = _mm256_cmpeq_epi16(
      _mm256_and_si256(_mm256_set1_epi16(static_cast<short>(changed)), l.place), l.place);
  const __m256i a = _mm256_cmpeq_epi16(
      _mm256_and_si256(_mm256_set1_epi16(static_cast<short>(alive)), l.place), l.place);
  const __m256i look = _mm256_blendv_epi8(l.dead, l.alive, a);
  __m256i* const cells = reinterpret_cast<__m256i*>(at);
  _mm256_storeu_si256(cells, _mm256_blendv_epi8(_mm256_loadu_si256(cells), look, c));
}

// A generation of a narrow colony, both passes, in the window of 16 columns from s
// (window_start): the rows from the first of runs to the last and one below, in blocks of
// sixteen, lane k of block b row first + 16 b + k (at most three blocks), and the row above. The
// rows between two runs are computed too: their next state is their present one. The
// window's next state is made from vertical sums (the rows above and below, a lane across
// blocks) and then horizontal ones (16-bit shifts, which lose only the window's edges); its
// changes, in the columns near holds and the rows of the span, go back into both words of
// each row, four rows at a time, and each changed line is drawn as 16 cells from screen
// column s - 1 (one further in or out at the world's edges).
template <int BLOCKS, unsigned PARTS>
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline change_summary window_generation(
    rows& p, word runs, int s, near_columns near, const colony_looks& looks) {
  const int first = std::countr_zero(runs), last = 63 - std::countl_zero(runs);
  constexpr int blocks = BLOCKS;
  const window_shifts sh = window_shifts_of(s);
  const __m256i zero = _mm256_setzero_si256();
  __m256i win[BLOCKS + 1];
  for (int b = 0; b < blocks; ++b)
    win[b] = load_window<PARTS>(p, first + 16 * b + ROW_PAD, sh);
  win[blocks] = zero;
  const auto window_bits = [s](word lo, word hi) {
    return s < 64 ? (lo >> s) | (s ? hi << (64 - s) : 0) : hi >> (s - 64);
  };
  // The row above the first, as lane 7 of the low half.
  const __m128i above = _mm_slli_si128(
      _mm_cvtsi32_si128(static_cast<int>(
          window_bits(p.lo[first - 1 + ROW_PAD], p.hi[first - 1 + ROW_PAD]) & 0xFFFF)),
      14);
  // Bit k: lane k of the blocks is a row of the span.
  const word span = ((word{2} << last) - 1) >> first;
  const word near_bits = window_bits(near.lo, near.hi);
  const __m256i near16 = _mm256_set1_epi16(static_cast<short>(near_bits & 0xFFFF));
  const line_looks look = line_looks_of(looks);
  const byte_counts counts = byte_counts_of();
  // The draw's cells start at screen column d: at the world's edges the window's bits move.
  const int d = std::clamp(s - 1, 0, 64);
  const __m128i draw_right = _mm_cvtsi32_si128(d - (s - 1) > 0 ? 1 : 0),
                draw_left = _mm_cvtsi32_si128(s - 1 - d > 0 ? 1 : 0);
  // The changes, unmoved for the grid and moved for the draw, and the new cells for the draw.
  // (Four rows of changes are read back at once, from one half of a block's store: a load
  // across the halves of a store waits for it to reach memory.)
  alignas(32) std::uint16_t changed[16 * BLOCKS], drawn[16 * BLOCKS], alive[16 * BLOCKS];
  __m256i born = zero, died = zero, any = zero;
  word changed_rows = 0;
  for (int b = 0; b < blocks; ++b) {
    const __m256i x = win[b];
    const __m256i before =
        b ? _mm256_permute2x128_si256(win[b - 1], x, 0x21)
          : _mm256_inserti128_si256(_mm256_castsi128_si256(above), _mm256_castsi256_si128(x), 1);
    const __m256i up = _mm256_alignr_epi8(x, before, 14);
    const __m256i down = _mm256_alignr_epi8(_mm256_permute2x128_si256(x, win[b + 1], 0x21), x, 2);
    const word16 u = reinterpret_cast<word16>(up), c = reinterpret_cast<word16>(x),
                 w = reinterpret_cast<word16>(down);
    const word16 v0 = u ^ c ^ w, v1 = (u & (c | w)) | (c & w);
    word16 next16;
    next_state(next16, c, v0 << 1, v1 << 1, v0, v1, v0 >> 1, v1 >> 1);
    const __m256i next = reinterpret_cast<__m256i>(next16);
    const __m256i in_span = _mm256_cmpeq_epi16(
        _mm256_and_si256(_mm256_set1_epi16(static_cast<short>(span >> 16 * b)), look.place),
        look.place);
    const __m256i ch =
        _mm256_and_si256(_mm256_and_si256(_mm256_xor_si256(next, x), near16), in_span);
    _mm256_store_si256(reinterpret_cast<__m256i*>(changed + 16 * b), ch);
    _mm256_store_si256(reinterpret_cast<__m256i*>(drawn + 16 * b),
                       _mm256_sll_epi16(_mm256_srl_epi16(ch, draw_right), draw_left));
    _mm256_store_si256(reinterpret_cast<__m256i*>(alive + 16 * b),
                       _mm256_sll_epi16(_mm256_srl_epi16(next, draw_right), draw_left));
    // A byte counts at most 8 cells a block, 24 in all.
    born = _mm256_add_epi8(
        born, count_bytes(counts, reinterpret_cast<word4>(_mm256_and_si256(ch, next))));
    died = _mm256_add_epi8(died,
                           count_bytes(counts, reinterpret_cast<word4>(_mm256_and_si256(ch, x))));
    any = _mm256_or_si256(any, ch);
    // The lanes that changed: packed to bytes, lanes 0 to 7 in bits 0 to 7 of the mask and
    // 8 to 15 in bits 16 to 23.
    const __m256i same = _mm256_cmpeq_epi16(ch, zero);
    const auto m = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(same, same)));
    const word lanes = ~((m & 0xFF) | (m >> 8 & 0xFF00)) & 0xFFFF;
    changed_rows |= lanes << (16 * b + first);
  }
  // The changes into the grid, four rows at a time, and the columns and live rows of the rows
  // written (a few past the span, which change nothing).
  word4 cols_lo{}, cols_hi{}, were_lo{}, were_hi{};
  word alive_rows = 0;
  for (int r = first; r <= last; r += 4) {
    const int i = r + ROW_PAD;
    const __m256i c = _mm256_cvtepu16_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(changed + (r - first))));
    word4 lo, hi;
    std::memcpy(&lo, p.lo.data() + i, sizeof lo);
    std::memcpy(&hi, p.hi.data() + i, sizeof hi);
    word4 now_lo = lo, now_hi = hi;
    if constexpr ((PARTS & LO_PART) != 0) {
      now_lo ^= reinterpret_cast<word4>(_mm256_sllv_epi64(c, sh.low));
      std::memcpy(p.lo.data() + i, &now_lo, sizeof now_lo);
    }
    if constexpr ((PARTS & HI_PART) != 0) {
      now_hi ^= reinterpret_cast<word4>(PARTS == HI_PART ? _mm256_sllv_epi64(c, sh.high_down)
                                                         : _mm256_srlv_epi64(c, sh.high_up));
      std::memcpy(p.hi.data() + i, &now_hi, sizeof now_hi);
    }
    were_lo |= lo;
    were_hi |= hi;
    cols_lo |= now_lo;
    cols_hi |= now_hi;
    alive_rows |= word{nonzero(now_lo | now_hi)} << r;
  }
  // Every changed line's 16 cells.
  void* const cells = looks.cells;
  for (word m = changed_rows & DRAWN_ROWS; m; m &= m - 1) {
    const int r = std::countr_zero(m), j = r - first;
    draw_window_line(line_cells(cells, screen_line(r)) + d, drawn[j], alive[j], look);
  }
  change_summary sum;
  const __m256i both = _mm256_add_epi64(_mm256_sad_epu8(born, zero),
                                        _mm256_slli_si256(_mm256_sad_epu8(died, zero), 4));
  const __m128i total =
      _mm_add_epi64(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1));
  const auto counted =
      static_cast<word>(_mm_cvtsi128_si64(total)) + static_cast<word>(_mm_extract_epi64(total, 1));
  sum.births = static_cast<int>(counted & 0xFFFFFFFF);
  sum.deaths = static_cast<int>(counted >> 32);
  sum.live_rows = alive_rows;
  sum.changed_rows = changed_rows;
  const __m128i cols = or_lanes(cols_lo, cols_hi), were = or_lanes(were_lo, were_hi);
  sum.cols_lo = static_cast<word>(_mm_cvtsi128_si64(cols));
  sum.cols_hi = static_cast<word>(_mm_extract_epi64(cols, 1));
  sum.were_lo = static_cast<word>(_mm_cvtsi128_si64(were));
  sum.were_hi = static_cast<word>(_mm_extract_epi64(were, 1));
  // The columns that changed, from the OR of every lane.
  __m128i a = _mm_or_si128(_mm256_castsi256_si128(any), _mm256_extracti128_si256(any, 1));
  a = _mm_or_si128(a, _mm_shuffle_epi32(a, 0x4E));
  a = _mm_or_si128(a, _mm_shuffle_epi32(a, 0xB1));
  a = _mm_or_si128(a, _mm_srli_epi32(a, 16));
  const word c16 = static_cast<word>(_mm_cvtsi128_si32(a)) & 0xFFFF;
  sum.changed_lo = s < 64 ? c16 << s : 0;
  sum.changed_hi = s == 0 ? 0 : s <= 64 ? c16 >> (64 - s) : c16 << (s - 64);
  return sum;
}

// window_generation for the blocks of the span and the words of the window: the low one only
// for a start up to 48, the high one only from 64.
template <unsigned PARTS>
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline change_summary window_parts(
    rows& p, word runs, int s, near_columns near, const colony_looks& looks) {
  switch ((63 - std::countl_zero(runs) - std::countr_zero(runs) + 17) / 16) {
    case 1:
      return window_generation<1, PARTS>(p, runs, s, near, looks);
    case 2:
      return window_generation<2, PARTS>(p, runs, s, near, looks);
    default:
      return window_generation<3, PARTS>(p, runs, s, near, looks);
  }
}
[[gnu::target(ZOLT_AVX2_TARGET), gnu::always_inline]] inline change_summary window_blocks(
    rows& p, word runs, int s, near_columns near, const colony_looks& looks) {
  if (s + 15 < 64) return window_parts<LO_PART>(p, runs, s, near, looks);
  if (s >= 64) return window_parts<HI_PART>(p, runs, s, near, looks);
  return window_parts<BOTH_PARTS>(p, runs, s, near, looks);
}

[[gnu::target(ZOLT_AVX2_TARGET)]] change_summary apply_avx2(rows& p, word runs, near_columns near,
                                                            const colony_looks& looks) {
  // The window's choice is made again, as the first pass made it (handing it over through
  // memory measured slower on every workload); the window draws any looks.
  if (small_span(runs, near)) {
    if (span_of(runs) <= LANES) return small_generation<1>(p, runs, near, looks);
    return small_generation<2>(p, runs, near, looks);
  }
  if (const int s = window_start(runs, near); s >= 0) return window_blocks(p, runs, s, near, looks);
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
