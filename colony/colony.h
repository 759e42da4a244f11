// The colony: a fixed grid of cells with hidden margins above and left of the screen and a
// dead border below and right of it, the bounding box of the live cells, and the counts of
// live cells, births and deaths. A generation (step) is tally_neighbours then apply_rules;
// only the cells that change are redrawn, through the cell writer its owner hands it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/geometry.h"
#include "colony/cell_writer.h"

namespace zolt {

// A cell as readers of the grid see it.
struct cell {
  std::uint16_t state = CELL_DEAD;
};

// Every live cell lies within these rows and columns; the box may be larger, never smaller.
struct cell_bounds {
  std::int16_t min_row, max_row, min_col, max_col;
};

// The grid is kept one bit a cell, a row at a time: grid row r is the pair of 64-bit words
// lo and hi of colony_words (bit c of lo the cell of column c, for columns 0 to 63; bit
// c - 64 of hi, for columns 64 to 81). The two passes of a generation map onto it so:
// - tally_neighbours adds the 3 x 3 block of every cell of the rows it computes with
//   a network of bitwise full adders over the row words, several rows at a time where the
//   processor allows, and keeps of each tally only what apply_rules needs: the cell's next
//   state (alive when the tally is 3, or 4 for a live cell). The per-cell tallies themselves
//   are never stored.
// - apply_rules takes each row's old XOR new words: births are their bits set in the new
//   words, deaths those set in the old; the changed visible cells go to the cell writer a
//   row at a time, several cells per store. cell_bounds is rebuilt from the new words exactly
//   as the cell by cell rule gives it (the empty box widened by every live cell), and
//   live_count, births and deaths keep their meaning.
// A generation computes only the rows whose 3 x 3 neighbourhoods changed: the rows whose
// words the last generation changed, or toggle_cell wrote, and one on either side of each.
// Every other row's next state is its present one (it was the next state of the same
// neighbourhood a generation ago), so it is neither computed nor drawn, and a settled colony
// costs only its blinkers. Nearby runs of such rows are computed as one, so that each
// run's fixed cost is paid once; and where the widest kernel takes all of them in one block
// of its rows (a glider), its second pass makes the block's next state itself (as the
// 128-bit kernel's does for a few rows in one word, the ash of a soup). Likewise a
// word is computed, and a piece of a line drawn, only where a column within one of it
// changed: a colony in columns 0 to 62 computes only the low words. The rows holding a live
// cell and the outermost columns are kept from generation to generation, so the bounds need
// no scan of the rows skipped.
//
// The words of the colony, laid out for its kernels: one block, so that a kernel reaches
// every array from one address. Word i of an array is grid row i - ROW_PAD; the padding
// lets a kernel read and write whole blocks of its rows past either end of its range (the
// sizes are checked against the widest kernel in colony.cpp).
struct colony_words {
  static constexpr int ROW_PAD = 8;
  static constexpr int ROW_WORDS = 72;
  using row_words = std::array<std::uint64_t, ROW_WORDS>;
  row_words lo, hi;            // the grid: columns 0 to 63, and 64 to 81
  row_words next_lo, next_hi;  // the next state of the rows tally_neighbours computed
};

// The cell writer as the kernels draw with it: the cells, and the looks of a cell by its
// state, one and four at a time (bit k of the index the state of the k-th cell).
struct colony_looks {
  void* cells;
  std::uint16_t shown[2];  // dead, alive
  std::array<std::uint64_t, 16> four;
};

class colony;

// One way of computing a generation, an entry of colony::kernels(): row by row in portable
// 64-bit code, or several rows at a time with vector instructions where the processor has
// them. Every kernel gives the same cells.
struct colony_kernel {
  const char* name;
  int lanes;            // the rows its first pass computes at a time
  bool (*supported)();  // whether this processor runs it
  // One generation in which a row can change, both passes made with the kernel's own two
  // functions (its file in colony/).
  void (*step)(colony& col);
};

class colony {
 public:
  static constexpr int GRID_ROWS = zolt::GRID_ROWS;
  static constexpr int GRID_COLS = zolt::GRID_COLS;

  // The colony draws through writer, with kernel (the fastest this processor runs unless
  // given). It starts empty with row_limit (the 25-line screen's unless given); every main
  // cycle sizes it again through init_grid.
  // REQUIRES: kernel is an entry of kernels() and kernel.supported().
  explicit colony(const cell_writer& writer, std::int16_t row_limit = SHORT_ROW_LIMIT,
                  const colony_kernel& kernel = best_kernel());

  // Every cell dead, bounds empty, live_count 0, and row_limit the last grid row a
  // generation evaluates from now on (SHORT_ROW_LIMIT or TALL_ROW_LIMIT).
  // REQUIRES: row_limit within 0 to GRID_ROWS - 2.
  void init_grid(std::int16_t row_limit);
  // The empty, inverted box: every scan of it covers no cell.
  void reset_bounds();
  // Widens the box to take in the cell; column first.
  void extend_bounds(std::int16_t column, std::int16_t row);
  // Flips one cell of rows 0 to row_limit and columns 0 to LAST_GRID_COLUMN and draws it
  // where it lies on the screen; any other position, the dead border included, changes
  // nothing.
  void toggle_cell(std::int16_t row, std::int16_t column);
  // One generation: births and deaths by the rules, the changed cells redrawn; sets births,
  // deaths and live_count and leaves the cursor at line 1, column 1.
  // A generation in which no row can change is made here, before the kernel's step, which
  // is large enough to cost more on entry than such a generation takes.
  void step() {
    if (!active_) return quiet_generation();
    kernel_->step(*this);
  }

  // REQUIRES: row within 0 to GRID_ROWS - 1, col within 0 to GRID_COLS - 1.
  cell at(int row, int col) const {
    const int i = row + colony_words::ROW_PAD;
    const std::uint64_t w = col < 64 ? words_.lo[i] >> col : words_.hi[i] >> (col - 64);
    return {w & 1 ? CELL_ALIVE : CELL_DEAD};
  }
  const cell_bounds& bounds() const { return bounds_; }
  std::int16_t live_count() const { return live_count_; }
  std::int16_t births() const { return births_; }
  std::int16_t deaths() const { return deaths_; }
  std::int16_t row_limit() const { return row_limit_; }

  // Every kernel of this build, whether this processor runs it or not, the portable one
  // first and each after it faster where it runs.
  static std::span<const colony_kernel> kernels();
  // The fastest kernel this processor runs; the colony starts with it.
  static const colony_kernel& best_kernel();
  // The kernel of that name in this build, or none.
  static const colony_kernel* find_kernel(std::string_view name);
  // The kernel of that name when this build has it and this processor runs it; otherwise
  // none, and error says why (naming the kernels there are when the name is none of them).
  static const colony_kernel* choose_kernel(std::string_view name, std::string& error);
  // Chooses the kernel, for tests and benchmarks that hold one to the other.
  // REQUIRES: k is an entry of kernels() and k.supported().
  void use_kernel(const colony_kernel& k) { kernel_ = &k; }
  const colony_kernel& kernel() const { return *kernel_; }

 private:
  // Makes each kernel's step from its two passes (colony/kernels.h).
  friend struct kernel_steps;
  // A generation in which no row can change.
  void quiet_generation();
  // The bounds from the live rows and outermost columns, and the counts; the cursor home.
  void finish_generation(int births, int deaths);
  // First pass of a generation: the next state of every cell of the rows whose
  // neighbourhood changed, from the number of live cells in its 3 x 3 block. The grid
  // itself is not changed.
  // (Both passes are in colony/passes.h.)
  template <auto Next>
  void tally_neighbours();
  // Second pass: births and deaths from the first pass, redrawing the changed cells.
  // REQUIRES: tally_neighbours just before, with no change to the grid in between.
  template <auto Apply>
  void apply_rules();
  // Brings first_col_ and last_col_ up to date after a generation, from the columns the
  // rows it computed hold now and held before, scanning the live rows only when an
  // outermost column may have emptied. REQUIRES: live_rows_ up to date.
  void find_columns(std::uint64_t cols_lo, std::uint64_t cols_hi, std::uint64_t were_lo,
                    std::uint64_t were_hi);

  // Where the cells are drawn, and whom to tell.
  colony_looks looks_;
  void (*cursor_at_)(void*, int, int);
  void* owner_;
  // The grid's row words (see above) and the kernels' own; the padding rows above and below
  // the grid, like the bits of column 81 and every row past row_limit, stay 0: they are the
  // dead world around it.
  colony_words words_{};
  // Bit r stands for grid row r. active_: the rows whose words changed in the last
  // generation or were written since; runs_: the rows this generation computes, between
  // tally_neighbours and apply_rules; live_rows_: the rows holding a live cell.
  std::uint64_t active_ = 0, runs_ = 0, live_rows_ = 0;
  // The columns (bits of a row's two words) where the last generation changed a cell or a
  // toggle wrote one, and between the passes those within one column of them: the words
  // and pieces of lines a generation computes and draws.
  std::uint64_t active_lo_ = 0, active_hi_ = 0, near_lo_ = 0, near_hi_ = 0;
  // The outermost columns holding a live cell (first_col_ 128 and last_col_ -1 when none
  // does); when cols_known_ is false, a toggle may have killed one of them, and the next
  // generation finds them again from the rows.
  int first_col_ = 128, last_col_ = -1;
  bool cols_known_ = true;
  const colony_kernel* kernel_;
  std::int16_t row_limit_ = SHORT_ROW_LIMIT;
  cell_bounds bounds_{};
  std::int16_t live_count_ = 0;
  std::int16_t births_ = 0;
  std::int16_t deaths_ = 0;
};

}  // namespace zolt
