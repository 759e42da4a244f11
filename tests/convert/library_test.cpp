// The pattern library in patterns/library/: every ZOLT file is what zolt-convert makes from
// its RLE source today, loads in the program's reader with the cells the pattern has, and
// behaves as the pattern is known to, run by the program's own engine where the bounded
// grid lets it show, and by a small unbounded reference where it does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "colony/colony.h"
#include "convert/command.h"
#include "convert/life_pattern.h"
#include "convert/zol_bridge.h"
#include "tests/convert/played_pattern.h"
#include "tests/doubles/memory_file_system.h"

namespace zolt::convert {
namespace {

namespace fs = std::filesystem;

// From the build's source directory, not __FILE__: a package build maps that to a relative
// path.
const fs::path LIBRARY = fs::path(ZOLT_SOURCE_DIR) / "patterns" / "library";

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> names_in(const fs::path& dir, const std::string& ending) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ending) names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

cell_set shifted(const cell_set& s, int dr, int dc) {
  cell_set out;
  for (auto [r, c] : s)
    out.insert({r + dr, c + dc});
  return out;
}

bool contains(const cell_set& big, const cell_set& small) {
  return std::includes(big.begin(), big.end(), small.begin(), small.end());
}

// Life on an unbounded plane, for the patterns whose known history outgrows the screen.
int unbounded_population(const life_pattern& p, int generations) {
  // A cell as one number: row and column, each moved clear of negative values.
  constexpr std::int64_t BIAS = std::int64_t{1} << 30;
  const auto key = [](std::int64_t r, std::int64_t c) { return (r + BIAS) << 32 | (c + BIAS); };
  std::vector<std::int64_t> live;
  for (const cell_position& c : p.cells)
    live.push_back(key(c.row, c.column));
  std::unordered_map<std::int64_t, int> tally;
  for (int g = 0; g < generations; ++g) {
    tally.clear();
    for (const std::int64_t k : live) {
      const std::int64_t r = (k >> 32) - BIAS, c = (k & 0xFFFFFFFF) - BIAS;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
          // A live cell counts itself ten times, which tells it apart from its neighbours.
          tally[key(r + dr, c + dc)] += dr == 0 && dc == 0 ? 10 : 1;
    }
    live.clear();
    for (const auto& [k, t] : tally)
      if (t == 3 || t == 12 || t == 13) live.push_back(k);
  }
  return static_cast<int>(live.size());
}

TEST(pattern_library, every_file_is_what_zolt_convert_makes_from_its_source) {
  const std::vector<std::string> sources = names_in(LIBRARY / "rle", ".rle");
  ASSERT_FALSE(sources.empty()) << LIBRARY;
  for (const std::string& name : sources) {
    SCOPED_TRACE(name);
    // The list screen shows eight characters of a name.
    EXPECT_LE(name.size(), 8u);
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }));
    const std::string source = slurp(LIBRARY / "rle" / (name + ".rle"));
    EXPECT_TRUE(source.starts_with("#N ")) << "a source names its pattern";
    EXPECT_NE(source.find("\n#C "), std::string::npos) << "a source says what its pattern does";

    for (const int lines : {43, 25}) {
      memory_file_system files;
      files.files["IN.rle"] = source;
      std::istringstream in;
      std::ostringstream out, err;
      command_io io{in, out, err, files, [](const std::string&) { return false; }};
      const int status = run_command({"--lines", std::to_string(lines), "IN.rle", "OUT.ZOL"}, io);
      const fs::path made = LIBRARY / std::to_string(lines) / (name + ".ZOL");
      if (status == STATUS_OK) {
        ASSERT_TRUE(fs::exists(made)) << made << ": run tools/make-library";
        EXPECT_EQ(slurp(made), files.files["OUT.ZOL"]) << made << ": run tools/make-library";
      } else {
        // Only a pattern too large for 25 lines may go without a file there.
        EXPECT_EQ(lines, 25) << err.str();
        EXPECT_NE(err.str().find("has room for"), std::string::npos) << err.str();
        EXPECT_FALSE(fs::exists(made)) << made << " has no source that fits";
      }
    }
  }
  for (const char* lines : {"43", "25"})
    for (const std::string& name : names_in(LIBRARY / lines, ".ZOL"))
      EXPECT_TRUE(std::binary_search(sources.begin(), sources.end(), name))
          << lines << "/" << name << ".ZOL has no source";
}

TEST(pattern_library, every_file_comes_back_the_same_through_rle) {
  for (const char* lines : {"43", "25"})
    for (const std::string& name : names_in(LIBRARY / lines, ".ZOL")) {
      SCOPED_TRACE(std::string(lines) + "/" + name);
      memory_file_system files;
      files.files["IN.ZOL"] = slurp(LIBRARY / lines / (name + ".ZOL"));
      const zol_pattern where = read_zol(files.files["IN.ZOL"]);
      std::istringstream in;
      std::ostringstream out, err;
      command_io io{in, out, err, files, [](const std::string&) { return false; }};
      ASSERT_EQ(run_command({"IN.ZOL", "P.rle"}, io), STATUS_OK) << err.str();
      ASSERT_EQ(run_command({"--lines", lines, "--at",
                             std::to_string(where.top_left.row) + "," +
                                 std::to_string(where.top_left.column),
                             "P.rle", "OUT.ZOL"},
                            io),
                STATUS_OK)
          << err.str();
      EXPECT_EQ(files.files["OUT.ZOL"], files.files["IN.ZOL"]);
    }
}

TEST(pattern_library, each_pattern_loads_and_behaves_as_it_is_known_to) {
  enum class kind {
    oscillator,  // back as it was after `period`, never before; a still life has period 1
    spaceship,   // after `period` as it was, moved by (dr, dc); never before
    gun,         // every `period` it stays and adds a glider
    settles,     // from generation `after` on, the same every `period`, its cells all kept
    dies,        // no cell left after generation `after`, some before
    unbounded,   // `left` cells after generation `after` on an unbounded plane
  };
  struct behaviour {
    int population;
    kind what;
    int period = 0, dr = 0, dc = 0, after = 0, left = 0;
    // On 25 lines it meets the edge of the grid before it shows: it is checked on 43 only.
    bool tall_only = false;
  };
  const std::map<std::string, behaviour> known = {
      {"ACORN", {7, kind::unbounded, 0, 0, 0, 5206, 633}},
      {"BEACON", {8, kind::oscillator, 2}},
      {"BEEHIVE", {6, kind::oscillator, 1}},
      {"BHEPTO", {7, kind::unbounded, 0, 0, 0, 148, 28}},
      {"BLINKER", {3, kind::oscillator, 2}},
      {"BLOCK", {4, kind::oscillator, 1}},
      {"BOAT", {5, kind::oscillator, 1}},
      {"CLOCK", {6, kind::oscillator, 2}},
      {"DIEHARD", {7, kind::dies, 0, 0, 0, 130, 0, true}},
      {"EATER", {7, kind::oscillator, 1}},
      {"FIGURE8", {12, kind::oscillator, 8}},
      {"FLEET", {33, kind::spaceship, 4, 0, -2}},
      {"GALAXY", {48, kind::oscillator, 8}},
      {"GLIDER", {5, kind::spaceship, 4, 1, 1}},
      {"GOSPER", {36, kind::gun, 30, 0, 0, 0, 0, true}},
      {"GUNEATER", {43, kind::settles, 30, 0, 0, 120}},
      {"HWSS", {13, kind::spaceship, 4, 0, -2}},
      {"LOAF", {7, kind::oscillator, 1}},
      {"LWSS", {9, kind::spaceship, 4, 0, -2}},
      {"MWSS", {11, kind::spaceship, 4, 0, -2}},
      {"OCTAGON2", {16, kind::oscillator, 5}},
      {"PENTADEC", {12, kind::oscillator, 15}},
      {"PIHEPTO", {7, kind::unbounded, 0, 0, 0, 173, 55}},
      {"POND", {8, kind::oscillator, 1}},
      {"PULSAR", {48, kind::oscillator, 3}},
      {"QUEENBEE", {20, kind::oscillator, 30}},
      {"RPENTO", {5, kind::unbounded, 0, 0, 0, 1103, 116}},
      {"SHIP", {6, kind::oscillator, 1}},
      {"THUNDER", {6, kind::unbounded, 0, 0, 0, 243, 46}},
      {"TOAD", {6, kind::oscillator, 2}},
      {"TUB", {4, kind::oscillator, 1}},
      {"TUMBLER", {22, kind::oscillator, 14}},
  };
  for (const std::string& name : names_in(LIBRARY / "rle", ".rle")) {
    SCOPED_TRACE(name);
    const auto it = known.find(name);
    ASSERT_NE(it, known.end()) << "add what the pattern is known to do";
    const behaviour& b = it->second;
    const life_pattern source = read_rle(slurp(LIBRARY / "rle" / (name + ".rle")));
    if (b.what == kind::unbounded) {
      EXPECT_EQ(unbounded_population(source, b.after), b.left);
    }
    for (const char* lines : {"43", "25"}) {
      const fs::path file = LIBRARY / lines / (name + ".ZOL");
      if (!fs::exists(file)) continue;
      SCOPED_TRACE(lines);
      played_pattern p(slurp(file));
      EXPECT_EQ(p.col.live_count(), b.population);
      EXPECT_EQ(p.title, std::string(40 - std::min<std::size_t>(source.name.size(), 39), ' ') +
                             source.name.substr(0, 39));
      const cell_set start = p.live();
      if (b.tall_only && std::string(lines) == "25") continue;
      switch (b.what) {
        case kind::oscillator:
        case kind::spaceship:
          for (int g = 1; g < b.period; ++g) {
            p.run(1);
            EXPECT_NE(p.live(), start) << "back after " << g;
          }
          p.run(1);
          EXPECT_EQ(p.live(), shifted(start, b.dr, b.dc));
          break;
        case kind::gun: {
          cell_set before = start;
          for (int round = 1; round <= 2; ++round) {
            p.run(b.period);
            const cell_set now = p.live();
            EXPECT_TRUE(contains(now, before)) << "round " << round;
            EXPECT_EQ(now.size(), before.size() + 5) << "round " << round;
            before = now;
          }
          break;
        }
        case kind::settles: {
          p.run(b.after);
          const cell_set settled = p.live();
          EXPECT_TRUE(contains(settled, start));
          p.run(b.period);
          EXPECT_EQ(p.live(), settled);
          break;
        }
        case kind::dies:
          p.run(b.after - 1);
          EXPECT_GT(p.col.live_count(), 0);
          p.run(1);
          EXPECT_EQ(p.col.live_count(), 0);
          break;
        case kind::unbounded:
          break;
      }
    }
  }
}

}  // namespace
}  // namespace zolt::convert
