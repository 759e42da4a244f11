#include "colony/colony.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace zolt {

namespace {

using word = std::uint64_t;

// Columns 0 to 80 of a row's high word; bit 17, column 81, is the dead border.
constexpr word HI_COLUMNS = (word{1} << (LAST_GRID_COLUMN - 63)) - 1;

using rows = colony_words;
constexpr int ROW_PAD = colony_words::ROW_PAD;

// The sums of a row, or of LANES rows: each cell with its neighbours to the left and the
// right, as two bits (s0 the ones, s1 the twos), of the low and of the high words. V is a
// 64-bit word (one row) or a vector of them.
template <class V>
struct row_sums {
  V s0l, s1l, s0h, s1h;
};

// The words of a row that a pass computes: both, or only the low or the high one when the
// other cannot change (no column within one of it changed).
enum word_parts : unsigned { LO_PART = 1, HI_PART = 2, BOTH_PARTS = LO_PART | HI_PART };

// The columns a generation can change, as a row's two words: those within one column of a
// cell the last generation changed or a toggle wrote.
struct near_columns {
  word lo, hi;
};

// The parts of a row a generation can change. (A generation with none is a quiet one.)
constexpr word_parts parts_of(near_columns near) {
  return !near.hi ? LO_PART : !near.lo ? HI_PART : BOTH_PARTS;
}

// Takes the lowest run of set bits out of mask, as rows [first, end): false when there is
// none. A loop rather than a function taking a lambda, which would be compiled without the
// kernel's instruction sets.
[[gnu::always_inline]] inline bool take_run(word& mask, int& first, int& end) {
  if (!mask) return false;
  first = std::countr_zero(mask);
  end = first + std::countr_one(mask >> first);
  mask = end >= 64 ? 0 : mask & ~((word{2} << (end - 1)) - 1);
  return true;
}

// The sums of the rows from word i, of the parts asked for. Shifting a row by one moves each
// cell to its neighbour's column, the bit crossing from one word to the other; bits from
// beyond the world are 0.
// (References, not values: a vector passed by value would change the ABI outside the AVX2
// kernel.)
template <unsigned PARTS, class V>
[[gnu::always_inline]] inline void sum_rows(const rows& p, int i, row_sums<V>& s) {
  V lo, hi;
  std::memcpy(&lo, p.lo.data() + i, sizeof lo);
  std::memcpy(&hi, p.hi.data() + i, sizeof hi);
  if constexpr ((PARTS & LO_PART) != 0) {
    const V wl = lo << 1, el = (lo >> 1) | (hi << 63);  // the neighbours left and right
    s.s0l = lo ^ wl ^ el;
    s.s1l = (lo & (wl | el)) | (wl & el);
  }
  if constexpr ((PARTS & HI_PART) != 0) {
    const V wh = (hi << 1) | (lo >> 63), eh = hi >> 1;
    s.s0h = hi ^ wh ^ eh;
    s.s1h = (hi & (wh | eh)) | (wh & eh);
  }
}

// Lanes FIRST to FIRST + LANES - 1 of a and b side by side.
template <int FIRST, class V, int... K>
[[gnu::always_inline]] inline void lanes_from(const V& a, const V& b, V& out,
                                              std::integer_sequence<int, K...>) {
  out = __builtin_shufflevector(a, b, (FIRST + K)...);
}

// The sums of the rows one above a block (up) or one below it (down), from the sums of the
// block and of the block before or after it: lanes moved by one across the two.
template <class V, int LANES>
[[gnu::always_inline]] inline void one_up(const V& before, const V& block, V& out) {
  if constexpr (LANES == 1)
    out = before;
  else
    lanes_from<LANES - 1>(before, block, out, std::make_integer_sequence<int, LANES>{});
}
template <class V, int LANES>
[[gnu::always_inline]] inline void one_down(const V& block, const V& after, V& out) {
  if constexpr (LANES == 1)
    out = after;
  else
    lanes_from<1>(block, after, out, std::make_integer_sequence<int, LANES>{});
}

// The next state of a word of cells x, given the row sums above (a), at (b) and below (c):
// full adders make the count of the 3 x 3 block t2 t1 t0 (a count of 8 or 9 sets none of
// the patterns below, so its fourth bit is not needed). A cell is alive next when the
// count is 3, or 4 and it is alive now.
template <class V>
[[gnu::always_inline]] inline void next_state(V& out, const V& x, const V& a0, const V& a1,
                                              const V& b0, const V& b1, const V& c0, const V& c1) {
  const V t0 = a0 ^ b0 ^ c0, k0 = (a0 & (b0 | c0)) | (b0 & c0);
  const V p = a1 ^ b1 ^ c1, q = (a1 & (b1 | c1)) | (b1 & c1);
  const V t1 = p ^ k0, t2 = q ^ (p & k0);
  out = (t0 & t1 & ~t2) | (~t0 & ~t1 & t2 & x);
}

// The next state of the rows in words [from, to), LANES at a time, of the parts asked for;
// the words of a part not asked for are neither computed nor stored (apply_rules takes
// them as they are). The sums of each block are made once, from the grid alone, and kept for
// the blocks before and after it, so no load waits on a store just made.
// REQUIRES: the words readable from from - LANES to to + 2 * LANES, writable from from to
// to + LANES.
template <class V, int LANES, unsigned PARTS>
[[gnu::always_inline]] inline void next_generation(rows& p, int from, int to) {
  row_sums<V> before{}, block{}, after{}, up{}, down{};
  sum_rows<PARTS>(p, from - LANES, before);
  sum_rows<PARTS>(p, from, block);
  for (int i = from; i < to; i += LANES) {
    sum_rows<PARTS>(p, i + LANES, after);
    V x, next;
    if constexpr ((PARTS & LO_PART) != 0) {
      std::memcpy(&x, p.lo.data() + i, sizeof x);
      one_up<V, LANES>(before.s0l, block.s0l, up.s0l);
      one_up<V, LANES>(before.s1l, block.s1l, up.s1l);
      one_down<V, LANES>(block.s0l, after.s0l, down.s0l);
      one_down<V, LANES>(block.s1l, after.s1l, down.s1l);
      next_state(next, x, up.s0l, up.s1l, block.s0l, block.s1l, down.s0l, down.s1l);
      std::memcpy(p.next_lo.data() + i, &next, sizeof next);
    }
    if constexpr ((PARTS & HI_PART) != 0) {
      std::memcpy(&x, p.hi.data() + i, sizeof x);
      one_up<V, LANES>(before.s0h, block.s0h, up.s0h);
      one_up<V, LANES>(before.s1h, block.s1h, up.s1h);
      one_down<V, LANES>(block.s0h, after.s0h, down.s0h);
      one_down<V, LANES>(block.s1h, after.s1h, down.s1h);
      next_state(next, x, up.s0h, up.s1h, block.s0h, block.s1h, down.s0h, down.s1h);
      next &= HI_COLUMNS;
      std::memcpy(p.next_hi.data() + i, &next, sizeof next);
    }
    before = block;
    block = after;
  }
}

// The next state of the rows of runs (bit r grid row r), computing only the words near can
// change: a colony within the low word's columns, the usual case, costs about half.
template <class V, int LANES, unsigned PARTS>
[[gnu::always_inline]] inline void next_runs(rows& p, word runs) {
  for (int first, end; take_run(runs, first, end);)
    next_generation<V, LANES, PARTS>(p, first + ROW_PAD, end + ROW_PAD);
}
template <class V, int LANES>
[[gnu::always_inline]] inline void next_near(rows& p, word runs, near_columns near) {
  switch (parts_of(near)) {
    case LO_PART:
      return next_runs<V, LANES, LO_PART>(p, runs);
    case HI_PART:
      return next_runs<V, LANES, HI_PART>(p, runs);
    default:
      return next_runs<V, LANES, BOTH_PARTS>(p, runs);
  }
}

// How a changed cell looks: the stream's characters, in its attribute.
constexpr screen_cell DEAD_SHOWN{' ', STREAM_ATTR};
constexpr screen_cell ALIVE_SHOWN{'*', STREAM_ATTR};

// A cell's two bytes as the 16-bit word that holds them in memory, and four cells as the
// 64-bit word that holds them: for each bit of bits, on where it is set and off where not.
constexpr std::uint16_t cell_word(screen_cell c) {
  return std::endian::native == std::endian::little ? c.ch | c.attr << 8 : c.ch << 8 | c.attr;
}
constexpr word four_cells(unsigned bits, screen_cell on, screen_cell off) {
  word w = 0;
  for (int k = 0; k < 4; ++k) {
    const int place = std::endian::native == std::endian::little ? k : 3 - k;
    w |= word{cell_word(bits >> k & 1 ? on : off)} << 16 * place;
  }
  return w;
}

template <screen_cell ON, screen_cell OFF>
constexpr std::array<word, 16> FOUR_CELLS = [] {
  std::array<word, 16> table{};
  for (unsigned bits = 0; bits < 16; ++bits)
    table[bits] = four_cells(bits, ON, OFF);
  return table;
}();

// Draws a row's changed cells one by one: the cells where changed has a bit take their look
// from now. Bit j of changed and now is column j of line, then column 64 + j. For rows with
// few changes; those with many are drawn a group of cells at a time.
// The look of a cell by its state, a table so that no write waits on a guess of which it is.
// At namespace scope, so that it is read where it stands rather than built anew on the stack.
constexpr screen_cell SHOWN[2] = {DEAD_SHOWN, ALIVE_SHOWN};

[[gnu::always_inline]] inline void draw_each(screen_cell* line, word lo, word hi, word now_lo,
                                             word now_hi) {
  for (; lo; lo &= lo - 1) {
    const int c = std::countr_zero(lo);
    line[c] = SHOWN[(now_lo >> c) & 1];
  }
  for (; hi; hi &= hi - 1) {
    const int c = std::countr_zero(hi);
    line[64 + c] = SHOWN[(now_hi >> c) & 1];
  }
}

// Up to this many changes in a row, drawing them one by one is the quicker way.
constexpr int FEW_CHANGES = 3;

// Draws a row's changed cells four at a time, choosing each group's word from tables: the
// cells where changed has a bit take their look from now; the others keep theirs. Bit j of
// changed and now is column j of line.
struct draw_by_tables {
  // Only the groups of four with a change are visited.
  template <unsigned PARTS>
  [[gnu::always_inline]] static void row(screen_cell* line, word lo, word hi, word now_lo,
                                         word now_hi) {
    cells(line, lo, now_lo);
    cells(line + 64, hi, now_hi);
  }
  [[gnu::always_inline]] static void cells(screen_cell* line, word changed, word now) {
    constexpr auto& MASK = FOUR_CELLS<screen_cell{0xFF, 0xFF}, screen_cell{0, 0}>;
    constexpr auto& LOOK = FOUR_CELLS<ALIVE_SHOWN, DEAD_SHOWN>;
    // Only the groups of four with a change are visited, lowest first.
    while (changed) {
      const int shift = std::countr_zero(changed) & ~3;
      const word mask = MASK[changed >> shift & 15], look = LOOK[now >> shift & 15];
      changed &= ~(word{15} << shift);
      word w;
      std::memcpy(&w, line + shift, sizeof w);
      w ^= (w ^ look) & mask;
      std::memcpy(static_cast<void*>(line + shift), &w, sizeof w);
    }
  }
};

// What apply_rules learns from the new words of a range of rows. Bit r of a row mask is
// grid row r (word r + ROW_PAD).
struct change_summary {
  int births = 0, deaths = 0;
  word changed_rows = 0;                // the rows whose words changed
  word live_rows = 0;                   // the rows holding a live cell now
  word cols_lo = 0, cols_hi = 0;        // the columns holding one now
  word were_lo = 0, were_hi = 0;        // the columns that held one before
  word changed_lo = 0, changed_hi = 0;  // the columns where a cell changed
};

// Moves the new words of the parts computed of the rows of runs into the grid and draws the
// changed visible cells into the model, a row at a time: one by one when a row has few, else
// through Draw. Word i is grid row i - ROW_PAD; rows 0 to 2 and column 0 are evaluated but
// never drawn.
template <class Draw, unsigned PARTS>
[[gnu::always_inline]] inline change_summary apply_rows(rows& p, word runs, screen& model) {
  change_summary sum;
  for (word m = runs; m; m &= m - 1) {
    const word row = m & -m;
    const int i = std::countr_zero(m) + ROW_PAD;
    const word was_lo = p.lo[i], was_hi = p.hi[i];
    word now_lo = was_lo, now_hi = was_hi;
    if constexpr ((PARTS & LO_PART) != 0) p.lo[i] = now_lo = p.next_lo[i];
    if constexpr ((PARTS & HI_PART) != 0) p.hi[i] = now_hi = p.next_hi[i];
    sum.live_rows |= (now_lo | now_hi) ? row : 0;
    sum.cols_lo |= now_lo;
    sum.cols_hi |= now_hi;
    sum.were_lo |= was_lo;
    sum.were_hi |= was_hi;
    const word ch_lo = was_lo ^ now_lo, ch_hi = was_hi ^ now_hi;
    if (!(ch_lo | ch_hi)) continue;
    sum.changed_rows |= row;
    sum.changed_lo |= ch_lo;
    sum.changed_hi |= ch_hi;
    const int changes = std::popcount(ch_lo) + std::popcount(ch_hi);
    const int births = std::popcount(ch_lo & now_lo) + std::popcount(ch_hi & now_hi);
    sum.births += births;
    sum.deaths += changes - births;
    const int line = screen_line(i - ROW_PAD);
    if (line < FIRST_COLONY_LINE || line >= screen::MAX_LINES) continue;
    // Screen column j is grid column j + 1: the row moves right by one, and column 0 goes.
    screen_cell* cells = &model.at(line, 0);
    const word changed_lo = (ch_lo >> 1) | (ch_hi << 63), changed_hi = ch_hi >> 1;
    const word alive_lo = (now_lo >> 1) | (now_hi << 63), alive_hi = now_hi >> 1;
    if (changes <= FEW_CHANGES)
      draw_each(cells, changed_lo, changed_hi, alive_lo, alive_hi);
    else
      Draw::template row<PARTS>(cells, changed_lo, changed_hi, alive_lo, alive_hi);
  }
  return sum;
}

// apply_rows for the parts near can change.
template <class Draw>
[[gnu::always_inline]] inline change_summary apply_near(rows& p, word runs, near_columns near,
                                                        screen& model) {
  switch (parts_of(near)) {
    case LO_PART:
      return apply_rows<Draw, LO_PART>(p, runs, model);
    case HI_PART:
      return apply_rows<Draw, HI_PART>(p, runs, model);
    default:
      return apply_rows<Draw, BOTH_PARTS>(p, runs, model);
  }
}

void next_portable(rows& p, word runs, near_columns near) {
  next_near<word, 1>(p, runs, near);
}

bool portable_supported() {
  return true;
}

change_summary apply_portable(rows& p, word runs, near_columns near, screen& model) {
  return apply_near<draw_by_tables>(p, runs, near, model);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZOLT_HAVE_AVX2_KERNEL 1
// The instruction sets the AVX2 kernel is compiled for, named once: its target attribute and
// its run-time check are both made from this list (the processor's population count and
// bit manipulation come with AVX2, but are checked on their own all the same).
#define ZOLT_AVX2_FEATURES(FIRST, NEXT) FIRST("avx2") NEXT("popcnt") NEXT("bmi")
#define ZOLT_TARGET_FIRST(f) f
#define ZOLT_TARGET_NEXT(f) "," f
#define ZOLT_CPU_HAS(f) &&__builtin_cpu_supports(f)
#define ZOLT_AVX2_TARGET ZOLT_AVX2_FEATURES(ZOLT_TARGET_FIRST, ZOLT_TARGET_NEXT)

constexpr int AVX2_LANES = 4;
typedef word word4 __attribute__((vector_size(8 * AVX2_LANES)));
typedef std::uint16_t cells16 __attribute__((vector_size(32)));

bool avx2_supported() {
  __builtin_cpu_init();
  return true ZOLT_AVX2_FEATURES(ZOLT_CPU_HAS, ZOLT_CPU_HAS);
}

[[gnu::target(ZOLT_AVX2_TARGET)]] void next_avx2(rows& p, word runs, near_columns near) {
  next_near<word4, AVX2_LANES>(p, runs, near);
}

// Draws a row's changed cells sixteen at a time (the low word four groups, the high word,
// which holds the last 16 columns, one): each cell's look and whether it changed are spread
// from the bits to whole cells by comparing them with the bit of its place.
struct draw_by_vectors {
  [[gnu::always_inline]] static void groups(screen_cell* line, word changed, word now, int count) {
    constexpr std::uint16_t DEAD = cell_word(DEAD_SHOWN);
    constexpr std::uint16_t ALIVE = cell_word(ALIVE_SHOWN);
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
  [[gnu::always_inline]] static void row(screen_cell* line, word lo, word hi, word now_lo,
                                         word now_hi) {
    groups(line, lo, now_lo, 4);
    if constexpr ((PARTS & HI_PART) != 0) groups(line + 64, hi, now_hi, 1);
  }
};

[[gnu::target(ZOLT_AVX2_TARGET)]] change_summary apply_avx2(rows& p, word runs, near_columns near,
                                                            screen& model) {
  return apply_near<draw_by_vectors>(p, runs, near, model);
}

#define ZOLT_HAVE_AVX512_KERNEL 1
// The instruction sets of the AVX-512 kernel, named once as for the AVX2 kernel: 512-bit
// words and masks, 16-bit lanes for the screen's cells (bw), the same on 256 bits for the
// last cells of a line (vl), and the population count of vectors for births and deaths.
#define ZOLT_AVX512_FEATURES(FIRST, NEXT) \
  FIRST("avx512f")                        \
  NEXT("avx512bw") NEXT("avx512vl") NEXT("avx512vpopcntdq") NEXT("popcnt") NEXT("bmi")
#define ZOLT_AVX512_TARGET ZOLT_AVX512_FEATURES(ZOLT_TARGET_FIRST, ZOLT_TARGET_NEXT)

constexpr int AVX512_LANES = 8;
typedef word word8 __attribute__((vector_size(8 * AVX512_LANES)));

// Whether every row of runs lies in the block of eight from its first.
constexpr bool in_one_block(word runs) {
  return runs && (runs >> std::countr_zero(runs)) >> AVX512_LANES == 0;
}

bool avx512_supported() {
  __builtin_cpu_init();
  return true ZOLT_AVX512_FEATURES(ZOLT_CPU_HAS, ZOLT_CPU_HAS);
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

// Draws a line's changed cells (bit j of changed_lo, then of changed_hi, screen column j, then
// 64 + j) with their look by alive_lo and alive_hi: a masked store for each piece of the line
// in pieces, which leaves the cells that did not change as they are.
template <unsigned PIECES>
[[gnu::target(ZOLT_AVX512_TARGET), gnu::always_inline]] inline void draw_line(
    screen_cell* line, word changed_lo, word changed_hi, word alive_lo, word alive_hi) {
  const __m512i dead = _mm512_set1_epi16(static_cast<short>(cell_word(DEAD_SHOWN)));
  const __m512i alive = _mm512_set1_epi16(static_cast<short>(cell_word(ALIVE_SHOWN)));
  const __m256i dead16 = _mm256_set1_epi16(static_cast<short>(cell_word(DEAD_SHOWN)));
  const __m256i alive16 = _mm256_set1_epi16(static_cast<short>(cell_word(ALIVE_SHOWN)));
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
    rows& p, word runs, screen& model) {
  constexpr int LANES = AVX512_LANES;
  // The grid rows of the lines drawn.
  constexpr int FIRST_DRAWN = grid_row(FIRST_COLONY_LINE), END_DRAWN = grid_row(screen::MAX_LINES);
  constexpr word DRAWN = ((word{1} << END_DRAWN) - 1) & ~((word{1} << FIRST_DRAWN) - 1);
  // Kept in vectors over every run, and added across their lanes once.
  word8 births{}, deaths{}, cols_lo{}, cols_hi{}, were_lo{}, were_hi{}, any_lo{}, any_hi{};
  word alive_rows = 0, changed_rows = 0;  // bit r: grid row r holds a live cell, changed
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
            draw_line<PIECES>(&model.at(screen_line(r + k), 0), changed_lo[k], changed_hi[k],
                              alive_lo[k], alive_hi[k]);
      } else {
        for (int k = 0; k < LANES; ++k)
          if (whole || (to_draw >> k & 1))
            draw_line<PIECES>(&model.at(screen_line(r + k), 0), changed_lo[k], changed_hi[k],
                              alive_lo[k], alive_hi[k]);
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
[[gnu::target(ZOLT_AVX512_TARGET)]] change_summary apply_pieces(rows& p, word runs, screen& model) {
  return in_one_block(runs) ? apply_runs<PIECES, PARTS, true>(p, runs, model)
                            : apply_runs<PIECES, PARTS, false>(p, runs, model);
}
// apply_pieces for the parts and pieces near can change: one function for each, so that a
// line's stores are made without a branch. Without the high word's columns the last piece is
// left alone, and without the low word's the first.
template <unsigned PARTS>
[[gnu::target(ZOLT_AVX512_TARGET), gnu::always_inline]] inline change_summary apply_parts(
    rows& p, word runs, unsigned pieces, screen& model) {
  if constexpr (PARTS == LO_PART) {
    switch (pieces) {
      case 1:
        return apply_pieces<1, PARTS>(p, runs, model);
      case 2:
        return apply_pieces<2, PARTS>(p, runs, model);
      case 0:
        return apply_pieces<0, PARTS>(p, runs, model);
      default:
        return apply_pieces<3, PARTS>(p, runs, model);
    }
  } else if constexpr (PARTS == HI_PART) {
    switch (pieces) {
      case 4:
        return apply_pieces<4, PARTS>(p, runs, model);
      case 2:
        return apply_pieces<2, PARTS>(p, runs, model);
      case 0:
        return apply_pieces<0, PARTS>(p, runs, model);
      default:
        return apply_pieces<6, PARTS>(p, runs, model);
    }
  } else {
    switch (pieces) {
      case 1:
        return apply_pieces<1, PARTS>(p, runs, model);
      case 2:
        return apply_pieces<2, PARTS>(p, runs, model);
      case 3:
        return apply_pieces<3, PARTS>(p, runs, model);
      case 4:
        return apply_pieces<4, PARTS>(p, runs, model);
      case 5:
        return apply_pieces<5, PARTS>(p, runs, model);
      case 6:
        return apply_pieces<6, PARTS>(p, runs, model);
      case 0:
        return apply_pieces<0, PARTS>(p, runs, model);
      default:
        return apply_pieces<7, PARTS>(p, runs, model);
    }
  }
}
[[gnu::target(ZOLT_AVX512_TARGET)]] change_summary apply_avx512(rows& p, word runs,
                                                                near_columns near, screen& model) {
  switch (parts_of(near)) {
    case LO_PART:
      return apply_parts<LO_PART>(p, runs, pieces_of(near), model);
    case HI_PART:
      return apply_parts<HI_PART>(p, runs, pieces_of(near), model);
    default:
      return apply_parts<BOTH_PARTS>(p, runs, pieces_of(near), model);
  }
}
#endif

}  // namespace

void colony::init_grid(std::int16_t row_limit) {
  row_limit_ = row_limit;
  words_.lo.fill(0);
  words_.hi.fill(0);
  // A dead grid stays dead: no row needs computing until a cell is toggled.
  active_ = runs_ = live_rows_ = 0;
  active_lo_ = active_hi_ = near_lo_ = near_hi_ = 0;
  first_col_ = 128;
  last_col_ = -1;
  cols_known_ = true;
  reset_bounds();
  live_count_ = 0;
}

void colony::reset_bounds() {
  // Inverted but inside the grid: widening it by one cell can give a box of two rows and
  // two columns, which only makes the scans cover a little more.
  bounds_ = {static_cast<std::int16_t>(row_limit() - 1), 1, LAST_GRID_COLUMN - 1, 1};
}

void colony::extend_bounds(std::int16_t column, std::int16_t row) {
  bounds_.min_col = std::min(bounds_.min_col, column);
  bounds_.max_col = std::max(bounds_.max_col, column);
  bounds_.min_row = std::min(bounds_.min_row, row);
  bounds_.max_row = std::max(bounds_.max_row, row);
}

void colony::draw(int row, int col, char ch) {
  con_.set_cursor(screen_line(row), screen_col(col));
  con_.put_char(static_cast<std::uint8_t>(ch));
}

void colony::toggle_cell(std::int16_t row, std::int16_t column) {
  // The dead border is refused too: a cell planted there would keep live_count above 0.
  if (!can_toggle(row, column, row_limit())) return;
  extend_bounds(column, row);
  const int i = row + ROW_PAD;
  word& w = column < 64 ? words_.lo[i] : words_.hi[i];
  const word bit = word{1} << (column % 64);
  const bool alive = w & bit;
  w ^= bit;
  live_count_ = static_cast<std::int16_t>(live_count_ + (alive ? -1 : 1));
  // The row and its neighbours are computed next generation; the live rows and outermost
  // columns follow the cell, a death on an outermost column leaving them to be found again.
  const word row_bit = word{1} << row;
  active_ |= row_bit;
  (column < 64 ? active_lo_ : active_hi_) |= bit;
  live_rows_ = (words_.lo[i] | words_.hi[i]) ? live_rows_ | row_bit : live_rows_ & ~row_bit;
  if (!alive) {
    first_col_ = std::min<int>(first_col_, column);
    last_col_ = std::max<int>(last_col_, column);
  } else if (column == first_col_ || column == last_col_) {
    cols_known_ = false;
  }
  // Grid row 2 lands on screen line 0, which the generations never draw on.
  if (screen_line(row) >= 0 && screen_line(row) <= last_colony_line(row_limit()) &&
      screen_col(column) >= 0)
    draw(row, column, alive ? ' ' : '*');
}

namespace {

// The first and the last column set in a row's pair of words: 128 and -1 when none is.
int first_column(word lo, word hi) {
  return lo ? std::countr_zero(lo) : hi ? 64 + std::countr_zero(hi) : 128;
}
int last_column(word lo, word hi) {
  return hi ? 127 - std::countl_zero(hi) : lo ? 63 - std::countl_zero(lo) : -1;
}
bool has_column(word lo, word hi, int c) {
  return c >= 0 && c < 128 && ((c < 64 ? lo >> c : hi >> (c - 64)) & 1);
}

// Runs of rows closer than this are computed as one: the rows between cost less than the
// fixed cost of another run (a block of sums made ahead, a call of each pass, the sums of
// its lanes). For a kernel of several lanes that cost is about two of its blocks (a fleet
// of ships stacked some ten rows apart ran 15 % slower with gaps of one block merged).
constexpr int merged_gap(int lanes) {
  return lanes > 1 ? 2 * lanes : 2;
}

// The rows of mask with every gap of up to gap rows between two of its runs filled.
word close_gaps(word mask, int gap) {
  // One run, the usual case for a busy colony, has no gap.
  if (!((mask + (mask & -mask)) & mask)) return mask;
  word filled = mask;
  int first, end, last_end = -1;
  for (word m = mask; take_run(m, first, end); last_end = end)
    if (last_end >= 0 && first - last_end <= gap)
      filled |= ((word{1} << first) - 1) & ~((word{1} << last_end) - 1);
  return filled;
}

}  // namespace

void colony::find_columns(word cols_lo, word cols_hi, word were_lo, word were_hi) {
  if (cols_known_) {
    // The rows skipped kept their cells. An outermost column is still held when a computed
    // row holds it, or one further out, now; or when no computed row held it before, so that
    // a skipped row does. Otherwise its last cell may have died.
    const int first = first_column(cols_lo, cols_hi), last = last_column(cols_lo, cols_hi);
    bool lost = false;
    if (first <= first_col_)
      first_col_ = first;
    else
      lost = has_column(were_lo, were_hi, first_col_);
    if (last >= last_col_)
      last_col_ = last;
    else
      lost = lost || has_column(were_lo, were_hi, last_col_);
    if (!lost) return;
  }
  word lo = 0, hi = 0;
  for (word m = live_rows_; m; m &= m - 1) {
    const int i = std::countr_zero(m) + ROW_PAD;
    lo |= words_.lo[i];
    hi |= words_.hi[i];
  }
  first_col_ = first_column(lo, hi);
  last_col_ = last_column(lo, hi);
  cols_known_ = true;
}

template <auto Next>
void colony::tally_neighbours() {
  // A row can change only where a row at or next to it changed; rows past row_limit are
  // outside the world and stay dead.
  const word world = (word{2} << row_limit()) - 1;
  const word near = (active_ | active_ << 1 | active_ >> 1) & world;
  runs_ = close_gaps(near, merged_gap(kernel_->lanes));
  // Likewise a column can change only at or next to one that changed; column 81 is the dead
  // border, past HI_COLUMNS.
  near_lo_ = active_lo_ | active_lo_ << 1 | active_lo_ >> 1 | active_hi_ << 63;
  near_hi_ = (active_hi_ | active_hi_ << 1 | active_hi_ >> 1 | active_lo_ >> 63) & HI_COLUMNS;
  // Whole blocks are computed; the rows they add beyond a run are never read.
  Next(words_, runs_, near_columns{near_lo_, near_hi_});
}

template <auto Apply>
void colony::apply_rules() {
  // The changed visible cells are written straight into the model, as the stream would
  // write them; the cursor ends where the cell by cell drawing leaves it.
  const change_summary sum =
      Apply(words_, runs_, near_columns{near_lo_, near_hi_}, con_.cells_for_batch());
  active_ = sum.changed_rows;
  active_lo_ = sum.changed_lo;
  active_hi_ = sum.changed_hi;
  const word skipped_live = live_rows_ & ~runs_;
  live_rows_ = skipped_live | sum.live_rows;
  if (skipped_live) {
    find_columns(sum.cols_lo, sum.cols_hi, sum.were_lo, sum.were_hi);
  } else {
    // Every live row was computed (a glider, a moving fleet): its columns are the outermost.
    first_col_ = first_column(sum.cols_lo, sum.cols_hi);
    last_col_ = last_column(sum.cols_lo, sum.cols_hi);
    cols_known_ = true;
  }
  runs_ = 0;
  finish_generation(sum.births, sum.deaths);
}

void colony::finish_generation(int births, int deaths) {
  // The box is rebuilt from the empty value, widened by the outermost live cells, as
  // widening by each would give.
  reset_bounds();
  if (live_rows_) {
    // The first live row and column come no later than the last, so of the two widenings
    // the first gives the minima and the last the maxima.
    const auto first_row = static_cast<std::int16_t>(std::countr_zero(live_rows_));
    const auto last_row = static_cast<std::int16_t>(63 - std::countl_zero(live_rows_));
    bounds_.min_row = std::min(bounds_.min_row, first_row);
    bounds_.max_row = std::max(bounds_.max_row, last_row);
    bounds_.min_col = std::min(bounds_.min_col, static_cast<std::int16_t>(first_col_));
    bounds_.max_col = std::max(bounds_.max_col, static_cast<std::int16_t>(last_col_));
  }
  births_ = static_cast<std::int16_t>(births);
  deaths_ = static_cast<std::int16_t>(deaths);
  live_count_ = static_cast<std::int16_t>(live_count_ + births_ - deaths_);
  con_.set_cursor(1, 1);
}

void colony::quiet_generation() {
  // Nothing changed last generation nor was written since: every row's next state is its
  // present one, and the live rows and outermost columns are as the last generation left
  // them. The model is still taken for the batch, as a generation that draws nothing does.
  con_.cells_for_batch();
  finish_generation(0, 0);
}

// Every kernel of the build, the portable one first and each after it faster where it runs;
// a new kernel is one more entry. Each entry's step is a whole generation in one function:
// colony::generation made from the kernel's next and apply, flattened into a function
// compiled for the kernel's instruction sets, so that neither pass is a call and the
// second's summary stays in registers. (A call through a pointer to each pass made the
// portable glider some 10 % slower, and the two calls and the summary handed back through
// memory were a fifth of an AVX-512 glider's generation.)
struct kernel_table {
  [[gnu::flatten]] static void portable_step(colony& col) {
    colony::generation<next_portable, apply_portable>(col);
  }
#ifdef ZOLT_HAVE_AVX2_KERNEL
  [[gnu::target(ZOLT_AVX2_TARGET), gnu::flatten]] static void avx2_step(colony& col) {
    colony::generation<next_avx2, apply_avx2>(col);
  }
#endif
#ifdef ZOLT_HAVE_AVX512_KERNEL
  [[gnu::target(ZOLT_AVX512_TARGET), gnu::flatten]] static void avx512_step(colony& col) {
    colony::generation<next_avx512, apply_avx512>(col);
  }
#endif
  static constexpr colony_kernel ENTRIES[] = {
      {"portable", 1, portable_supported, portable_step},
#ifdef ZOLT_HAVE_AVX2_KERNEL
      {"avx2", AVX2_LANES, avx2_supported, avx2_step},
#endif
#ifdef ZOLT_HAVE_AVX512_KERNEL
      {"avx512", AVX512_LANES, avx512_supported, avx512_step},
#endif
  };
};

namespace {

constexpr auto& KERNELS = kernel_table::ENTRIES;

constexpr int widest_lanes() {
  int lanes = 0;
  for (const colony_kernel& k : KERNELS)
    lanes = std::max(lanes, k.lanes);
  return lanes;
}

// A kernel reads one block of rows before its range and two past its start's last block,
// and writes one past that block (next_generation's REQUIRES); a range starts at ROW_PAD at
// the least and ends at ROW_PAD + GRID_ROWS at the most. So the padding and the words hold
// the widest kernel's blocks.
static_assert(ROW_PAD >= widest_lanes());
static_assert(colony_words::ROW_WORDS >= ROW_PAD + GRID_ROWS + 2 * widest_lanes());
// A range's rows, rounded up to whole blocks, are the bits of one word (apply_avx512).
static_assert(GRID_ROWS + widest_lanes() <= 64);
// The rows of the tallest mode and its dead border lie in the grid.
static_assert(SHORT_ROW_LIMIT < TALL_ROW_LIMIT && TALL_ROW_LIMIT + 1 < GRID_ROWS);
// A row is two words: the columns in use and the dead border after them fit in 128 bits,
// the high word holding at least one of them (HI_COLUMNS).
static_assert(GRID_COLS <= 128 && LAST_GRID_COLUMN >= 64);
// The visible columns are the screen's, drawn as four groups of 16 from the low word and
// one from the high (draw_by_vectors) or four at a time (draw_by_tables); and the tallest
// mode's lines are the screen's.
static_assert(screen_col(LAST_GRID_COLUMN) + 1 == screen::COLUMNS && screen::COLUMNS == 80);
static_assert(last_colony_line(TALL_ROW_LIMIT) + 1 == screen::MAX_LINES);
}  // namespace

std::span<const colony_kernel> colony::kernels() {
  return KERNELS;
}

const colony_kernel& colony::best_kernel() {
  for (auto k = std::rbegin(KERNELS); k != std::rend(KERNELS); ++k)
    if (k->supported()) return *k;
  return KERNELS[0];
}

const colony_kernel* colony::find_kernel(std::string_view name) {
  for (const colony_kernel& k : KERNELS)
    if (name == k.name) return &k;
  return nullptr;
}

}  // namespace zolt
