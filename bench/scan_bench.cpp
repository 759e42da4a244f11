// The time to build the pattern list from a directory of 1,000, 10,000 and 100,000 pattern
// files (empty regular files named Pnnnnnn.ZOL, with one non-pattern file for every ten),
// in a temporary directory made once per size. One iteration is one build_pattern_list:
// the directory read, the name test, the type check and the sort.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "patterns/catalogue.h"
#include "patterns/file_system.h"

namespace {

namespace fsys = std::filesystem;

// Temporary directories by size, removed when the benchmark ends.
class directories {
 public:
  ~directories() {
    std::error_code ignored;
    for (const auto& [count, dir] : made_)
      fsys::remove_all(dir, ignored);
  }
  const fsys::path& with(int count) {
    auto it = made_.find(count);
    if (it != made_.end()) return it->second;
    std::string templ = (fsys::temp_directory_path() / "zolt-scan-XXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    const fsys::path dir = templ;
    for (int i = 0; i < count; ++i) {
      char name[32];
      // Written in a scrambled order, so the sort has work to do.
      std::snprintf(name, sizeof name, "P%07d.ZOL", (i * 7919) % count);
      touch(dir / name);
      if (i % 10 == 0) {
        std::snprintf(name, sizeof name, "notes%07d.txt", i);
        touch(dir / name);
      }
    }
    return made_.emplace(count, dir).first->second;
  }

 private:
  static void touch(const fsys::path& p) {
    const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + p.string());
    ::close(fd);
  }
  std::map<int, fsys::path> made_;
};

directories& dirs() {
  static directories d;
  return d;
}

void scan(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const fsys::path previous = fsys::current_path();
  fsys::current_path(dirs().with(count));
  zolt::posix_file_system files;
  zolt::pattern_catalogue cat;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zolt::build_pattern_list(cat, files));
  }
  fsys::current_path(previous);
  if (cat.pattern_list.size() != static_cast<std::size_t>(count))
    state.SkipWithError("the scan missed files");
  state.counters["names"] = static_cast<double>(cat.pattern_list.size());
}
BENCHMARK(scan)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
