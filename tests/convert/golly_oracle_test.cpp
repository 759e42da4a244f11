// zolt-convert against Golly, an independent Life program: every Life pattern file of Golly's
// collection and every pattern of the Life Lexicon it ships is converted by the built
// zolt-convert; each run ends, with the status and the reason its message gives; every
// converted pattern has the cells bgolly reads from the same source; and ZOLT's engine, run
// from the converted file, agrees with bgolly on Golly's bounded plane of ZOLT's size
// after 1, 10, 100 and 1000 generations.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "colony/colony.h"
#include "convert/life_pattern.h"
#include "convert/zol_bridge.h"
#include "tests/convert/played_pattern.h"
#include "tests/support/exec_arguments.h"
#include "tests/support/test_scale.h"

extern char** environ;

namespace zolt::convert {
namespace {

namespace fs = std::filesystem;

const fs::path GOLLY = "/usr/share/golly";
const char* const BGOLLY = "/usr/bin/bgolly";

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct run_result {
  int status = -1;  // the exit status; -1 when killed by a signal (a crash, or the timeout)
  std::string err;
};

// Runs a program, standard error kept in err_file, other output dropped; one that has not
// ended after a minute is killed. The wait is on a descriptor of the process, so the test
// spawns each program alone, where a timeout(1) in front of it would double the spawns.
run_result run(std::vector<std::string> args, const fs::path& err_file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  const std::vector<char*> argv = testing::exec_arguments(args);
  pid_t pid = 0;
  run_result r;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    // By its system call: glibc 2.36's <sys/pidfd.h> declares pidfd_open without C linkage.
    const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    pollfd ended{process, POLLIN, 0};
    int ready = 0;
    while (process >= 0 && (ready = poll(&ended, 1, 60000)) < 0 && errno == EINTR) {
    }
    // Without the descriptor (a kernel before 5.3) the wait has no limit.
    if (process >= 0 && ready == 0) kill(pid, SIGKILL);
    if (process >= 0) close(process);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // 127 is the child's answer when the program could not be started.
    if (WIFEXITED(status) && WEXITSTATUS(status) < 124) r.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.err = slurp(err_file);
  return r;
}

// The cells of a macrocell file as bgolly writes it, in Golly's coordinates: x to the right,
// y down. The root node of level k covers x from -2^(k-1) and y from -2^(k-1) + 1.
cell_set read_macrocell(const std::string& text) {
  struct node {
    int level = 3;
    int child[4] = {0, 0, 0, 0};             // nw, ne, sw, se; 0 is the empty node
    std::vector<std::pair<int, int>> cells;  // a leaf's (y, x), 8 x 8
  };
  std::vector<node> nodes(1);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line[0] == '[') continue;
    node n;
    if (line[0] == '.' || line[0] == '*' || line[0] == '$') {
      int y = 0, x = 0;
      for (const char c : line) {
        if (c == '$') {
          ++y;
          x = 0;
        } else {
          if (c == '*') n.cells.push_back({y, x});
          ++x;
        }
      }
    } else {
      std::istringstream fields(line);
      fields >> n.level >> n.child[0] >> n.child[1] >> n.child[2] >> n.child[3];
    }
    nodes.push_back(n);
  }
  cell_set out;
  if (nodes.size() == 1) return out;
  const auto walk = [&](auto&& self, int index, int top, int left) -> void {
    if (index == 0) return;
    const node& n = nodes[static_cast<std::size_t>(index)];
    if (n.level == 3) {
      for (const auto& [y, x] : n.cells)
        out.insert({top + y, left + x});
      return;
    }
    const int half = 1 << (n.level - 1);
    for (int q = 0; q < 4; ++q)
      self(self, n.child[q], top + (q / 2) * half, left + (q % 2) * half);
  };
  const int root = static_cast<int>(nodes.size()) - 1;
  const int half = 1 << (nodes.back().level - 1);
  walk(walk, root, -half + 1, -half);
  return out;
}

cell_set normalised(const cell_set& cells) {
  if (cells.empty()) return cells;
  int top = cells.begin()->first, left = cells.begin()->second;
  for (const auto& [r, c] : cells)
    left = std::min(left, c);
  cell_set out;
  for (const auto& [r, c] : cells)
    out.insert({r - top, c - left});
  return out;
}

// The grid row and column of ZOLT's world that Golly's bounded plane of the same size puts at
// (0, 0): Golly centres a bounded plane of w x h on x from -(w / 2), y from -(h / 2).
struct world_frame {
  int row_limit;
  int origin_row() const { return row_limit / 2; }
  int origin_column() const { return LAST_GRID_COLUMN / 2; }
  std::string rule() const {
    return "B3/S23:P" + std::to_string(LAST_GRID_COLUMN + 1) + "," + std::to_string(row_limit + 1);
  }
};

// A world of ZOLT's grid cells as an RLE that puts them at the same place of Golly's plane.
std::string world_rle(const cell_set& grid, const world_frame& w) {
  int top = 1 << 20, left = 1 << 20, bottom = 0, right = 0;
  for (const auto& [r, c] : grid) {
    top = std::min(top, r);
    bottom = std::max(bottom, r);
    left = std::min(left, c);
    right = std::max(right, c);
  }
  std::string out = "#CXRLE Pos=" + std::to_string(left - w.origin_column()) + "," +
                    std::to_string(top - w.origin_row()) +
                    "\nx = " + std::to_string(right - left + 1) +
                    ", y = " + std::to_string(bottom - top + 1) + ", rule = " + w.rule() + "\n";
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c)
      out += grid.contains({r, c}) ? 'o' : 'b';
    out += r == bottom ? "!\n" : "$\n";
  }
  return out;
}

enum class outcome { converted, too_big, other_rule, other_topology, other };
const char* const OUTCOME_NAMES[] = {"converted", "too big", "other rule", "other topology",
                                     "other"};

outcome outcome_of(const run_result& r) {
  if (r.status == 0) return outcome::converted;
  if (r.err.find("has room for") != std::string::npos) return outcome::too_big;
  if (r.err.find("is not Conway's Life") != std::string::npos) return outcome::other_rule;
  if (r.err.find("ZOLT's world is") != std::string::npos) return outcome::other_topology;
  return outcome::other;
}

// The formats zolt-convert reads, by ending; anything else it refuses, naming those.
bool is_read(const fs::path& file) {
  std::string name = file.filename().string();
  if (name.ends_with(".gz")) name.resize(name.size() - 3);
  for (const char* ending : {".rle", ".cells", ".lif", ".life"})
    if (name.ends_with(ending)) return true;
  return false;
}

// The Lexicon's patterns, each the text between "<pre><a href="lexpatt:">" and "</a>",
// written to dir under the ending its contents call for: plaintext mostly, a few RLE and
// macrocell.
std::vector<fs::path> lexicon_patterns(const fs::path& dir) {
  std::vector<fs::path> files;
  std::vector<fs::path> pages;
  for (const auto& entry : fs::directory_iterator(GOLLY / "Help" / "Lexicon"))
    if (entry.path().extension() == ".htm") pages.push_back(entry.path());
  std::sort(pages.begin(), pages.end());
  const std::string open = "<pre><a href=\"lexpatt:\">", close = "</a></pre>";
  for (const fs::path& page : pages) {
    const std::string html = slurp(page);
    for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at)) {
      at += open.size();
      const std::size_t end = html.find(close, at);
      if (end == std::string::npos) break;
      const std::string text = html.substr(at, end - at);
      const std::string first = text.substr(text.find_first_not_of('\n'));
      const char* ending = first.starts_with("[M2]")  ? ".mc"
                           : first.starts_with("x =") ? ".rle"
                                                      : ".cells";
      const fs::path file =
          dir / (page.stem().string() + "-" + std::to_string(files.size()) + ending);
      std::ofstream(file, std::ios::binary) << text;
      files.push_back(file);
    }
  }
  return files;
}

struct check {
  fs::path source;
  bool lexicon;
};

// Small files of the forms Golly reads that a careless reader misreads: each is converted
// with bgolly's cells, or refused as too large with the size of bgolly's cells, and an empty
// one is said to be empty.
TEST(golly_oracle, reads_small_files_of_awkward_forms_as_golly_does) {
  ASSERT_TRUE(fs::exists(BGOLLY)) << "tools/test installs Debian's golly package";
  std::string dir_name = (fs::temp_directory_path() / "zolt-golly-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir_name.data()), nullptr);
  const fs::path dir = dir_name;
  const fs::path err = dir / "err", zol = dir / "OUT.ZOL", mc = dir / "out.mc";

  // An RLE glider compressed by gzip -9n.
  const std::string glider_gz(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x53\xf6\x53\x70\xcf\xc9\x4c\x49\x2d\xe2\xaa\x50"
      "\xb0\x55\x30\xd6\x51\xa8\x84\x50\x45\xa5\x39\xa9\x40\x96\x93\xb1\x7e\xb0\x91\x31\x57\x52"
      "\x7e\x92\x8a\x51\x52\xbe\x8a\x71\xbe\x22\x17\x00\x5f\x35\xe3\x74\x32\x00\x00\x00",
      64);
  enum class expect { cells, too_large, empty };
  struct row {
    const char* name;
    const char* file;
    std::string contents;
    expect outcome;
  };
  const row rows[] = {
      {"rle, CR line ends", "cr.rle", "#N Glider\rx = 3, y = 3, rule = B3/S23\rbo$2bo$\r3o!\r",
       expect::cells},
      {"plaintext, CR line ends", "cr.cells", "!Name: Glider\r.O.\r..O\rOOO\r", expect::cells},
      {"plaintext, every line end, CR CR LF as two", "mixed.cells", "!Name: m\r\n.O.\n..O\r\r\nOOO",
       expect::cells},
      {"life 1.05, CR line ends", "cr5.lif", "#Life 1.05\r#D Blinker\r#P -1 0\r***\r.*\r",
       expect::cells},
      {"life 1.06, CR line ends", "cr6.lif", "#Life 1.06\r0 -1\r1 0\r-1 1\r0 1\r1 1\r",
       expect::cells},
      {"rle, two cells two million rows down", "down.rle", "x = 1, y = 2\n999999$999999$o$o!",
       expect::cells},
      {"rle, two cells two million rows apart", "apart.rle", "x = 1, y = 2\no999999$999999$o!",
       expect::too_large},
      {"rle, a header of more than a million columns", "wide.rle",
       "x = 1214233, y = 2, rule = B3/S23\n1214230bo$1214229b2o!", expect::cells},
      {"rle, cells more than a million columns apart", "apart2.rle",
       "x = 1214233, y = 2, rule = B3/S23\n1214232bo$o!", expect::too_large},
      {"life 1.06, coordinates past a million", "far.lif",
       "#Life 1.06\n2000000 -3000000\n2000001 -2999999\n", expect::cells},
      {"rle, the rule B3-S23", "hyphen.rle", "x = 3, y = 3, rule = B3-S23\nbo$2bo$3o!",
       expect::cells},
      {"rle, blanks after run counts", "blank.rle", "x = 3, y = 3\n3 o$2\tbo$\n3o!", expect::cells},
      {"rle, a run count before a line end", "count.rle", "x = 3, y = 3\nbo$2\nbo$3\no!",
       expect::cells},
      {"life 1.05, a bare #P after a block", "bare.lif",
       "#Life 1.05\n#P 2 -1\n**\n*.\n#P\n***\n#P 0 0\n*\n", expect::cells},
      {"life 1.05, blank lines inside a block", "gaps.lif",
       "#Life 1.05\n#P 0 0\n**\n\n \t\n*.*\n\n#P 0 3\n.*\n", expect::cells},
      {"life 1.06, lines that begin with a blank or '+'", "indent.lif",
       "#Life 1.06\n0 0\n 3 0\n+3 0\n\t-2 0\n1 1\n", expect::cells},
      {"gzip padded with zero bytes", "padded.rle.gz", glider_gz + std::string(1000, '\0'),
       expect::cells},
      {"an empty plaintext file", "empty.cells", "", expect::empty},
      {"an empty rle", "empty.rle", "x = 0, y = 0\n!\n", expect::empty},
      {"a life 1.06 without cells", "empty.lif", "#Life 1.06\n", expect::empty},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const fs::path file = dir / r.file;
    std::ofstream(file, std::ios::binary) << r.contents;
    const run_result g = run(
        {BGOLLY, "-q", "-q", "-a", "HashLife", "-m", "0", "-o", mc.string(), file.string()}, err);
    ASSERT_EQ(g.status, 0) << g.err;
    const cell_set golly = normalised(read_macrocell(slurp(mc)));
    const run_result z = run({ZOLT_CONVERT_BINARY, "--force", file.string(), zol.string()}, err);
    switch (r.outcome) {
      case expect::cells:
        EXPECT_EQ(z.status, 0) << z.err;
        EXPECT_FALSE(golly.empty());
        EXPECT_EQ(normalised(played_pattern(slurp(zol)).live()), golly) << z.err;
        break;
      case expect::empty:
        EXPECT_EQ(z.status, 0) << z.err;
        EXPECT_TRUE(golly.empty());
        EXPECT_TRUE(played_pattern(slurp(zol)).live().empty());
        EXPECT_NE(z.err.find("warning: "), std::string::npos);
        EXPECT_NE(z.err.find("no live cells"), std::string::npos) << z.err;
        break;
      case expect::too_large: {
        int height = 0, width = 0;
        for (const auto& [y, x] : golly) {
          height = std::max(height, y + 1);
          width = std::max(width, x + 1);
        }
        EXPECT_EQ(z.status, 1);
        EXPECT_EQ(z.err, "zolt-convert: " + file.string() + ": the pattern is " +
                             size_text(height, width) +
                             "; the 43-line screen has room for 42 rows by 80 columns\n");
        break;
      }
    }
  }
  fs::remove_all(dir);
}

TEST(golly_oracle, converts_the_collection_and_the_lexicon_as_golly_reads_and_runs_them) {
  ASSERT_TRUE(fs::exists(BGOLLY)) << "tools/test installs Debian's golly package";
  std::string dir_name = (fs::temp_directory_path() / "zolt-golly-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir_name.data()), nullptr);
  const fs::path dir = dir_name;

  std::vector<check> checks;
  for (const char* folder : {"Life", "Life-Like", "Generations"})
    for (const auto& entry : fs::recursive_directory_iterator(GOLLY / "Patterns" / folder))
      if (entry.is_regular_file()) checks.push_back({entry.path(), false});
  std::sort(checks.begin(), checks.end(),
            [](const check& a, const check& b) { return a.source < b.source; });
  const std::size_t collection = checks.size();
  for (const fs::path& file : lexicon_patterns(dir))
    checks.push_back({file, true});
  ASSERT_GT(collection, 150u);
  ASSERT_GT(checks.size() - collection, 600u);

  // The slow part, the runs, is sampled in slow builds: every step-th pattern is run.
  const std::size_t step =
      static_cast<std::size_t>(std::max(1.0, 1.0 / std::max(testing::test_scale(), 0.01)));
  std::mutex lock;
  std::map<std::pair<bool, outcome>, int> table;
  std::atomic<std::size_t> next{0};
  const auto work = [&](int worker) {
    const fs::path mine = dir / std::to_string(worker);
    fs::create_directory(mine);
    const fs::path err = mine / "err", zol = mine / "OUT.ZOL", rle = mine / "world.rle",
                   mc = mine / "out.mc";
    for (std::size_t i; (i = next++) < checks.size();) {
      const check& c = checks[i];
      const std::string name = c.source.lexically_relative(GOLLY).string();
      // The cells bgolly reads from the source, read once for both screens; none when it
      // fails.
      std::optional<std::optional<cell_set>> golly_reading;
      for (const int lines : {43, 25}) {
        const run_result r = run({ZOLT_CONVERT_BINARY, "--force", "--lines", std::to_string(lines),
                                  c.source.string(), zol.string()},
                                 err);
        const outcome o = outcome_of(r);
        std::string failure;
        if (r.status != 0 && r.status != 1)
          failure = "status " + std::to_string(r.status) + ": " + r.err;
        // A format it does not read is the file's fault, with the formats it does read.
        if (!is_read(c.source) &&
            (r.status != 1 || r.err.find("zolt-convert reads RLE (.rle)") == std::string::npos))
          failure = "not refused as a format it does not read: " + r.err;
        // Each file it reads is converted, refused for a reason of its own, or refused as
        // malformed with the file and line to blame.
        if (o == outcome::other && is_read(c.source) &&
            r.err.find(c.source.string() + ":") == std::string::npos)
          failure = r.err;
        if (failure.empty() && o == outcome::converted) {
          const std::string bytes = slurp(zol);
          const played_pattern start(bytes);
          const cell_set placed = start.live();
          // The cells, against what bgolly reads from the source itself.
          if (!golly_reading) {
            const run_result g = run({BGOLLY, "-q", "-q", "-a", "HashLife", "-m", "0", "-o",
                                      mc.string(), c.source.string()},
                                     err);
            golly_reading =
                g.status == 0 ? std::optional(normalised(read_macrocell(slurp(mc)))) : std::nullopt;
          }
          if (!*golly_reading || **golly_reading != normalised(placed))
            failure = "cells differ from bgolly's reading";
          if (failure.empty() && i % step == 0) {
            const world_frame w{start.col.row_limit()};
            std::ofstream(rle, std::ios::binary) << world_rle(placed, w);
            played_pattern p(bytes);
            int done = 0;
            for (const int generations : {1, 10, 100, 1000}) {
              p.run(generations - done);
              done = generations;
              run({BGOLLY, "-q", "-q", "-a", "HashLife", "-m", std::to_string(generations), "-o",
                   mc.string(), rle.string()},
                  err);
              cell_set golly;
              for (const auto& [y, x] : read_macrocell(slurp(mc)))
                golly.insert({y + w.origin_row(), x + w.origin_column()});
              if (golly != p.live()) {
                failure = "differs from bgolly after " + std::to_string(generations) +
                          " generations on " + w.rule();
                break;
              }
            }
          }
        }
        const std::lock_guard<std::mutex> hold(lock);
        if (!failure.empty()) ADD_FAILURE() << name << " (" << lines << " lines): " << failure;
        if (lines == 43) ++table[{c.lexicon, o}];
      }
    }
  };
  std::vector<std::thread> workers;
  const int count = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  for (int k = 0; k < count; ++k)
    workers.emplace_back(work, k);
  for (std::thread& t : workers)
    t.join();
  fs::remove_all(dir);

  // The outcomes on the 43-line screen, for the record.
  for (const bool lexicon : {false, true}) {
    std::cout << (lexicon ? "Lexicon:" : "Collection:");
    for (int o = 0; o < 5; ++o)
      std::cout << " " << OUTCOME_NAMES[o] << " " << table[{lexicon, static_cast<outcome>(o)}]
                << ";";
    std::cout << "\n";
  }
  EXPECT_GT((table[{false, outcome::converted}]), 10);
  EXPECT_GT((table[{true, outcome::converted}]), 500);
}

}  // namespace
}  // namespace zolt::convert
