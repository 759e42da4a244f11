#include "colony/colony.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "control/cycle_setup.h"
#include "tests/doubles/scripted_device.h"
#include "tests/support/colony_cells.h"
#include "tests/support/headless_program.h"
#include "tests/support/known_patterns.h"
#include "tests/support/test_scale.h"

namespace zolt {
namespace {

using testing::cell_set;

// The screen shows '*' exactly at the live cells of the visible area.
void expect_screen_shows_grid(const console& con, const colony& col) {
  for (int line = FIRST_COLONY_LINE; line <= last_colony_line(col.row_limit()); ++line)
    for (int c = 0; c < screen::COLUMNS; ++c) {
      const bool alive = col.at(grid_row(line), grid_col(c)).state == CELL_ALIVE;
      ASSERT_EQ(con.view().at(line, c).ch, alive ? '*' : ' ') << "line " << line << " col " << c;
    }
}

struct colony_fixture : ::testing::Test {
  scripted_device dev;
  console con{dev};
  colony col{screen_writer(con)};

  // Tests that loop over a table call this again for each row, and count on it to leave an empty
  // grid and a fresh screen.
  void set_up_mode(int is_ega) { testing::set_up_display(con, col, is_ega); }
  // Tests start in the tall mode, where the world is grid rows 0 to 44 and columns 0 to 80.
  void SetUp() override { set_up_mode(1); }

  void plant(const cell_set& cells) { testing::plant_cells(col, cells); }
  cell_set live() const { return testing::live_cells(col); }
  void generation() { col.step(); }
  void expect_screen_matches_grid() const { expect_screen_shows_grid(con, col); }
};

// Every kernel of the build, by name: the tests of generations run once for each, and one
// the processor lacks is reported as skipped under its own name.
std::vector<std::string> kernel_names() {
  std::vector<std::string> names;
  for (const colony_kernel& k : colony::kernels())
    names.emplace_back(k.name);
  return names;
}

struct kernel_fixture : colony_fixture, ::testing::WithParamInterface<std::string> {
  void SetUp() override {
    const colony_kernel* k = colony::find_kernel(GetParam());
    ASSERT_NE(k, nullptr) << GetParam();
    if (!k->supported()) GTEST_SKIP() << "kernel " << GetParam() << ": this processor lacks it";
    colony_fixture::SetUp();
    col.use_kernel(*k);
  }
};

// The kernel's name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(kernels, kernel_fixture, ::testing::ValuesIn(kernel_names()),
                         [](const auto& test) { return test.param; });

TEST(colony_kernels, the_colony_starts_with_the_last_kernel_the_processor_runs) {
  const auto kernels = colony::kernels();
  ASSERT_FALSE(kernels.empty());
  EXPECT_STREQ(kernels.front().name, "portable");
  EXPECT_TRUE(kernels.front().supported());
#if defined(__x86_64__)
  EXPECT_NE(colony::find_kernel("avx2"), nullptr);
  // x86-64-v2 comes before AVX2: where both run, AVX2 is the faster.
  EXPECT_LT(colony::find_kernel("sse42"), colony::find_kernel("avx2"));
  EXPECT_NE(colony::find_kernel("sse42"), nullptr);
  EXPECT_NE(colony::find_kernel("avx512"), nullptr);
#endif
  EXPECT_EQ(colony::find_kernel("no such kernel"), nullptr);
  const colony_kernel* best = &kernels.front();
  for (const colony_kernel& k : kernels)
    if (k.supported()) best = &k;
  scripted_device dev;
  console con{dev};
  const colony col{screen_writer(con)};
  EXPECT_EQ(&col.kernel(), best) << col.kernel().name;
  EXPECT_EQ(&colony::best_kernel(), best);
}

// Sized by init_grid alone, one mode after the other from a grid with a live cell: the
// empty bounds and the rows a generation evaluates follow the row_limit given, whatever the
// console's mode says.
TEST(colony_size, init_grid_empties_the_grid_for_the_row_limit_it_is_given) {
  EXPECT_EQ(display_mode::from_probe(0).row_limit, SHORT_ROW_LIMIT);
  EXPECT_EQ(display_mode::from_probe(1).row_limit, TALL_ROW_LIMIT);
  struct row {
    std::int16_t before, row_limit;
  };
  for (const row r : {row{SHORT_ROW_LIMIT, TALL_ROW_LIMIT}, row{TALL_ROW_LIMIT, SHORT_ROW_LIMIT}}) {
    SCOPED_TRACE(r.row_limit);
    scripted_device dev;
    console con(dev);
    colony col(screen_writer(con));
    col.init_grid(r.before);
    col.toggle_cell(5, 5);
    col.init_grid(r.row_limit);
    con.mode = display_mode::from_probe(r.before == TALL_ROW_LIMIT ? 1 : 0);
    EXPECT_EQ(col.row_limit(), r.row_limit);
    EXPECT_EQ(col.live_count(), 0);
    EXPECT_NE(col.at(5, 5).state, CELL_ALIVE);
    EXPECT_EQ(col.bounds().min_row, r.row_limit - 1);
    // A blinker on the last row: the row below it is outside the world.
    for (std::int16_t c = 10; c <= 12; ++c)
      col.toggle_cell(r.row_limit, c);
    col.toggle_cell(r.row_limit + 1, 11);
    EXPECT_EQ(col.live_count(), 3);
    col.step();
    EXPECT_EQ(col.live_count(), 2);
    EXPECT_EQ(col.at(r.row_limit - 1, 11).state, CELL_ALIVE);
    EXPECT_EQ(col.at(r.row_limit + 1, 11).state, CELL_DEAD);
  }
}

TEST_P(kernel_fixture, one_generation_of_small_patterns) {
  // Cells are given as grid row and column. Births and deaths are written out as well as the cells
  // because a still block and a blinker both keep their population, yet one counts 0 and 0 and the
  // other 2 and 2.
  struct row {
    const char* name;
    cell_set before, after;
    int births, deaths;
  };
  // In the open a blinker's ends die and the cells on either side of its centre are born. Against
  // an edge one of those births falls outside the world, so the row expects 1 birth and 2 deaths,
  // and 3 cells become 2.
  const row rows[] = {
      {"single cell", {{20, 20}}, {}, 0, 1},
      {"block",
       {{20, 20}, {20, 21}, {21, 20}, {21, 21}},
       {{20, 20}, {20, 21}, {21, 20}, {21, 21}},
       0,
       0},
      {"blinker", {{20, 19}, {20, 20}, {20, 21}}, {{19, 20}, {20, 20}, {21, 20}}, 2, 2},
      {"glider",
       {{10, 11}, {11, 12}, {12, 10}, {12, 11}, {12, 12}},
       {{11, 10}, {11, 12}, {12, 11}, {12, 12}, {13, 11}},
       2,
       2},
      // The centre, with four live neighbours, dies; each corner, with three, is born.
      {"plus",
       {{20, 20}, {19, 20}, {21, 20}, {20, 19}, {20, 21}},
       {{19, 19}, {19, 20}, {19, 21}, {20, 19}, {20, 21}, {21, 19}, {21, 20}, {21, 21}},
       4,
       1},
      {"blinker on the top row", {{0, 10}, {0, 11}, {0, 12}}, {{0, 11}, {1, 11}}, 1, 2},
      {"blinker on the bottom row", {{44, 10}, {44, 11}, {44, 12}}, {{43, 11}, {44, 11}}, 1, 2},
      {"blinker in the left column", {{20, 0}, {21, 0}, {22, 0}}, {{21, 0}, {21, 1}}, 1, 2},
      {"blinker in the right column", {{20, 80}, {21, 80}, {22, 80}}, {{21, 79}, {21, 80}}, 1, 2},
      {"births in the hidden margin", {{1, 5}, {2, 5}, {3, 5}}, {{2, 4}, {2, 5}, {2, 6}}, 2, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Without this the survivors of the row before would join the new pattern. The kernel is not
    // chosen again here: the one set in SetUp stays in use.
    set_up_mode(1);
    plant(r.before);
    EXPECT_EQ(col.live_count(), static_cast<int>(r.before.size()));
    generation();
    EXPECT_EQ(live(), r.after);
    EXPECT_EQ(col.births(), r.births);
    EXPECT_EQ(col.deaths(), r.deaths);
    EXPECT_EQ(col.live_count(), static_cast<int>(r.after.size()));
    expect_screen_matches_grid();
    EXPECT_EQ(con.view().cursor_row(), 1);
    EXPECT_EQ(con.view().cursor_col(), 1);
  }
}

TEST_P(kernel_fixture, an_empty_grid_visits_nothing) {
  // Characters and attributes are both compared below, so redrawing blanks in another colour would
  // be noticed too.
  const screen before = con.view();
  generation();
  EXPECT_EQ(col.births(), 0);
  EXPECT_EQ(col.deaths(), 0);
  EXPECT_EQ(col.live_count(), 0);
  for (int r = 0; r < 43; ++r)
    for (int c = 0; c < 80; ++c)
      EXPECT_EQ(con.view().at(r, c), before.at(r, c));
}

TEST_P(kernel_fixture, only_changed_cells_are_redrawn) {
  plant({{20, 19}, {20, 20}, {20, 21}});
  // Mark the blinker's centre, which survives: a full redraw would overwrite the mark.
  con.set_cursor(18, 19);
  // Writes to the console only: the grid still holds a live cell under the mark, so the mark lasts
  // just as long as the engine leaves that position alone.
  con.put_char('#');
  generation();
  // The survivor at grid (20, 20) keeps its mark, while the birth at (19, 20) is drawn one line up
  // and the death at (20, 19) is blanked one column to the left.
  EXPECT_EQ(con.view().at(18, 19).ch, '#');
  EXPECT_EQ(con.view().at(17, 19).ch, '*');
  EXPECT_EQ(con.view().at(18, 18).ch, ' ');
}

// A colony drawing into plain memory with looks of the owner's choosing, no console at all:
// every visible live cell shows the live look and every other cell the dead look or what was
// there, nothing past the writer's lines is written, and the owner hears of the cursor after
// each toggle (just past the cell) and each generation (line 1, column 1). The looks differ
// in both bytes, or share one of them (as a screen's character and attribute share the
// attribute), which a kernel may draw by a quicker way.
TEST_P(kernel_fixture, draws_through_a_writer_over_plain_cells) {
  struct looks {
    std::uint16_t alive, dead;
  };
  for (const looks& l : {looks{0x4141, 0x2E2E}, looks{0x172A, 0x1720}, looks{0x172A, 0x712A}}) {
    SCOPED_TRACE(::testing::Message() << std::hex << "alive " << l.alive << " dead " << l.dead);
    const std::uint16_t ALIVE = l.alive, DEAD = l.dead, UNTOUCHED = 0xEEEE;
    constexpr int CELLS = cell_writer::LINES * cell_writer::LINE_CELLS;
    std::vector<std::uint16_t> cells(CELLS + cell_writer::LINE_CELLS, UNTOUCHED);
    std::vector<std::pair<int, int>> cursor;
    cell_writer w{.cells = cells.data(), .alive = ALIVE, .dead = DEAD};
    w.owner = &cursor;
    w.cursor_at = [](void* owner, int line, int column) {
      static_cast<std::vector<std::pair<int, int>>*>(owner)->emplace_back(line, column);
    };
    colony plain(w, TALL_ROW_LIMIT, *colony::find_kernel(GetParam()));
    // A soup over the whole tall world, both words of each row; and a cell on screen line 0.
    std::mt19937 rng(7);
    for (std::int16_t r = 0; r <= TALL_ROW_LIMIT; ++r)
      for (std::int16_t c = 0; c <= LAST_GRID_COLUMN; ++c)
        if (rng() % 5 < 2) plain.toggle_cell(r, c);
    plain.toggle_cell(GRID_ROW_OFFSET, 40);
    EXPECT_EQ(cells[40 - GRID_COL_OFFSET],
              plain.at(GRID_ROW_OFFSET, 40).state == CELL_ALIVE ? ALIVE : DEAD);
    ASSERT_FALSE(cursor.empty());
    EXPECT_EQ(cursor.back(), std::make_pair(0, 40 - GRID_COL_OFFSET + 1));
    const auto toggles = cursor.size();
    for (int g = 0; g < 30; ++g)
      plain.step();
    ASSERT_EQ(cursor.size(), toggles + 30);
    EXPECT_EQ(cursor.back(), std::make_pair(1, 1));
    const auto drawn_as_it_is = [&](const colony& shown) {
      for (int line = FIRST_COLONY_LINE; line < cell_writer::LINES; ++line)
        for (int c = 0; c < cell_writer::LINE_CELLS; ++c) {
          const std::uint16_t got = cells[line * cell_writer::LINE_CELLS + c];
          if (shown.at(grid_row(line), grid_col(c)).state == CELL_ALIVE)
            ASSERT_EQ(got, ALIVE) << "line " << line << " col " << c;
          else
            ASSERT_TRUE(got == DEAD || got == UNTOUCHED) << "line " << line << " col " << c;
        }
      for (int i = CELLS; i < static_cast<int>(cells.size()); ++i)
        ASSERT_EQ(cells[i], UNTOUCHED) << "past the last line, cell " << i - CELLS;
    };
    drawn_as_it_is(plain);
    // A tall, narrow colony (a column of blinkers), which a kernel may make in a window of
    // its own columns, drawn with the same looks.
    std::fill(cells.begin(), cells.end(), UNTOUCHED);
    colony narrow(w, TALL_ROW_LIMIT, *colony::find_kernel(GetParam()));
    for (std::int16_t r = 2; r + 1 <= TALL_ROW_LIMIT; r += 4)
      for (std::int16_t c = 20; c < 23; ++c)
        narrow.toggle_cell(r, c);
    for (int g = 0; g < 3; ++g)
      narrow.step();
    drawn_as_it_is(narrow);
    // A glider, a colony of a few rows that a kernel may make and draw in registers.
    std::fill(cells.begin(), cells.end(), UNTOUCHED);
    colony small(w, TALL_ROW_LIMIT, *colony::find_kernel(GetParam()));
    for (auto [r, c] : {std::pair{4, 6}, {5, 7}, {6, 5}, {6, 6}, {6, 7}})
      small.toggle_cell(static_cast<std::int16_t>(r), static_cast<std::int16_t>(c));
    for (int g = 0; g < 9; ++g)
      small.step();
    drawn_as_it_is(small);
  }
}

TEST_F(colony_fixture, toggle_cell_draws_by_region_and_refuses_what_lies_outside) {
  struct row {
    int r, c;
    bool flips;
    int line, column;  // where it is drawn; -1 for nowhere
  };
  const row rows[] = {
      {2, 5, true, 0, 4},  // grid row 2 draws on the status line
      {0, 5, true, -1, -1},    {1, 5, true, -1, -1},   {10, 0, true, -1, -1},
      {44, 80, true, 42, 79},  {3, 1, true, 1, 0},     {-1, 5, false, -1, -1},
      {10, 82, false, -1, -1}, {45, 5, false, -1, -1},  // the dead border is refused
      {10, 81, false, -1, -1},
  };
  for (const row& x : rows) {
    SCOPED_TRACE(::testing::Message() << x.r << "," << x.c);
    set_up_mode(1);
    con.set_cursor(30, 30);
    const screen before = con.view();
    // A copy, not a reference, since the toggle may change the colony's own box.
    const cell_bounds b = col.bounds();
    col.toggle_cell(static_cast<std::int16_t>(x.r), static_cast<std::int16_t>(x.c));
    EXPECT_EQ(col.live_count(), x.flips ? 1 : 0);
    if (!x.flips) {
      // These two limits are enough to catch a refused cell that still widened the box: (45, 5)
      // would leave min_row at 43 but raise max_col from 1 to 5, and (-1, 5) would move both.
      EXPECT_EQ(col.bounds().min_row, b.min_row);
      EXPECT_EQ(col.bounds().max_col, b.max_col);
    }
    if (x.line >= 0) {
      EXPECT_EQ(con.view().at(x.line, x.column), (screen_cell{'*', STREAM_ATTR}));
      EXPECT_EQ(con.view().cursor_row(), x.line);
      // Drawing moves the cursor one to the right without wrapping at once: after column 79 it
      // stands at 80, still on the same line.
      EXPECT_EQ(con.view().cursor_col(), x.column + 1);
    } else {
      EXPECT_EQ(con.view(), before);
    }
  }
}

// Toggling only widens the box. A cell switched off again leaves it too large, which costs some
// work but misses no live cell.
TEST_F(colony_fixture, toggling_twice_restores_the_cell_but_not_the_bounds) {
  col.toggle_cell(20, 30);
  col.toggle_cell(20, 30);
  EXPECT_EQ(col.live_count(), 0);
  EXPECT_EQ(col.at(20, 30).state, CELL_DEAD);
  EXPECT_EQ(con.view().at(18, 29).ch, ' ');
  EXPECT_EQ(col.bounds().max_row, 20);
  EXPECT_EQ(col.bounds().max_col, 30);
}

TEST_F(colony_fixture, widening_the_empty_box_covers_two_rows_and_columns) {
  // The column comes first and the row second, the reverse of toggle_cell. The empty box has its
  // maxima at 1, so a cell at 0 lowers the minima and leaves the maxima: the box spans 0 to 1 on
  // each axis.
  col.extend_bounds(0, 0);
  EXPECT_EQ(col.bounds().min_row, 0);
  EXPECT_EQ(col.bounds().max_row, 1);
  EXPECT_EQ(col.bounds().min_col, 0);
  EXPECT_EQ(col.bounds().max_col, 1);
  col.reset_bounds();
  // The mirror case: the minima already stand at 43 and 79, so the far corner moves only the
  // maxima. reference_world::bounds repeats this looseness.
  col.extend_bounds(80, 44);
  EXPECT_EQ(col.bounds().min_row, 43);
  EXPECT_EQ(col.bounds().max_row, 44);
  EXPECT_EQ(col.bounds().min_col, 79);
  EXPECT_EQ(col.bounds().max_col, 80);
}

// A plain full-grid engine over the evolving world (rows 0 to row_limit, columns 0 to 80,
// dead all round), to hold the bounded engine to. Each plane has a dead frame of its own,
// so every cell counts its eight neighbours the same way.
//
// The soup tests make a great many of its generations, so a row is computed without
// branches over a span the compiler takes sixteen cells at a time: the span runs on past
// the world's columns into the frame, which a mask keeps dead.
struct reference_world {
  static constexpr int COLS = 81;
  static constexpr int SPAN = 96;     // columns computed a row, a multiple of 16 past COLS
  static constexpr int STRIDE = 128;  // a row of a plane: its frame, SPAN columns and more
  int rows;
  std::vector<std::uint8_t> plane, next, world;
  int births = 0, deaths = 0, live = 0;
  explicit reference_world(int row_limit)
      : rows(row_limit + 1), plane((rows + 2) * STRIDE, 0), next(plane), world(STRIDE, 0) {
    std::fill(world.begin() + 1, world.begin() + 1 + COLS, 1);
  }
  std::uint8_t& at(int r, int c) { return plane[(r + 1) * STRIDE + c + 1]; }
  struct row_counts {
    unsigned births, deaths, live;
  };
  // One row's next state from the rows above, at and below it.
  static row_counts step_row(const std::uint8_t* __restrict up, const std::uint8_t* __restrict mid,
                             const std::uint8_t* __restrict down,
                             const std::uint8_t* __restrict world, std::uint8_t* __restrict out) {
    unsigned born = 0, died = 0, alive = 0;
    for (int c = 1; c <= SPAN; ++c) {
      const std::uint8_t n =
          static_cast<std::uint8_t>(up[c - 1] + up[c] + up[c + 1] + mid[c - 1] + mid[c + 1] +
                                    down[c - 1] + down[c] + down[c + 1]);
      const std::uint8_t was = mid[c];
      const std::uint8_t is = ((n == 3) | (was & (n == 2))) & world[c];
      out[c] = is;
      born += is & (was ^ 1);
      died += was & (is ^ 1);
      alive += is;
    }
    return {born, died, alive};
  }
  void step() {
    births = deaths = live = 0;
    for (int r = 1; r <= rows; ++r) {
      const std::uint8_t* up = &plane[(r - 1) * STRIDE];
      const row_counts n =
          step_row(up, up + STRIDE, up + 2 * STRIDE, world.data(), &next[r * STRIDE]);
      births += static_cast<int>(n.births);
      deaths += static_cast<int>(n.deaths);
      live += static_cast<int>(n.live);
    }
    std::swap(plane, next);
  }
  // The box a generation leaves: the empty one (see colony::reset_bounds) widened by every
  // live cell.
  cell_bounds bounds() {
    cell_bounds b{static_cast<std::int16_t>(rows - 2), 1, LAST_GRID_COLUMN - 1, 1};
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t* first = &at(r, 0);
      const std::uint8_t* end = first + COLS;
      const std::uint8_t* left = std::find(first, end, 1);
      if (left == end) continue;
      const std::uint8_t* right =
          std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(left), 1).base() -
          1;
      const auto row = static_cast<std::int16_t>(r);
      b.min_row = std::min(b.min_row, row);
      b.max_row = std::max(b.max_row, row);
      b.min_col = std::min(b.min_col, static_cast<std::int16_t>(left - first));
      b.max_col = std::max(b.max_col, static_cast<std::int16_t>(right - first));
    }
    return b;
  }
};

::testing::AssertionResult same_bounds(const cell_bounds& got, const cell_bounds& want) {
  // Returns an AssertionResult instead of a bool so that a failure prints both boxes in full.
  if (got.min_row == want.min_row && got.max_row == want.max_row && got.min_col == want.min_col &&
      got.max_col == want.max_col)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "bounds rows " << got.min_row << "-" << got.max_row << " columns " << got.min_col << "-"
         << got.max_col << ", want rows " << want.min_row << "-" << want.max_row << " columns "
         << want.min_col << "-" << want.max_col;
}

// Random soups, each run for 200 generations beside the reference, cell by cell and count
// by count, on every kernel the processor runs: each generation of the reference is made
// once and every kernel is held to it, as the reference costs far more than the kernels.
// Split into shards so that they run side by side.
constexpr int SOUPS_PER_MODE = 10000;
constexpr int SOUP_SHARDS = 20;
constexpr int SOUP_GENERATIONS = 200;

// One kernel's colony, on a screen of its own.
struct kernel_colony {
  scripted_device dev;
  console con{dev};
  colony col{screen_writer(con)};
  explicit kernel_colony(const colony_kernel& k) { col.use_kernel(k); }
};

struct soup_shard : ::testing::TestWithParam<int> {
  std::vector<std::unique_ptr<kernel_colony>> colonies;
  void SetUp() override {
    std::string lacking;
    for (const colony_kernel& k : colony::kernels()) {
      if (k.supported())
        colonies.push_back(std::make_unique<kernel_colony>(k));
      else
        lacking += std::string(lacking.empty() ? "" : ", ") + k.name;
    }
    // The kernels tests report each of these as skipped under its own name.
    if (!lacking.empty()) RecordProperty("kernels_this_processor_lacks", lacking);
  }
};

// Plants on every kernel's colony and on ref the cells of the box of rows [row0, row0 + rows)
// and columns [col0, col0 + cols) that rng picks, one in density (cells off the grid are left
// out), then runs them generations generations, holding each kernel to ref's cells, counts and
// bounds, and its screen to its cells at the end.
void expect_kernels_follow(std::vector<std::unique_ptr<kernel_colony>>& colonies, int is_ega,
                           std::mt19937& rng, unsigned density, int row0, int rows, int col0,
                           int cols, int generations, const std::string& what) {
  for (auto& k : colonies)
    testing::set_up_display(k->con, k->col, is_ega);
  reference_world ref(colonies.front()->col.row_limit());
  for (int r = std::max(row0, 0); r < std::min(row0 + rows, ref.rows); ++r)
    for (int c = std::max(col0, 0); c < std::min(col0 + cols, reference_world::COLS); ++c)
      if (rng() % density == 0) {
        ref.at(r, c) = 1;
        for (auto& k : colonies)
          k->col.toggle_cell(static_cast<std::int16_t>(r), static_cast<std::int16_t>(c));
      }
  for (int g = 0; g < generations; ++g) {
    ref.step();
    const cell_bounds want_bounds = ref.bounds();
    for (auto& k : colonies) {
      colony& col = k->col;
      col.step();
      const char* kernel = col.kernel().name;
      for (int r = 0; r < ref.rows; ++r) {
        // A whole row at a time, looking for the cell only when the row differs.
        bool differs = false;
        for (int c = 0; c < reference_world::COLS; ++c)
          differs |= (col.at(r, c).state == CELL_ALIVE) != (ref.at(r, c) != 0);
        if (differs)
          for (int c = 0; c < reference_world::COLS; ++c)
            if ((col.at(r, c).state == CELL_ALIVE) != (ref.at(r, c) != 0))
              FAIL() << "is_ega " << is_ega << " kernel " << kernel << " " << what << " generation "
                     << g << " cell " << r << "," << c;
      }
      ASSERT_EQ(col.live_count(), ref.live) << kernel << " " << what << " generation " << g;
      ASSERT_EQ(col.births(), ref.births) << kernel << " " << what << " generation " << g;
      ASSERT_EQ(col.deaths(), ref.deaths) << kernel << " " << what << " generation " << g;
      ASSERT_TRUE(same_bounds(col.bounds(), want_bounds))
          << kernel << " " << what << " generation " << g;
    }
  }
  for (auto& k : colonies) {
    SCOPED_TRACE(k->col.kernel().name + std::string(" ") + what);
    expect_screen_shows_grid(k->con, k->col);
  }
}

TEST_P(soup_shard, every_kernel_matches_a_full_grid_engine_in_both_modes) {
  const int soups = std::max(1, static_cast<int>(SOUPS_PER_MODE * testing::test_scale()));
  for (int is_ega : {1, 0}) {
    for (int soup = GetParam(); soup < soups; soup += SOUP_SHARDS) {
      std::mt19937 rng(static_cast<unsigned>(soup * 2 + is_ega));
      // Densities from sparse to crowded, so that soups die, settle and boil.
      const unsigned density = 2 + rng() % 6;
      expect_kernels_follow(colonies, is_ega, rng, density, 0, GRID_ROWS, 0, reference_world::COLS,
                            SOUP_GENERATIONS, "soup " + std::to_string(soup));
      if (HasFatalFailure() || HasFailure()) return;
    }
  }
}

// Small colonies anywhere: a patch of a few rows and columns at any place, the margins, the
// last rows, the columns beside the words' boundary and the dead border included, so that
// the paths a kernel keeps for a glider-sized or a narrow colony meet every edge.
TEST_P(soup_shard, every_kernel_matches_a_full_grid_engine_on_small_patches) {
  const int patches = std::max(1, static_cast<int>(SOUPS_PER_MODE / 4 * testing::test_scale()));
  for (int is_ega : {1, 0}) {
    for (int patch = GetParam(); patch < patches; patch += SOUP_SHARDS) {
      std::mt19937 rng(static_cast<unsigned>(0x5EED0000 + patch * 2 + is_ega));
      const int rows = 2 + static_cast<int>(rng() % 9), cols = 2 + static_cast<int>(rng() % 18);
      const int row0 = static_cast<int>(rng() % GRID_ROWS) - 2;
      const int col0 = static_cast<int>(rng() % reference_world::COLS) - 2;
      expect_kernels_follow(colonies, is_ega, rng, 2 + rng() % 3, row0, rows, col0, cols, 60,
                            "patch " + std::to_string(patch));
      if (HasFatalFailure() || HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(soups, soup_shard, ::testing::Range(0, SOUP_SHARDS));

// Shapes for the cases below, placed by their top-left cell (a blinker by its centre).
cell_set shape(int r, int c, std::initializer_list<std::pair<int, int>> cells) {
  cell_set s;
  for (auto [dr, dc] : cells)
    s.insert({r + dr, c + dc});
  return s;
}
cell_set glider_down_right(int r, int c) {
  return shape(r, c, {{0, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}});
}
cell_set glider_up_left(int r, int c) {
  return shape(r, c, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 1}});
}
cell_set upright_blinker(int r, int c) {
  return shape(r, c, {{-1, 0}, {0, 0}, {1, 0}});
}
cell_set block(int r, int c) {
  return shape(r, c, {{0, 0}, {0, 1}, {1, 0}, {1, 1}});
}
cell_set operator+(cell_set a, const cell_set& b) {
  a.insert(b.begin(), b.end());
  return a;
}
// Upright blinkers in column c, every four rows from row r to row last: a tall, narrow box.
cell_set blinker_stack(int r, int last, int c) {
  cell_set s;
  for (; r <= last; r += 4)
    s = s + upright_blinker(r, c);
  return s;
}
// Lightweight spaceships, heading left (or right), stacked every seven rows from row r to
// row last with their left ends in column c.
cell_set ship_stack(int r, int last, int c, bool right) {
  cell_set s;
  for (; r <= last; r += 7)
    s = s +
        (right
             ? shape(r, c, {{0, 0}, {0, 3}, {1, 4}, {2, 0}, {2, 4}, {3, 1}, {3, 2}, {3, 3}, {3, 4}})
             : shape(r, c,
                     {{0, 1}, {0, 4}, {1, 0}, {2, 0}, {2, 4}, {3, 0}, {3, 1}, {3, 2}, {3, 3}}));
  return s;
}

// Cases built to catch a generation that skips rows or columns it should have computed or
// drawn: changes on the first and last rows of a kernel's blocks and runs of rows with gaps
// of every width, on both sides of the word boundary (columns 63 and 64), narrow colonies
// crossing it and the screen's columns 32 and 64 alone, in the hidden margin and against the
// dead border, and still lifes woken by cells toggled in after a long quiet. Each generation
// is held to the full-grid engine: cells, counts and bounds, and the screen.
TEST_P(kernel_fixture, skipping_quiet_rows_changes_no_output) {
  struct touch {
    int generation;  // toggled in after this many generations
    cell_set cells;
  };
  struct row {
    const char* name;
    int is_ega;
    cell_set cells;
    std::vector<touch> touches;
    int generations;
  };
  // Blinkers whose rows, and one on either side, leave gaps of 0 to 6 rows between them,
  // beside still lifes on the rows skipped.
  const cell_set ladder = upright_blinker(3, 10) + upright_blinker(8, 30) +
                          upright_blinker(14, 50) + upright_blinker(21, 70) +
                          upright_blinker(29, 20) + upright_blinker(38, 40) + block(11, 5) +
                          block(25, 75) + block(33, 60);
  const row rows[] = {
      {"a ladder of blinkers and blocks", 1, ladder, {}, 12},
      {"the ladder on the short screen",
       0,
       upright_blinker(3, 10) + upright_blinker(8, 30) + upright_blinker(14, 50) +
           upright_blinker(21, 70) + block(11, 5) + block(25, 75),
       {},
       12},
      {"blinkers on columns 63 and 64",
       1,
       upright_blinker(10, 63) + upright_blinker(20, 64) + block(15, 62),
       {},
       8},
      {"gliders across columns 63 and 64",
       1,
       glider_down_right(4, 56) + glider_up_left(30, 66) + block(20, 40),
       {},
       80},
      {"a block on the word boundary struck after a quiet thousand",
       1,
       block(20, 63),
       {{1000, glider_down_right(12, 54)}},
       120},
      {"a still life struck after a quiet thousand",
       1,
       block(30, 40) + upright_blinker(5, 75),
       {{1000, glider_down_right(22, 32)}},
       120},
      {"the first column held by a blinker and a glider",
       1,
       upright_blinker(20, 2) + glider_down_right(4, 1) + block(30, 30),
       {},
       24},
      {"the last column held by a blinker", 1, upright_blinker(24, 78) + block(30, 30), {}, 6},
      {"a glider alone across the screen's column 32", 1, glider_down_right(4, 24), {}, 81},
      {"a glider alone across column 64 and on in the high word",
       1,
       glider_down_right(4, 54),
       {},
       101},
      {"a glider from the high word into a block at column 62",
       1,
       glider_up_left(24, 72) + block(14, 61),
       {},
       81},
      {"a glider into the hidden margin", 1, glider_up_left(8, 8) + block(20, 20), {}, 60},
      // A colony of a few rows in the low word, which a kernel may make in registers: beside
      // still lifes just above and below its rows and right of its last column, into the
      // first rows and column, and into the short screen's last row.
      {"a glider alone under a block", 1, glider_down_right(4, 20) + block(1, 21), {}, 20},
      {"a glider alone over a block", 1, glider_up_left(30, 40) + block(34, 40), {}, 20},
      {"a glider alone into a block across the word boundary",
       1,
       glider_down_right(20, 56) + block(25, 64),
       {},
       40},
      {"a glider alone into the hidden margin", 1, glider_up_left(8, 8), {}, 40},
      // Changes in a few rows within the screen's columns 16 to 31, and to 32.
      {"blinkers across screen columns 16 to 31",
       1,
       upright_blinker(20, 19) + upright_blinker(20, 30),
       {},
       4},
      {"a blinker and a glider across screen columns 16 to 32",
       1,
       upright_blinker(20, 19) + glider_down_right(19, 28),
       {},
       12},
      {"a blinker alone on the short screen's last row",
       0,
       shape(SHORT_ROW_LIMIT, 30, {{0, 0}, {0, 1}, {0, 2}}),
       {},
       4},
      {"blinkers in the hidden margin",
       1,
       upright_blinker(1, 0) + upright_blinker(1, 20) + upright_blinker(20, 0),
       {},
       6},
      {"a glider into the dead border", 1, glider_down_right(30, 66) + block(10, 10), {}, 80},
      {"a glider into the short screen's dead border",
       0,
       glider_down_right(12, 66) + block(25, 40),
       {},
       80},
      {"blinkers against the dead border",
       1,
       upright_blinker(20, 80) + upright_blinker(43, 30) + shape(44, 50, {{0, 0}, {0, 1}, {0, 2}}),
       {},
       6},
      // Tall, narrow colonies, computed a few columns at a time: against the first and the
      // last column, across the word boundary, from the first row to the last, as wide as
      // such a window goes and one column wider, and moving.
      {"a stack of blinkers in the hidden margin's column", 1, blinker_stack(1, 43, 1), {}, 4},
      {"a stack of blinkers against the dead border", 1, blinker_stack(3, 40, 80), {}, 4},
      {"a stack of blinkers on the short screen's last rows",
       0,
       blinker_stack(1, 21, 30) + shape(26, 29, {{0, 0}, {0, 1}, {0, 2}}),
       {},
       4},
      {"stacks of blinkers nine columns apart across the word boundary",
       1,
       blinker_stack(1, 43, 58) + blinker_stack(3, 43, 67),
       {},
       4},
      {"stacks of blinkers ten columns apart",
       1,
       blinker_stack(1, 43, 20) + blinker_stack(3, 43, 30),
       {},
       4},
      {"ships into the hidden margin", 1, ship_stack(2, 40, 10, false) + block(20, 50), {}, 40},
      {"ships across the word boundary into the dead border",
       1,
       ship_stack(0, 41, 50, true),
       {},
       60},
      {"the outermost block toggled away after a quiet thousand",
       1,
       block(10, 10) + block(30, 70) + block(40, 30),
       {{1000, block(30, 70)}},
       1010},
      {"a cell of the outermost block toggled away",
       1,
       block(10, 10) + block(30, 70),
       {{1000, {{31, 71}}}, {1003, {{5, 79}}}, {1003, {{5, 79}}}},
       1010},
  };
  for (const row& x : rows) {
    SCOPED_TRACE(x.name);
    set_up_mode(x.is_ega);
    reference_world ref(col.row_limit());
    const auto put = [&](const cell_set& cells) {
      for (auto [r, c] : cells) {
        ref.at(r, c) ^= 1;
        col.toggle_cell(static_cast<std::int16_t>(r), static_cast<std::int16_t>(c));
      }
    };
    put(x.cells);
    for (int g = 0; g < x.generations; ++g) {
      for (const touch& t : x.touches)
        if (t.generation == g) put(t.cells);
      generation();
      ref.step();
      cell_set want;
      for (int r = 0; r < ref.rows; ++r)
        for (int c = 0; c < reference_world::COLS; ++c)
          if (ref.at(r, c)) want.insert({r, c});
      ASSERT_EQ(live(), want) << "generation " << g;
      ASSERT_EQ(col.live_count(), ref.live) << "generation " << g;
      ASSERT_EQ(col.births(), ref.births) << "generation " << g;
      ASSERT_EQ(col.deaths(), ref.deaths) << "generation " << g;
      ASSERT_TRUE(same_bounds(col.bounds(), ref.bounds())) << "generation " << g;
      ASSERT_NO_FATAL_FAILURE(expect_screen_matches_grid()) << "generation " << g;
    }
  }
}

// Keeps no reference engine beside it; instead each generation is checked for consistency: the
// live cells must lie inside the box and their number must equal live_count. The box may be larger
// than needed here; its exact size is held to the reference in the tests above.
TEST_P(kernel_fixture, a_glider_gun_keeps_its_counts_and_bounds_for_a_million_generations) {
  const auto& gun = testing::GOSPER_GUN;
  // Each pattern row is read up to its terminating zero. The offsets put the top-left corner at
  // grid row 4, column 2, clear of the hidden margin.
  for (int r = 0; r < 9; ++r)
    for (int c = 0; gun[r][c]; ++c)
      if (gun[r][c] == 'O')
        col.toggle_cell(static_cast<std::int16_t>(r + 4), static_cast<std::int16_t>(c + 2));
  const long generations = std::max(1L, static_cast<long>(1'000'000 * testing::test_scale()));
  for (long g = 0; g < generations; ++g) {
    generation();
    int live = 0;
    const cell_bounds& b = col.bounds();
    // Walks the colony's whole stored grid rather than its box, since a live cell left outside the
    // box is just what has to be found.
    for (int r = 0; r < colony::GRID_ROWS; ++r)
      for (int c = 0; c < colony::GRID_COLS; ++c)
        if (col.at(r, c).state == CELL_ALIVE) {
          ++live;
          if (r < b.min_row || r > b.max_row || c < b.min_col || c > b.max_col)
            FAIL() << "generation " << g << ": live cell " << r << "," << c
                   << " outside the bounds";
        }
    if (live != col.live_count())
      FAIL() << "generation " << g << ": live_count " << col.live_count() << ", live " << live;
  }
}

}  // namespace
}  // namespace zolt
