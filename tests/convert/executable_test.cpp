// The built zolt-convert itself, run by a shell in a directory of its own: its help and
// version, its exit statuses, standard input, and files on disk replaced only when asked.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "convert/command.h"

namespace zolt::convert {
namespace {

namespace fs = std::filesystem;

struct run_result {
  int status;
  std::string out, err;
};

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void spill(const fs::path& file, const std::string& contents) {
  std::ofstream(file, std::ios::binary) << contents;
}

struct executable_fixture : ::testing::Test {
  fs::path dir;

  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "zolt-convert-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir = name;
  }
  void TearDown() override { fs::remove_all(dir); }

  // args as the shell takes them; standard input is `in`.
  run_result run(const std::string& args, const std::string& in = "") {
    spill(dir / ".in", in);
    const std::string command =
        "cd '" + dir.string() + "' && '" + ZOLT_CONVERT_BINARY + "' " + args + " <.in >.out 2>.err";
    const int status = std::system(command.c_str());
    run_result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / ".out"),
                 slurp(dir / ".err")};
    for (const char* scratch : {".in", ".out", ".err"})
      fs::remove(dir / scratch);
    return r;
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(executable_fixture, answers_help_and_version_and_refuses_a_wrong_command_line) {
  const run_result help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: zolt-convert [OPTIONS] INPUT OUTPUT\n")) << help.out;
  EXPECT_EQ(help.err, "");

  const run_result v = run("--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "zolt-convert " + std::string(version()) + "\n");
  EXPECT_TRUE(std::regex_match(std::string(version()), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));

  const run_result wrong = run("--lines 30 a.rle b.zol");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err,
            "zolt-convert: --lines takes 25 or 43, not '30'\n"
            "Try 'zolt-convert --help' for more information.\n");

  const run_result missing = run("a.rle b.zol");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "zolt-convert: a.rle: no such file\n");
  EXPECT_EQ(files(), std::vector<std::string>{});
}

TEST_F(executable_fixture, converts_standard_input_and_replaces_a_file_only_with_force) {
  const std::string glider = "#N Glider\nx = 3, y = 3, rule = B3/S23\nbob$2bo$3o!\n";
  const std::string made = "E" + std::string(34, ' ') + "Glider" + "20392140223822392240";
  run_result r = run("--from rle - G.ZOL", glider);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(slurp(dir / "G.ZOL"), made);

  spill(dir / "G.ZOL", "mine");
  r = run("--from rle - G.ZOL", glider);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zolt-convert: G.ZOL: already exists; --force replaces it\n");
  EXPECT_EQ(slurp(dir / "G.ZOL"), "mine");

  // A link to the file: the file it names is replaced, the link stays.
  fs::create_symlink("G.ZOL", dir / "LINK.ZOL");
  r = run("--force --from rle - LINK.ZOL", glider);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir / "G.ZOL"), made);
  EXPECT_TRUE(fs::is_symlink(dir / "LINK.ZOL"));

  r = run("G.ZOL glider.cells");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir / "glider.cells"), "!Name: Glider\n.O.\n..O\nOOO\n");

  // The longest name a directory takes.
  const std::string longest = std::string(251, 'g') + ".zol";
  r = run("G.ZOL " + longest);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir / longest), made);
  EXPECT_EQ(files(), (std::vector<std::string>{"G.ZOL", "LINK.ZOL", longest, "glider.cells"}))
      << "a temporary was left";
}

// A file size limit (ulimit -f, in the shell's blocks) that the OUTPUT passes: the write
// fails, the converter says so and ends with 1, and no temporary stays. SIGXFSZ, which would
// end it without a word, is ignored.
TEST_F(executable_fixture, an_output_past_the_file_size_limit_cannot_be_written) {
  std::string rows;
  for (int row = 0; row < 20; ++row)
    rows += row < 19 ? "500o$" : "500o!\n";
  spill(dir / ".in", "x = 500, y = 20, rule = B3/S23\n" + rows);
  for (const int blocks : {0, 1}) {
    SCOPED_TRACE(blocks);
    // Its messages go to a pipe, which the limit does not bound.
    const std::string command = "cd '" + dir.string() + "' && ulimit -f " + std::to_string(blocks) +
                                " && exec '" + ZOLT_CONVERT_BINARY +
                                "' --from rle - BIG.cells <.in 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char chunk[256];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
      said.append(chunk, n);
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(said, "zolt-convert: BIG.cells: cannot be written\n");
    EXPECT_EQ(files(), std::vector<std::string>{".in"}) << "a temporary was left";
  }
}

}  // namespace
}  // namespace zolt::convert
