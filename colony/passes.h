// The two passes of a generation as every kernel makes them, for the kernels' own files:
// the row sums and next state by full adders over words or vectors of them, the changed
// cells drawn with the colony's looks, and the bookkeeping around the passes. Each kernel
// instantiates them with its vector type and its drawing, inlined into one function
// compiled for its instruction sets.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "colony/cell_writer.h"
#include "colony/colony.h"

namespace zolt {
namespace passes {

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

// Four cells as the 64-bit word that holds them in memory: for each bit of bits, on where it
// is set and off where not (a cell's two bytes as the 16-bit word that holds them).
constexpr word four_cells(unsigned bits, std::uint16_t on, std::uint16_t off) {
  word w = 0;
  for (int k = 0; k < 4; ++k) {
    const int place = std::endian::native == std::endian::little ? k : 3 - k;
    w |= word{bits >> k & 1 ? on : off} << 16 * place;
  }
  return w;
}

// The looks of a cell as the kernels draw it, from the writer's. The table of four cells is
// built once here, so that no write waits on a guess of which look a cell takes.
inline colony_looks looks_of(const cell_writer& w) {
  colony_looks looks{w.cells, {w.dead, w.alive}, {}};
  for (unsigned bits = 0; bits < 16; ++bits)
    looks.four[bits] = four_cells(bits, w.alive, w.dead);
  return looks;
}

// The looks as a second pass draws with them, copied at its start into values of its own:
// no store to the cells can change those, so none of them is read again after each store.
struct draw_looks {
  void* cells;
  std::uint16_t shown[2];  // dead, alive
  const word* four;
};
[[gnu::always_inline]] inline draw_looks draw_looks_of(const colony_looks& looks) {
  return {looks.cells, {looks.shown[0], looks.shown[1]}, looks.four.data()};
}

// Screen line l's cells. REQUIRES: l within 0 to cell_writer::LINES - 1.
[[gnu::always_inline]] inline std::uint16_t* line_cells(void* cells, int l) {
  return static_cast<std::uint16_t*>(cells) + l * cell_writer::LINE_CELLS;
}
// Writes one cell's two bytes.
[[gnu::always_inline]] inline void put_cell(std::uint16_t* at, std::uint16_t look) {
  std::memcpy(static_cast<void*>(at), &look, sizeof look);
}

// Draws a row's changed cells one by one: the cells where changed has a bit take their look
// from now, by a table of the two looks. Bit j of changed and now is column j of line, then
// column 64 + j. For rows with few changes; those with many are drawn a group of cells at a
// time.
[[gnu::always_inline]] inline void draw_each(std::uint16_t* line, word lo, word hi, word now_lo,
                                             word now_hi, const draw_looks& looks) {
  for (; lo; lo &= lo - 1) {
    const int c = std::countr_zero(lo);
    put_cell(line + c, looks.shown[(now_lo >> c) & 1]);
  }
  for (; hi; hi &= hi - 1) {
    const int c = std::countr_zero(hi);
    put_cell(line + 64 + c, looks.shown[(now_hi >> c) & 1]);
  }
}

// Up to this many changes in a row, drawing them one by one is the quicker way.
constexpr int FEW_CHANGES = 3;

// Draws a row's changed cells four at a time, choosing each group's word from tables: the
// cells where changed has a bit take their look from now; the others keep theirs. Bit j of
// changed and now is column j of line.
struct draw_by_tables {
  template <unsigned PARTS>
  [[gnu::always_inline]] static void row(std::uint16_t* line, word lo, word hi, word now_lo,
                                         word now_hi, const draw_looks& looks) {
    cells(line, lo, now_lo, looks);
    cells(line + 64, hi, now_hi, looks);
  }
  [[gnu::always_inline]] static void cells(std::uint16_t* line, word changed, word now,
                                           const draw_looks& looks) {
    // The cells of a group of four that a change touches, whole.
    static constexpr std::array<word, 16> MASK = [] {
      std::array<word, 16> table{};
      for (unsigned bits = 0; bits < 16; ++bits)
        table[bits] = four_cells(bits, 0xFFFF, 0);
      return table;
    }();
    // Only the groups of four with a change are visited, lowest first.
    while (changed) {
      const int shift = std::countr_zero(changed) & ~3;
      const word mask = MASK[changed >> shift & 15], look = looks.four[now >> shift & 15];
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

// What a second pass does with grid row r when it changed (ch_lo, ch_hi; now_lo and now_hi its
// new words): counts its births and deaths into born and died, and draws its changed visible
// cells, one by one when it has few, else through Draw.
template <class Draw, unsigned PARTS>
[[gnu::always_inline]] inline void changed_row(int& born, int& died, int r, word ch_lo, word ch_hi,
                                               word now_lo, word now_hi, const draw_looks& looks) {
  const int changes = std::popcount(ch_lo) + std::popcount(ch_hi);
  const int births = std::popcount(ch_lo & now_lo) + std::popcount(ch_hi & now_hi);
  born += births;
  died += changes - births;
  const int line = screen_line(r);
  if (line < FIRST_COLONY_LINE || line >= cell_writer::LINES) return;
  // Screen column j is grid column j + 1: the row moves right by one, and column 0 goes.
  std::uint16_t* cells = line_cells(looks.cells, line);
  const word changed_lo = (ch_lo >> 1) | (ch_hi << 63), changed_hi = ch_hi >> 1;
  const word alive_lo = (now_lo >> 1) | (now_hi << 63), alive_hi = now_hi >> 1;
  if (changes <= FEW_CHANGES)
    draw_each(cells, changed_lo, changed_hi, alive_lo, alive_hi, looks);
  else
    Draw::template row<PARTS>(cells, changed_lo, changed_hi, alive_lo, alive_hi, looks);
}

// Moves the new words of the parts computed of the rows of runs into the grid and draws the
// changed visible cells into the writer's cells, a row at a time: one by one when a row has few,
// else through Draw. Word i is grid row i - ROW_PAD; rows 0 to 2 and column 0 are evaluated but
// never drawn.
template <class Draw, unsigned PARTS>
[[gnu::always_inline]] inline change_summary apply_rows(rows& p, word runs,
                                                        const colony_looks& shown) {
  const draw_looks looks = draw_looks_of(shown);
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
    changed_row<Draw, PARTS>(sum.births, sum.deaths, i - ROW_PAD, ch_lo, ch_hi, now_lo, now_hi,
                             looks);
  }
  return sum;
}

// apply_rows for the parts near can change.
template <class Draw>
[[gnu::always_inline]] inline change_summary apply_near(rows& p, word runs, near_columns near,
                                                        const colony_looks& looks) {
  switch (parts_of(near)) {
    case LO_PART:
      return apply_rows<Draw, LO_PART>(p, runs, looks);
    case HI_PART:
      return apply_rows<Draw, HI_PART>(p, runs, looks);
    default:
      return apply_rows<Draw, BOTH_PARTS>(p, runs, looks);
  }
}

// The first and the last column set in a row's pair of words: 128 and -1 when none is.
inline int first_column(word lo, word hi) {
  return lo ? std::countr_zero(lo) : hi ? 64 + std::countr_zero(hi) : 128;
}
inline int last_column(word lo, word hi) {
  return hi ? 127 - std::countl_zero(hi) : lo ? 63 - std::countl_zero(lo) : -1;
}
inline bool has_column(word lo, word hi, int c) {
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
inline word close_gaps(word mask, int gap) {
  // One run, the usual case for a busy colony, has no gap.
  if (!((mask + (mask & -mask)) & mask)) return mask;
  word filled = mask;
  int first, end, last_end = -1;
  for (word m = mask; take_run(m, first, end); last_end = end)
    if (last_end >= 0 && first - last_end <= gap)
      filled |= ((word{1} << first) - 1) & ~((word{1} << last_end) - 1);
  return filled;
}

}  // namespace passes

inline void colony::find_columns(passes::word cols_lo, passes::word cols_hi, passes::word were_lo,
                                 passes::word were_hi) {
  if (cols_known_) {
    // The rows skipped kept their cells. An outermost column is still held when a computed
    // row holds it, or one further out, now; or when no computed row held it before, so that
    // a skipped row does. Otherwise its last cell may have died.
    const int first = passes::first_column(cols_lo, cols_hi),
              last = passes::last_column(cols_lo, cols_hi);
    bool lost = false;
    if (first <= first_col_)
      first_col_ = first;
    else
      lost = passes::has_column(were_lo, were_hi, first_col_);
    if (last >= last_col_)
      last_col_ = last;
    else
      lost = lost || passes::has_column(were_lo, were_hi, last_col_);
    if (!lost) return;
  }
  passes::word lo = 0, hi = 0;
  for (passes::word m = live_rows_; m; m &= m - 1) {
    const int i = std::countr_zero(m) + passes::ROW_PAD;
    lo |= words_.lo[i];
    hi |= words_.hi[i];
  }
  first_col_ = passes::first_column(lo, hi);
  last_col_ = passes::last_column(lo, hi);
  cols_known_ = true;
}

template <auto Next>
void colony::tally_neighbours() {
  // A row can change only where a row at or next to it changed; rows past row_limit are
  // outside the world and stay dead.
  const passes::word world = (passes::word{2} << row_limit()) - 1;
  const passes::word near = (active_ | active_ << 1 | active_ >> 1) & world;
  runs_ = passes::close_gaps(near, passes::merged_gap(kernel_->lanes));
  // Likewise a column can change only at or next to one that changed; column 81 is the dead
  // border, past passes::HI_COLUMNS.
  near_lo_ = active_lo_ | active_lo_ << 1 | active_lo_ >> 1 | active_hi_ << 63;
  near_hi_ =
      (active_hi_ | active_hi_ << 1 | active_hi_ >> 1 | active_lo_ >> 63) & passes::HI_COLUMNS;
  // Whole blocks are computed; the rows they add beyond a run are never read.
  Next(words_, runs_, passes::near_columns{near_lo_, near_hi_});
}

template <auto Apply>
void colony::apply_rules() {
  // The changed visible cells are written straight into the writer's cells, as the stream
  // would write them; the cursor ends where the cell by cell drawing leaves it.
  const passes::change_summary sum =
      Apply(words_, runs_, passes::near_columns{near_lo_, near_hi_}, looks_);
  active_ = sum.changed_rows;
  active_lo_ = sum.changed_lo;
  active_hi_ = sum.changed_hi;
  const passes::word skipped_live = live_rows_ & ~runs_;
  live_rows_ = skipped_live | sum.live_rows;
  if (skipped_live) {
    find_columns(sum.cols_lo, sum.cols_hi, sum.were_lo, sum.were_hi);
  } else {
    // Every live row was computed (a glider, a moving fleet): its columns are the outermost.
    first_col_ = passes::first_column(sum.cols_lo, sum.cols_hi);
    last_col_ = passes::last_column(sum.cols_lo, sum.cols_hi);
    cols_known_ = true;
  }
  runs_ = 0;
  finish_generation(sum.births, sum.deaths);
}

inline void colony::finish_generation(int births, int deaths) {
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
  cursor_at_(owner_, 1, 1);
}

}  // namespace zolt
