#include "colony/colony.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "console/scripted_device.h"

namespace zolt {
namespace {

using cell_set = std::set<std::pair<int, int>>;  // (grid row, grid column)

struct colony_fixture : ::testing::Test {
  scripted_device dev;
  console con{dev};
  colony col{con};

  void set_up_mode(int is_ega) {
    con.mode = display_mode::from_probe(static_cast<std::int16_t>(is_ega));
    con.set_text_mode();
    col.init_grid();
    con.set_tall_mode();
    con.clear_screen(0x11);
  }
  void SetUp() override { set_up_mode(1); }

  void plant(const cell_set& cells) {
    for (auto [r, c] : cells)
      col.toggle_cell(static_cast<std::int16_t>(r), static_cast<std::int16_t>(c));
  }
  cell_set live() const {
    cell_set s;
    for (int r = 0; r < colony::GRID_ROWS; ++r)
      for (int c = 0; c < colony::GRID_COLS; ++c)
        if (col.at(r, c).state == CELL_ALIVE) s.insert({r, c});
    return s;
  }
  void generation() {
    col.tally_neighbours();
    col.apply_rules();
  }
  // The screen shows '*' exactly at the live cells of the visible area.
  void expect_screen_matches_grid() const {
    for (int line = 1; line <= col.row_limit() - 2; ++line)
      for (int c = 0; c < screen::COLUMNS; ++c) {
        const bool alive = col.at(line + 2, c + 1).state == CELL_ALIVE;
        ASSERT_EQ(con.view().at(line, c).ch, alive ? '*' : ' ') << "line " << line << " col " << c;
      }
  }
};

TEST_F(colony_fixture, one_generation_of_small_patterns) {
  struct row {
    const char* name;
    cell_set before, after;
    int births, deaths;
  };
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

TEST_F(colony_fixture, an_empty_grid_visits_nothing) {
  const screen before = con.view();
  generation();
  EXPECT_EQ(col.births(), 0);
  EXPECT_EQ(col.deaths(), 0);
  EXPECT_EQ(col.live_count(), 0);
  for (int r = 0; r < 43; ++r)
    for (int c = 0; c < 80; ++c)
      EXPECT_EQ(con.view().at(r, c), before.at(r, c));
}

TEST_F(colony_fixture, only_changed_cells_are_redrawn) {
  plant({{20, 19}, {20, 20}, {20, 21}});
  // Mark the blinker's centre, which survives: a full redraw would overwrite the mark.
  con.set_cursor(18, 19);
  con.put_char('#');
  generation();
  EXPECT_EQ(con.view().at(18, 19).ch, '#');
  EXPECT_EQ(con.view().at(17, 19).ch, '*');
  EXPECT_EQ(con.view().at(18, 18).ch, ' ');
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
    const cell_bounds b = col.bounds();
    col.toggle_cell(static_cast<std::int16_t>(x.r), static_cast<std::int16_t>(x.c));
    EXPECT_EQ(col.live_count(), x.flips ? 1 : 0);
    if (!x.flips) {
      EXPECT_EQ(col.bounds().min_row, b.min_row);
      EXPECT_EQ(col.bounds().max_col, b.max_col);
    }
    if (x.line >= 0) {
      EXPECT_EQ(con.view().at(x.line, x.column), (screen_cell{'*', STREAM_ATTR}));
      EXPECT_EQ(con.view().cursor_row(), x.line);
      EXPECT_EQ(con.view().cursor_col(), x.column + 1);
    } else {
      EXPECT_EQ(con.view(), before);
    }
  }
}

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
  col.extend_bounds(0, 0);
  EXPECT_EQ(col.bounds().min_row, 0);
  EXPECT_EQ(col.bounds().max_row, 1);
  EXPECT_EQ(col.bounds().min_col, 0);
  EXPECT_EQ(col.bounds().max_col, 1);
  col.reset_bounds();
  col.extend_bounds(80, 44);
  EXPECT_EQ(col.bounds().min_row, 43);
  EXPECT_EQ(col.bounds().max_row, 44);
  EXPECT_EQ(col.bounds().min_col, 79);
  EXPECT_EQ(col.bounds().max_col, 80);
}

// A plain full-grid engine over the evolving world (rows 0 to row_limit, columns 0 to 80,
// dead all round), to hold the bounded engine to.
struct reference_world {
  int rows;
  std::vector<std::vector<int>> alive;
  int births = 0, deaths = 0;
  explicit reference_world(int row_limit)
      : rows(row_limit + 1), alive(rows, std::vector<int>(81, 0)) {}
  void step() {
    auto next = alive;
    births = deaths = 0;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < 81; ++c) {
        int n = 0;
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc) {
            const int rr = r + dr, cc = c + dc;
            if ((dr || dc) && rr >= 0 && rr < rows && cc >= 0 && cc < 81) n += alive[rr][cc];
          }
        next[r][c] = alive[r][c] ? (n == 2 || n == 3) : n == 3;
        births += !alive[r][c] && next[r][c];
        deaths += alive[r][c] && !next[r][c];
      }
    alive = std::move(next);
  }
};

TEST_F(colony_fixture, matches_a_full_grid_engine_on_random_soups_in_both_modes) {
  for (int is_ega : {1, 0}) {
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(::testing::Message() << "is_ega " << is_ega << " seed " << seed);
      set_up_mode(is_ega);
      reference_world ref(col.row_limit());
      std::mt19937 rng(seed);
      for (int r = 0; r < ref.rows; ++r)
        for (int c = 0; c < 81; ++c)
          if (rng() % 3 == 0) {
            ref.alive[r][c] = 1;
            col.toggle_cell(static_cast<std::int16_t>(r), static_cast<std::int16_t>(c));
          }
      for (int g = 0; g < 150; ++g) {
        generation();
        ref.step();
        int count = 0;
        for (int r = 0; r < ref.rows; ++r)
          for (int c = 0; c < 81; ++c) {
            ASSERT_EQ(col.at(r, c).state == CELL_ALIVE, ref.alive[r][c] != 0)
                << "generation " << g << " cell " << r << "," << c;
            count += ref.alive[r][c];
          }
        ASSERT_EQ(col.live_count(), count);
        ASSERT_EQ(col.births(), ref.births);
        ASSERT_EQ(col.deaths(), ref.deaths);
      }
      expect_screen_matches_grid();
    }
  }
}

}  // namespace
}  // namespace zolt
