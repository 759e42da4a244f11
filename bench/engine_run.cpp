// Runs a pattern headless for a number of generations, as a whole process to time beside
// another Life program on the same work: the colony on the tall display, every generation
// drawn into the screen model, as a run at pause 0 computes them. Prints the live count at
// the end, so that the two programs' results can be checked against each other.
//
//   [ZOLT_KERNEL=NAME] zolt_engine_run [--rle OUT] PATTERN GENERATIONS
//
// PATTERN is a pattern file, soup:SEED for a soup of 7 cells in 20 over the whole world, or
// soups:PERIOD for a colony kept dense: soups of 7 cells in 20 in turn (seeds 1, 2, 3 ... of
// a cheaper generator, so that planting stays a small part of the run), each planted on an
// empty grid and run PERIOD generations (the last one what is left of GENERATIONS);
// for these the live count printed is the sum of each soup's at its end. --rle writes the
// starting cells as an RLE file placed on an 81 x 45 bounded plane centred on the origin
// (Golly's B3/S23:P81,45), grid cell (r, c) at (c - 40, r - 22), and runs nothing; for
// soups:PERIOD it writes every soup of the run, soup K to OUT.K. ZOLT_KERNEL chooses the
// colony's kernel as it does for zolt (portable, say); unset, the processor's best.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "colony/colony.h"
#include "console/console.h"
#include "control/cycle_setup.h"
#include "patterns/file_system.h"
#include "patterns/pattern_file.h"
#include "tests/doubles/scripted_device.h"

namespace {

using zolt::colony;

constexpr int WORLD_ROWS = 45;
constexpr int WORLD_COLS = 81;

void plant_soup(colony& col, unsigned seed) {
  std::mt19937 rng(seed);
  for (int r = 0; r < WORLD_ROWS; ++r)
    for (int c = 0; c < WORLD_COLS; ++c)
      if (rng() % 20 < 7)
        col.toggle_cell(static_cast<std::int16_t>(r), static_cast<std::int16_t>(c));
}

// The soups of a run kept dense: splitmix64, a few instructions a cell where the Mersenne
// twister's seeding and draws cost as much as a soup's generations.
void plant_quick_soup(colony& col, std::uint64_t seed) {
  std::uint64_t state = seed;
  for (int r = 0; r < WORLD_ROWS; ++r)
    for (int c = 0; c < WORLD_COLS; ++c) {
      std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
      z ^= z >> 31;
      if (z % 20 < 7) col.toggle_cell(static_cast<std::int16_t>(r), static_cast<std::int16_t>(c));
    }
}

// One RLE row per grid row, runs of b and o, rows ended by $.
bool write_rle(const colony& col, const std::string& path) {
  std::ofstream out(path);
  out << "#CXRLE Pos=" << -(WORLD_COLS / 2) << "," << -(WORLD_ROWS / 2) << "\n";
  out << "x = " << WORLD_COLS << ", y = " << WORLD_ROWS << ", rule = B3/S23:P" << WORLD_COLS << ","
      << WORLD_ROWS << "\n";
  std::string body;
  for (int r = 0; r < WORLD_ROWS; ++r) {
    for (int c = 0; c < WORLD_COLS;) {
      const bool alive = col.at(r, c).state == zolt::CELL_ALIVE;
      int run = 1;
      while (c + run < WORLD_COLS && (col.at(r, c + run).state == zolt::CELL_ALIVE) == alive)
        ++run;
      if (run > 1) body += std::to_string(run);
      body += alive ? 'o' : 'b';
      c += run;
    }
    body += r + 1 < WORLD_ROWS ? '$' : '!';
  }
  for (std::size_t i = 0; i < body.size(); i += 70)
    out << body.substr(i, 70) << "\n";
  return static_cast<bool>(out);
}

// The generations, in a function of their own with nothing to destroy: compiled by
// Emscripten with exceptions, a call that may throw from a function that has something to
// destroy goes out to JavaScript and back (invoke_vi), which would be timed with every
// generation; the page's run loop makes no such call.
[[gnu::noinline]] void run_generations(colony& col, long count) {
  for (long g = 0; g < count; ++g)
    col.step();
}

int usage() {
  std::fprintf(stderr, "usage: zolt_engine_run [--rle OUT] PATTERN GENERATIONS\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string rle;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string opt = argv[i];
    if (opt == "--rle" && i + 1 < argc) {
      rle = argv[++i];
    } else {
      return usage();
    }
  }
  if (argc - i != 2) return usage();
  const std::string pattern = argv[i];
  char* end = nullptr;
  const long generations = std::strtol(argv[i + 1], &end, 10);
  if (*end != '\0' || generations < 0) return usage();

  const zolt::colony_kernel* kernel = &colony::best_kernel();
  if (const char* name = std::getenv("ZOLT_KERNEL"); name && *name) {
    std::string error;
    kernel = colony::choose_kernel(name, error);
    if (!kernel) {
      std::fprintf(stderr, "zolt_engine_run: ZOLT_KERNEL=%s: %s\n", name, error.c_str());
      return 1;
    }
  }

  zolt::scripted_device dev;
  zolt::console con(dev);
  colony col(screen_writer(con), zolt::SHORT_ROW_LIMIT, *kernel);
  zolt::prepare_cycle(con, col, 1);
  con.clear_screen(0x11);
  if (pattern.rfind("soups:", 0) == 0) {
    const long period = std::strtol(pattern.c_str() + 6, &end, 10);
    if (*end != '\0' || period <= 0) return usage();
    long live_sum = 0;
    for (long first = 0, seed = 1; first < generations; first += period, ++seed) {
      col.init_grid(col.row_limit());
      con.clear_screen(0x11);
      plant_quick_soup(col, static_cast<std::uint64_t>(seed));
      if (!rle.empty()) {
        const std::string out = rle + "." + std::to_string(seed);
        if (write_rle(col, out)) continue;
        std::fprintf(stderr, "zolt_engine_run: cannot write %s\n", out.c_str());
        return 1;
      }
      run_generations(col, std::min(first + period, generations) - first);
      live_sum += col.live_count();
    }
    if (rle.empty()) std::printf("%ld\n", live_sum);
    return 0;
  }
  if (pattern.rfind("soup:", 0) == 0) {
    plant_soup(col, static_cast<unsigned>(std::strtoul(pattern.c_str() + 5, nullptr, 10)));
  } else {
    zolt::posix_file_system files;
    auto in = files.open_for_reading(pattern);
    if (!in) {
      std::fprintf(stderr, "zolt_engine_run: cannot open %s\n", pattern.c_str());
      return 1;
    }
    std::string title;
    zolt::load_pattern(col, std::move(in), con.mode.is_ega, title);
  }
  if (!rle.empty()) {
    if (write_rle(col, rle)) return 0;
    std::fprintf(stderr, "zolt_engine_run: cannot write %s\n", rle.c_str());
    return 1;
  }
  run_generations(col, generations);
  std::printf("%d\n", col.live_count());
  return 0;
}
