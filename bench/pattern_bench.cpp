// Saving and loading a full 43-line grid (all 3,645 cells of the evolving world alive): the
// pattern file's bytes in memory, and a real file in a temporary directory, whose save
// includes the fsync of the file and of the directory that make it durable.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "colony/colony.h"
#include "console/console.h"
#include "control/cycle_setup.h"
#include "patterns/pattern_file.h"
#include "pc/attribute.h"
#include "tests/doubles/memory_file_system.h"
#include "tests/doubles/scripted_device.h"

namespace {

namespace fsys = std::filesystem;

// A console and colony on the tall display, every cell of rows 0 to 44, columns 0 to 80
// alive when full is set.
struct world {
  zolt::scripted_device dev;
  zolt::console con{dev};
  zolt::colony col{screen_writer(con)};
  explicit world(bool full) {
    zolt::prepare_cycle(con, col, 1);
    con.clear_screen(zolt::pc::SCREEN_FILL);
    if (!full) return;
    for (int r = 0; r <= 44; ++r)
      for (int c = 0; c <= 80; ++c)
        col.toggle_cell(static_cast<std::int16_t>(r), static_cast<std::int16_t>(c));
  }
};

struct temp_dir {
  fsys::path path;
  fsys::path previous = fsys::current_path();
  temp_dir() {
    std::string templ = (fsys::temp_directory_path() / "zolt-pattern-XXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path = templ;
    fsys::current_path(path);
  }
  ~temp_dir() {
    fsys::current_path(previous);
    std::error_code ignored;
    fsys::remove_all(path, ignored);
  }
};

constexpr const char* TITLE = "A full grid";

void save_in_memory(benchmark::State& state) {
  world w(true);
  zolt::memory_file_system files;
  for (auto _ : state)
    if (!zolt::write_pattern(files.replace("FULL.ZOL"), w.col, 1, TITLE))
      state.SkipWithError("the save failed");
  state.counters["bytes"] = static_cast<double>(files.files["FULL.ZOL"].size());
}
BENCHMARK(save_in_memory)->Unit(benchmark::kMicrosecond);

void save_to_disk(benchmark::State& state) {
  world w(true);
  temp_dir dir;
  zolt::posix_file_system files;
  for (auto _ : state)
    if (!zolt::write_pattern(files.replace("FULL.ZOL"), w.col, 1, TITLE))
      state.SkipWithError("the save failed");
}
BENCHMARK(save_to_disk)->Unit(benchmark::kMicrosecond);

std::string full_file() {
  world w(true);
  zolt::memory_file_system files;
  zolt::write_pattern(files.replace("FULL.ZOL"), w.col, 1, TITLE);
  return files.files["FULL.ZOL"];
}

void load_from_memory(benchmark::State& state) {
  const std::string bytes = full_file();
  world w(false);
  std::string title;
  for (auto _ : state) {
    w.col.init_grid(w.col.row_limit());
    w.con.clear_screen(zolt::pc::SCREEN_FILL);  // as the main menu does before every load
    zolt::load_pattern(w.col, std::make_unique<std::istringstream>(bytes), w.con.mode.is_ega,
                       title);
  }
  if (w.col.live_count() != 3645) state.SkipWithError("the load lost cells");
}
BENCHMARK(load_from_memory)->Unit(benchmark::kMicrosecond);

void load_from_disk(benchmark::State& state) {
  const std::string bytes = full_file();
  temp_dir dir;
  zolt::posix_file_system files;
  {
    auto r = files.replace("FULL.ZOL");
    if (!r || !r->write(bytes) || !r->commit()) throw std::runtime_error("cannot write");
  }
  world w(false);
  std::string title;
  for (auto _ : state) {
    w.col.init_grid(w.col.row_limit());
    w.con.clear_screen(zolt::pc::SCREEN_FILL);
    zolt::load_pattern(w.col, files.open_for_reading("FULL.ZOL"), w.con.mode.is_ega, title);
  }
  if (w.col.live_count() != 3645) state.SkipWithError("the load lost cells");
}
BENCHMARK(load_from_disk)->Unit(benchmark::kMicrosecond);

}  // namespace
