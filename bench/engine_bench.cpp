// Generations per second of the colony engine (step: tally_neighbours + apply_rules) on the
// screen model, for a dense random soup, a lone glider and the empty grid, next to a plain
// full-grid engine on the same patterns so the two can be read as a ratio from one run.
// Both draw every changed cell through a console over a scripted device, which is never
// asked to show anything during a generation, so only the engine and the model are timed.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "colony/colony.h"
#include "console/console.h"
#include "control/cycle_setup.h"
#include "tests/doubles/scripted_device.h"

namespace {

using zolt::colony;
using zolt::console;
using zolt::display_mode;
using zolt::scripted_device;

// The evolving world of the tall display: grid rows 0 to 44, columns 0 to 80.
constexpr int WORLD_ROWS = 45;
constexpr int WORLD_COLS = 81;

// Live cells as grid (row, column) pairs.
using pattern = std::vector<std::pair<int, int>>;

// A soup of 2 cells in 5 thins to about 1 in 9 within 40 generations and settles into sparse
// debris within a few hundred; re-seeding this often keeps the figure about a busy colony,
// about 1 cell in 5 alive on average.
constexpr int SOUP_PERIOD = 40;
constexpr int SOUP_COUNT = 16;

// Fixed seeds, so every run times the same soups.
std::vector<pattern> make_soups() {
  std::mt19937 rng(20240601);
  std::vector<pattern> soups(SOUP_COUNT);
  for (pattern& p : soups)
    for (int r = 0; r < WORLD_ROWS; ++r)
      for (int c = 0; c < WORLD_COLS; ++c)
        if (rng() % 5 < 2) p.emplace_back(r, c);
  return soups;
}

// A glider heading down and right from near the top-left of the drawn area; it moves one
// cell diagonally every 4 generations, so after GLIDER_PERIOD it is still 2 rows clear of
// the bottom edge.
constexpr int GLIDER_PERIOD = 4 * 36;
std::vector<pattern> make_glider() {
  return {{{4, 5}, {5, 6}, {6, 4}, {6, 5}, {6, 6}}};
}

// The colony set up as the program sets up the tall display.
class colony_world {
 public:
  explicit colony_world(const zolt::colony_kernel& kernel = colony::best_kernel()) {
    prepare_cycle(con_, col_, 1);
    con_.clear_screen(0x11);
    col_.use_kernel(kernel);
  }
  void plant(const pattern& p) {
    col_.init_grid(col_.row_limit());
    con_.clear_screen(0x11);
    for (auto [r, c] : p)
      col_.toggle_cell(static_cast<std::int16_t>(r), static_cast<std::int16_t>(c));
  }
  void step() { col_.step(); }
  int live() const { return col_.live_count(); }
  bool alive(int r, int c) const { return col_.at(r, c).state == zolt::CELL_ALIVE; }
  const char* kernel_name() const { return col_.kernel().name; }

 private:
  scripted_device dev_;
  console con_{dev_};
  colony col_{con_};
};

// The straightforward engine: two planes, every cell of the world counted every
// generation, no bounding box. A frame of dead cells around the world (the grid's margin
// above and left, its dead border below and right) spares the edge checks.
class full_grid_world {
 public:
  full_grid_world() {
    con_.mode = display_mode::from_probe(1);
    con_.set_text_mode();
    con_.set_tall_mode();
    con_.clear_screen(0x11);
  }
  void plant(const pattern& p) {
    for (plane& pl : planes_)
      for (auto& row : pl)
        row.fill(0);
    con_.clear_screen(0x11);
    live_ = 0;
    for (auto [r, c] : p) {
      planes_[current_][r + 1][c + 1] = 1;
      draw(r, c, '*');
      ++live_;
    }
  }
  void step() {
    const plane& from = planes_[current_];
    plane& to = planes_[1 - current_];
    for (int r = 1; r <= WORLD_ROWS; ++r) {
      for (int c = 1; c <= WORLD_COLS; ++c) {
        const int n = from[r - 1][c - 1] + from[r - 1][c] + from[r - 1][c + 1] + from[r][c - 1] +
                      from[r][c + 1] + from[r + 1][c - 1] + from[r + 1][c] + from[r + 1][c + 1];
        const std::uint8_t was = from[r][c];
        const std::uint8_t now = (n == 3 || (was && n == 2)) ? 1 : 0;
        to[r][c] = now;
        if (now != was) {
          draw(r - 1, c - 1, now ? '*' : ' ');
          live_ += now ? 1 : -1;
        }
      }
    }
    current_ = 1 - current_;
    con_.set_cursor(1, 1);
  }
  int live() const { return live_; }
  bool alive(int r, int c) const { return planes_[current_][r + 1][c + 1] != 0; }

 private:
  using plane = std::array<std::array<std::uint8_t, WORLD_COLS + 2>, WORLD_ROWS + 2>;

  // The same screen placement as the colony's: grid row 2 is screen line 0, which
  // generations leave alone, and column 0 is off screen.
  void draw(int r, int c, char ch) {
    if (r <= 2 || c <= 0) return;
    con_.set_cursor(r - 2, c - 1);
    con_.put_char(static_cast<std::uint8_t>(ch));
  }

  scripted_device dev_;
  console con_{dev_};
  std::array<plane, 2> planes_{};
  int current_ = 0;
  int live_ = 0;
};

// A comparison is only fair between engines that compute the same thing: both run a soup
// for a few hundred generations, touching the edges and the corners, and must agree.
bool engines_agree(const pattern& seed) {
  auto a = std::make_unique<colony_world>();
  auto b = std::make_unique<full_grid_world>();
  a->plant(seed);
  b->plant(seed);
  for (int g = 0; g < 300; ++g) {
    a->step();
    b->step();
    if (a->live() != b->live()) return false;
  }
  for (int r = 0; r < WORLD_ROWS; ++r)
    for (int c = 0; c < WORLD_COLS; ++c)
      if (a->alive(r, c) != b->alive(r, c)) return false;
  return true;
}

// One iteration is one generation; every period generations the next pattern is planted
// outside the timed region. "live" is the mean live count per generation.
template <class World>
void run_generations(benchmark::State& state, const std::vector<pattern>& patterns, int period) {
  if (!engines_agree(make_soups().front())) {
    state.SkipWithError("the colony and the full-grid engine disagree");
    return;
  }
  auto world = std::make_unique<World>();
  std::size_t next = 0;
  int age = period;
  double live_sum = 0;
  for (auto _ : state) {
    if (age == period) {
      state.PauseTiming();
      world->plant(patterns[next]);
      next = (next + 1) % patterns.size();
      age = 0;
      state.ResumeTiming();
    }
    world->step();
    ++age;
    live_sum += world->live();
  }
  state.SetItemsProcessed(state.iterations());
  if constexpr (requires { world->kernel_name(); }) state.SetLabel(world->kernel_name());
  state.counters["live"] = benchmark::Counter(live_sum, benchmark::Counter::kAvgIterations);
}

void colony_soup(benchmark::State& state) {
  run_generations<colony_world>(state, make_soups(), SOUP_PERIOD);
}
void colony_glider(benchmark::State& state) {
  run_generations<colony_world>(state, make_glider(), GLIDER_PERIOD);
}
// Never re-planted: an empty grid stays empty.
void colony_empty(benchmark::State& state) {
  run_generations<colony_world>(state, {pattern{}}, -1);
}
// The portable kernel, which runs where the processor has no AVX2.
struct portable_colony_world : colony_world {
  portable_colony_world() : colony_world(*colony::find_kernel("portable")) {}
};
void colony_soup_portable(benchmark::State& state) {
  run_generations<portable_colony_world>(state, make_soups(), SOUP_PERIOD);
}
void colony_glider_portable(benchmark::State& state) {
  run_generations<portable_colony_world>(state, make_glider(), GLIDER_PERIOD);
}
void full_grid_soup(benchmark::State& state) {
  run_generations<full_grid_world>(state, make_soups(), SOUP_PERIOD);
}
void full_grid_glider(benchmark::State& state) {
  run_generations<full_grid_world>(state, make_glider(), GLIDER_PERIOD);
}

}  // namespace

BENCHMARK(colony_soup);
BENCHMARK(colony_glider);
BENCHMARK(colony_empty);
BENCHMARK(colony_soup_portable);
BENCHMARK(colony_glider_portable);
BENCHMARK(full_grid_soup);
BENCHMARK(full_grid_glider);
