// Nanoseconds per generation of the colony engine on the screen model, for every kind of
// pattern a run meets (a dense soup kept dense, the debris a soup leaves, a glider, guns, a
// flotilla of spaceships, the R-pentomino, the empty grid) and every kernel this processor
// runs, each read as a ratio to a yardstick timed in the same run: a plain next-state kernel
// over the same bit grid with no outputs at all (limit/dense), the most this processor does
// with the grid. A full-grid engine is timed too, the straightforward way to do it all.
// The colony draws every changed cell through a console over a scripted device, which is
// never asked to show anything during a generation, so only the engine and the model are
// timed. The file builds against older trees as well (see README.md), so it uses only what
// their colonies share, and adapts to each below.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "colony/colony.h"
#include "console/console.h"
#if __has_include("control/cycle_setup.h")
#include "control/cycle_setup.h"
#else
#include "colony/cycle_setup.h"
#endif
#include "tests/doubles/scripted_device.h"
#if __has_include("pc/attribute.h")
#include "pc/attribute.h"
#endif

namespace {

using zolt::colony;
using zolt::console;
using zolt::display_mode;
using zolt::scripted_device;

// The playing screen's fill, named in the bottom layer only since the screen's facts got a home.
#if __has_include("pc/attribute.h")
constexpr std::uint8_t SCREEN_FILL = zolt::pc::SCREEN_FILL;
#else
constexpr std::uint8_t SCREEN_FILL = 0x11;
#endif

// The evolving world of the tall display: grid rows 0 to 44, columns 0 to 80.
constexpr int WORLD_ROWS = 45;
constexpr int WORLD_COLS = 81;

// Live cells as grid (row, column) pairs.
using pattern = std::vector<std::pair<int, int>>;

// ---- The colony as each tree has it ----

// The kernels of the colony, whichever way its tree names them: a table of entries, or (in
// older trees) an enumeration of the portable and the AVX2 kernel. Templates, so that only
// the branch the tree has is compiled.
struct kernel_choice {
  std::string name;
  std::function<void(colony&)> use;
};

template <class C>
std::vector<kernel_choice> supported_kernels() {
  std::vector<kernel_choice> out;
  if constexpr (requires { C::kernels(); }) {
    for (const auto& k : C::kernels())
      if (k.supported()) out.push_back({k.name, [p = &k](C& col) { col.use_kernel(*p); }});
  } else {
    using K = std::remove_cvref_t<decltype(C::best_kernel())>;
    out.push_back({"portable", [](C& col) { col.use_kernel(K::portable); }});
    if (C::best_kernel() == K::avx2)
      out.push_back({"avx2", [](C& col) { col.use_kernel(K::avx2); }});
  }
  return out;
}

template <class C>
void empty_grid(C& col) {
  if constexpr (requires { col.init_grid(col.row_limit()); })
    col.init_grid(col.row_limit());
  else
    col.init_grid();
}

template <class C>
void one_generation(C& col) {
  if constexpr (requires { col.step(); }) {
    col.step();
  } else {
    col.tally_neighbours();
    col.apply_rules();
  }
}

// The colony set up as the program sets up the tall display.
class colony_world {
 public:
  explicit colony_world(const kernel_choice& kernel) {
    prepare_cycle(con_, col_, 1);
    con_.clear_screen(SCREEN_FILL);
    kernel.use(col_);
  }
  void plant(const pattern& p) {
    empty_grid(col_);
    con_.clear_screen(SCREEN_FILL);
    for (auto [r, c] : p)
      col_.toggle_cell(static_cast<std::int16_t>(r), static_cast<std::int16_t>(c));
  }
  void step() { one_generation(col_); }
  int live() const { return col_.live_count(); }
  bool alive(int r, int c) const { return col_.at(r, c).state == zolt::CELL_ALIVE; }

 private:
  scripted_device dev_;
  console con_{dev_};
#if __has_include("colony/cell_writer.h")
  colony col_{screen_writer(con_)};
#else
  colony col_{con_};
#endif
};

// ---- The full-grid engine ----

// The straightforward engine: two planes, every cell of the world counted every
// generation, no bounding box. A frame of dead cells around the world (the grid's margin
// above and left, its dead border below and right) spares the edge checks.
class full_grid_world {
 public:
  full_grid_world() {
    con_.mode = display_mode::from_probe(1);
    con_.set_text_mode();
    con_.set_tall_mode();
    con_.clear_screen(SCREEN_FILL);
  }
  void plant(const pattern& p) {
    for (plane& pl : planes_)
      for (auto& row : pl)
        row.fill(0);
    con_.clear_screen(SCREEN_FILL);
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
  pattern cells() const {
    pattern p;
    for (int r = 0; r < WORLD_ROWS; ++r)
      for (int c = 0; c < WORLD_COLS; ++c)
        if (alive(r, c)) p.emplace_back(r, c);
    return p;
  }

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

// ---- The limit kernel ----

// The next state of the world's bit grid and nothing else: no births, deaths, count, bounds
// or screen, every row every generation, LANES rows a vector. Row r is words PAD + r of lo
// (columns 0 to 63) and hi (64 to 80); the rows around the world stay 0.
struct limit_grid {
  static constexpr int PAD = 8;
  static constexpr int BLOCK_ROWS = 48;  // the world's rows in whole blocks of the widest
  static constexpr int WORDS = PAD + BLOCK_ROWS + PAD;
  std::array<std::uint64_t, WORDS> lo{}, hi{};
};
constexpr std::uint64_t LIMIT_HI_COLUMNS = (std::uint64_t{1} << (WORLD_COLS - 64)) - 1;

// Each cell with its neighbours to the left and the right, as two bits: s0 the ones, s1 the
// twos, of the low and of the high word.
template <class V>
struct limit_sums {
  V s0l, s1l, s0h, s1h;
};

template <class V>
[[gnu::always_inline]] inline void limit_sum_rows(const limit_grid& g, int i, limit_sums<V>& s) {
  V lo, hi;
  std::memcpy(&lo, g.lo.data() + i, sizeof lo);
  std::memcpy(&hi, g.hi.data() + i, sizeof hi);
  const V wl = lo << 1, wh = (hi << 1) | (lo >> 63);
  const V el = (lo >> 1) | (hi << 63), eh = hi >> 1;
  s.s0l = lo ^ wl ^ el;
  s.s1l = (lo & (wl | el)) | (wl & el);
  s.s0h = hi ^ wh ^ eh;
  s.s1h = (hi & (wh | eh)) | (wh & eh);
}

// The lanes of two blocks moved by one: the rows one above a block, or one below it.
// (Results through references, not returned: a vector returned by value would change the
// ABI outside the vector kernels.)
template <class V, int LANES>
[[gnu::always_inline]] inline void limit_up(const V& before, const V& block, V& out) {
  if constexpr (LANES == 1)
    out = before;
  else if constexpr (LANES == 2)
    out = __builtin_shufflevector(before, block, 1, 2);
  else if constexpr (LANES == 4)
    out = __builtin_shufflevector(before, block, 3, 4, 5, 6);
  else
    out = __builtin_shufflevector(before, block, 7, 8, 9, 10, 11, 12, 13, 14);
}
template <class V, int LANES>
[[gnu::always_inline]] inline void limit_down(const V& block, const V& after, V& out) {
  if constexpr (LANES == 1)
    out = after;
  else if constexpr (LANES == 2)
    out = __builtin_shufflevector(block, after, 1, 2);
  else if constexpr (LANES == 4)
    out = __builtin_shufflevector(block, after, 1, 2, 3, 4);
  else
    out = __builtin_shufflevector(block, after, 1, 2, 3, 4, 5, 6, 7, 8);
}

// Alive next when the 3 x 3 count is 3, or 4 and alive now; a, b and c the sums of the row
// above, of the row and of the row below.
template <class V, int LANES>
[[gnu::always_inline]] inline void limit_cells(V& out, const V& x, const V& before_0,
                                               const V& before_1, const V& b0, const V& b1,
                                               const V& after_0, const V& after_1) {
  V a0, a1, c0, c1;
  limit_up<V, LANES>(before_0, b0, a0);
  limit_up<V, LANES>(before_1, b1, a1);
  limit_down<V, LANES>(b0, after_0, c0);
  limit_down<V, LANES>(b1, after_1, c1);
  const V t0 = a0 ^ b0 ^ c0, k0 = (a0 & (b0 | c0)) | (b0 & c0);
  const V p = a1 ^ b1 ^ c1, q = (a1 & (b1 | c1)) | (b1 & c1);
  const V t1 = p ^ k0, t2 = q ^ (p & k0);
  out = (t0 & t1 & ~t2) | (~t0 & ~t1 & t2 & x);
}

template <class V, int LANES>
[[gnu::always_inline]] inline void limit_generation(const limit_grid& g, limit_grid& n) {
  constexpr int FROM = limit_grid::PAD, TO = limit_grid::PAD + limit_grid::BLOCK_ROWS;
  limit_sums<V> before, block, after;
  limit_sum_rows(g, FROM - LANES, before);
  limit_sum_rows(g, FROM, block);
  for (int i = FROM; i < TO; i += LANES) {
    limit_sum_rows(g, i + LANES, after);
    V x, lo, hi;
    std::memcpy(&x, g.lo.data() + i, sizeof x);
    limit_cells<V, LANES>(lo, x, before.s0l, before.s1l, block.s0l, block.s1l, after.s0l,
                          after.s1l);
    std::memcpy(&x, g.hi.data() + i, sizeof x);
    limit_cells<V, LANES>(hi, x, before.s0h, before.s1h, block.s0h, block.s1h, after.s0h,
                          after.s1h);
    hi &= LIMIT_HI_COLUMNS;
    std::memcpy(n.lo.data() + i, &lo, sizeof lo);
    std::memcpy(n.hi.data() + i, &hi, sizeof hi);
    before = block;
    block = after;
  }
  // The rows past the world's last, computed with its blocks, are outside it.
  for (int i = FROM + WORLD_ROWS; i < TO; ++i)
    n.lo[i] = n.hi[i] = 0;
}

void limit_portable(const limit_grid& g, limit_grid& n) {
  limit_generation<std::uint64_t, 1>(g, n);
}

struct limit_kernel {
  const char* name;
  bool (*supported)();
  void (*generation)(const limit_grid&, limit_grid&);
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
typedef std::uint64_t limit_word2 __attribute__((vector_size(16)));
typedef std::uint64_t limit_word4 __attribute__((vector_size(32)));
typedef std::uint64_t limit_word8 __attribute__((vector_size(64)));

[[gnu::target("sse4.2,popcnt")]] void limit_sse42(const limit_grid& g, limit_grid& n) {
  limit_generation<limit_word2, 2>(g, n);
}
[[gnu::target("avx2")]] void limit_avx2(const limit_grid& g, limit_grid& n) {
  limit_generation<limit_word4, 4>(g, n);
}
[[gnu::target("avx512f")]] void limit_avx512(const limit_grid& g, limit_grid& n) {
  limit_generation<limit_word8, 8>(g, n);
}
bool has_sse42() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt");
}
bool has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
bool has_avx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
}
#endif

bool always() {
  return true;
}

// Portable first, each after it wider.
constexpr limit_kernel LIMIT_KERNELS[] = {
    {"portable", always, limit_portable},
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    {"sse42", has_sse42, limit_sse42},
    {"avx2", has_avx2, limit_avx2},
    {"avx512", has_avx512, limit_avx512},
#endif
};

const limit_kernel& best_limit_kernel() {
  for (auto k = std::rbegin(LIMIT_KERNELS); k != std::rend(LIMIT_KERNELS); ++k)
    if (k->supported()) return *k;
  return LIMIT_KERNELS[0];
}

class limit_world {
 public:
  explicit limit_world(const limit_kernel& kernel = best_limit_kernel()) : kernel_(kernel) {}
  void plant(const pattern& p) {
    *now_ = limit_grid{};
    for (auto [r, c] : p)
      (c < 64 ? now_->lo : now_->hi)[limit_grid::PAD + r] ^= std::uint64_t{1} << (c % 64);
  }
  void step() {
    kernel_.generation(*now_, *next_);
    std::swap(now_, next_);
  }
  bool alive(int r, int c) const {
    return (((c < 64 ? now_->lo : now_->hi)[limit_grid::PAD + r] >> (c % 64)) & 1) != 0;
  }
  const char* name() const { return kernel_.name; }

 private:
  const limit_kernel& kernel_;
  std::unique_ptr<limit_grid> grids_ = std::make_unique<limit_grid>(),
                              spare_ = std::make_unique<limit_grid>();
  limit_grid* now_ = grids_.get();
  limit_grid* next_ = spare_.get();
};

// ---- The workloads ----

// A soup of 2 cells in 5 thins to about 1 in 9 within 40 generations and settles into sparse
// debris within a few hundred; re-seeding this often keeps the colony dense, about 1 cell in
// 5 alive on average.
constexpr int SOUP_PERIOD = 40;
constexpr int SOUP_COUNT = 16;

// Fixed seeds, so every run times the same soups.
std::vector<pattern> make_soups(unsigned seed = 20240601, int count = SOUP_COUNT) {
  std::mt19937 rng(seed);
  std::vector<pattern> soups(count);
  for (pattern& p : soups)
    for (int r = 0; r < WORLD_ROWS; ++r)
      for (int c = 0; c < WORLD_COLS; ++c)
        if (rng() % 5 < 2) p.emplace_back(r, c);
  return soups;
}

// What soups leave: four of them after 2,000 generations, settled into still lifes and
// blinkers (103 to 137 cells, 28 to 44 of them changing a generation), worked out by the
// full-grid engine so that every tree times the same cells. Each is run on for DEBRIS_PERIOD
// generations, then the next planted.
constexpr int DEBRIS_AGE = 2000;
constexpr int DEBRIS_PERIOD = 1000;
std::vector<pattern> make_debris() {
  std::vector<pattern> out;
  auto world = std::make_unique<full_grid_world>();
  for (const pattern& soup : make_soups(20240602, 4)) {
    world->plant(soup);
    for (int g = 0; g < DEBRIS_AGE; ++g)
      world->step();
    out.push_back(world->cells());
  }
  return out;
}

// A glider heading down and right from near the top-left of the drawn area; it moves one
// cell diagonally every 4 generations, so after GLIDER_PERIOD it is still 2 rows clear of
// the bottom edge.
constexpr int GLIDER_PERIOD = 4 * 36;
std::vector<pattern> make_glider() {
  return {{{4, 5}, {5, 6}, {6, 4}, {6, 5}, {6, 6}}};
}

// A pattern from the records of a library file saved on the 43-line screen (the digits after
// its title): screen row and column, two digits each, screen cell (r, c) grid cell
// (r + 2, c + 1).
pattern from_records(std::string_view digits) {
  pattern p;
  for (std::size_t i = 0; i + 4 <= digits.size(); i += 4) {
    const int r = (digits[i] - '0') * 10 + (digits[i + 1] - '0');
    const int c = (digits[i + 2] - '0') * 10 + (digits[i + 3] - '0');
    p.emplace_back(r + 2, c + 1);
  }
  return p;
}

// The library's patterns, copied here so that every tree times the same cells. In the
// bounded world the Gosper gun's gliders die on the border and the gun with its eater runs
// for ever, both settling into a cycle of 300 generations, so neither is planted again; the
// R-pentomino settles into 74 cells of ash by generation 700, and is planted again every
// 1,000.
constexpr std::string_view GOSPER_RECORDS =  // patterns/library/43/GOSPER.ZOL
    "17461844184619341935194219431956195720332037204220432056205721222123213221382142214322"
    "2222232232223622382239224422462332233823462433243725342535";
constexpr std::string_view GUNEATER_RECORDS =  // patterns/library/43/GUNEATER.ZOL
    "12461344134614341435144214431456145715331537154215431556155716221623163216381642164317"
    "221723173217361738173917441746183218381846193319372034203528522853295229543054315431"
    "55";
constexpr std::string_view RPENTO_RECORDS = "20392040213821392239";  // .../RPENTO.ZOL
constexpr int RPENTO_PERIOD = 1000;

// The library's spaceships, which fly left two cells every four generations.
constexpr std::string_view LWSS_RECORDS = "203820412137223722412337233823392340";
constexpr std::string_view MWSS_RECORDS = "19402038204221372237224223372338233923402341";
constexpr std::string_view HWSS_RECORDS = "1939194020372042213622362242233623372338233923402341";

// A flotilla: five spaceships stacked down the world (light, middle, heavy, light, middle),
// each clear of the next by two rows in every phase, their left ends in one column, so that
// the box is tall and narrow and moves. Each leg is planted with the left ends at one of
// FLOTILLA_STARTS and flies FLOTILLA_PERIOD generations, 30 columns; the three legs take
// the ships across the world, over the words' boundary at columns 63 and 64.
constexpr int FLOTILLA_PERIOD = 60;
constexpr int FLOTILLA_STARTS[] = {73, 53, 31};
pattern flotilla(int left) {
  struct ship {
    std::string_view records;
    int top;  // its first row
  };
  const ship ships[] = {{LWSS_RECORDS, 3},
                        {MWSS_RECORDS, 10},
                        {HWSS_RECORDS, 19},
                        {LWSS_RECORDS, 28},
                        {MWSS_RECORDS, 35}};
  pattern out;
  for (const ship& s : ships) {
    const pattern p = from_records(s.records);
    int r0 = WORLD_ROWS, c0 = WORLD_COLS;
    for (auto [r, c] : p) {
      r0 = std::min(r0, r);
      c0 = std::min(c0, c);
    }
    for (auto [r, c] : p)
      out.emplace_back(r - r0 + s.top, c - c0 + left);
  }
  return out;
}
std::vector<pattern> make_flotilla() {
  std::vector<pattern> legs;
  for (int left : FLOTILLA_STARTS)
    legs.push_back(flotilla(left));
  return legs;
}

struct workload {
  std::string name;
  std::vector<pattern> patterns;
  int period;  // generations before the next pattern is planted; 0 for never
};

std::vector<workload> make_workloads() {
  return {
      {"dense", make_soups(), SOUP_PERIOD},
      {"debris", make_debris(), DEBRIS_PERIOD},
      {"glider", make_glider(), GLIDER_PERIOD},
      {"gosper", {from_records(GOSPER_RECORDS)}, 0},
      {"guneater", {from_records(GUNEATER_RECORDS)}, 0},
      {"flotilla", make_flotilla(), FLOTILLA_PERIOD},
      {"rpento", {from_records(RPENTO_RECORDS)}, RPENTO_PERIOD},
      {"empty", {pattern{}}, 0},
  };
}

// ---- Checks made before anything is timed ----

// A comparison is only fair between engines that compute the same thing: World runs each
// soup for generations, touching the edges and the corners, and must agree with the
// full-grid engine on every cell.
template <class World>
bool agrees_with_full_grid(World& world, int soups, int generations) {
  auto reference = std::make_unique<full_grid_world>();
  for (const pattern& soup : make_soups(20240603, soups)) {
    world.plant(soup);
    reference->plant(soup);
    for (int g = 0; g < generations; ++g) {
      world.step();
      reference->step();
      for (int r = 0; r < WORLD_ROWS; ++r)
        for (int c = 0; c < WORLD_COLS; ++c)
          if (world.alive(r, c) != reference->alive(r, c)) return false;
    }
  }
  return true;
}

// Each leg of the flotilla must fly clear: after its period, the same cells 30 columns on.
bool flotilla_flies_clear() {
  auto world = std::make_unique<full_grid_world>();
  for (const pattern& leg : make_flotilla()) {
    world->plant(leg);
    for (int g = 0; g < FLOTILLA_PERIOD; ++g)
      world->step();
    pattern moved = leg;
    for (auto& cell : moved)
      cell.second -= FLOTILLA_PERIOD / 2;
    std::sort(moved.begin(), moved.end());
    if (world->cells() != moved) return false;
  }
  return true;
}

// ---- Timing ----

using bench_clock = std::chrono::steady_clock;

// One iteration is one generation. The time is taken by hand around each period's
// generations, so that planting the next pattern (every period generations, or once) is
// left out without pausing the timers, which costs more than a generation of the limit
// kernel. "live" is the mean live count per generation, where the engine keeps one.
template <class World>
void run_generations(benchmark::State& state, World& world, const workload& w) {
  std::size_t next = 0;
  int age = 0;
  bool planted = false;
  std::int64_t live_sum = 0;
  bench_clock::time_point start;
  for (auto _ : state) {
    if (!planted || age == w.period) {
      if (planted)
        state.SetIterationTime(std::chrono::duration<double>(bench_clock::now() - start).count());
      world.plant(w.patterns[next]);
      next = (next + 1) % w.patterns.size();
      age = 0;
      planted = true;
      start = bench_clock::now();
    }
    world.step();
    ++age;
    if constexpr (requires { world.live(); }) live_sum += world.live();
  }
  state.SetIterationTime(std::chrono::duration<double>(bench_clock::now() - start).count());
  if constexpr (requires { world.live(); })
    state.counters["live"] =
        benchmark::Counter(static_cast<double>(live_sum), benchmark::Counter::kAvgIterations);
}

// The console's report, and then every case's time as a multiple of limit/dense's.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With repetitions, the median; without, the one run.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      // The case's own name, without the "/manual_time" the library adds.
      std::string name = run.run_name.str();
      if (const auto cut = name.find("/manual_time"); cut != std::string::npos) name.erase(cut);
      auto same = std::find_if(times_.begin(), times_.end(),
                               [&](const auto& t) { return t.first == name; });
      if (same == times_.end())
        times_.emplace_back(name, run.GetAdjustedRealTime());
      else if (median)
        same->second = run.GetAdjustedRealTime();
    }
  }
  void summary() const {
    auto limit = std::find_if(times_.begin(), times_.end(),
                              [](const auto& t) { return t.first == "limit/dense"; });
    if (times_.empty()) return;
    std::printf("\n%-26s %10s %8s\n", "case", "ns/gen", "x limit");
    for (const auto& [name, ns] : times_) {
      if (limit != times_.end() && limit->second > 0)
        std::printf("%-26s %10.1f %7.1fx\n", name.c_str(), ns, ns / limit->second);
      else
        std::printf("%-26s %10.1f %8s\n", name.c_str(), ns, "-");
    }
  }

 private:
  std::vector<std::pair<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  std::vector<kernel_choice> kernels = supported_kernels<colony>();
  // ZOLT_KERNEL times the colony's one kernel of that name, as it chooses zolt's.
  if (const char* name = std::getenv("ZOLT_KERNEL"); name && *name) {
    std::erase_if(kernels, [name](const kernel_choice& k) { return k.name != name; });
    if (kernels.empty()) {
      std::fprintf(stderr,
                   "zolt_engine_bench: ZOLT_KERNEL=%s: no such kernel that this "
                   "processor runs\n",
                   name);
      return 1;
    }
  }
  for (const kernel_choice& k : kernels) {
    colony_world world(k);
    if (!agrees_with_full_grid(world, 2, 300)) {
      std::fprintf(stderr,
                   "zolt_engine_bench: the colony's %s kernel and the full-grid engine "
                   "disagree\n",
                   k.name.c_str());
      return 1;
    }
  }
  for (const limit_kernel& k : LIMIT_KERNELS) {
    if (!k.supported()) continue;
    limit_world world(k);
    if (!agrees_with_full_grid(world, 4, 60)) {
      std::fprintf(stderr,
                   "zolt_engine_bench: the %s limit kernel and the full-grid engine "
                   "disagree\n",
                   k.name);
      return 1;
    }
  }
  if (!flotilla_flies_clear()) {
    std::fprintf(stderr, "zolt_engine_bench: the flotilla's ships meet\n");
    return 1;
  }

  // The workloads live until the benchmarks have run; each case holds a reference.
  const std::vector<workload> workloads = make_workloads();
  const workload& dense = workloads.front();
  benchmark::RegisterBenchmark("limit/dense", [&dense](benchmark::State& state) {
    limit_world world;
    run_generations(state, world, dense);
    state.SetLabel(world.name());
  })->UseManualTime();
  for (const workload& w : workloads)
    for (const kernel_choice& k : kernels)
      benchmark::RegisterBenchmark(("colony/" + w.name + "/" + k.name).c_str(),
                                   [&w, &k](benchmark::State& state) {
                                     auto world = std::make_unique<colony_world>(k);
                                     run_generations(state, *world, w);
                                   })
          ->UseManualTime();
  for (const workload* w : {&workloads[0], &workloads[2]})
    benchmark::RegisterBenchmark(("full_grid/" + w->name).c_str(), [w](benchmark::State& state) {
      auto world = std::make_unique<full_grid_world>();
      run_generations(state, *world, *w);
    })->UseManualTime();

  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.summary();
  benchmark::Shutdown();
  return 0;
}
