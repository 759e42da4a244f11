// The whole program as main runs it, headless: the command line, the folder it plays in,
// the device it is handed and the way it ends, with nothing changed process-wide.
#include "control/program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/doubles/scripted_device.h"
#include "tests/support/zolt_on_a_terminal.h"

namespace zolt {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::scratch_directory;

struct program_run {
  std::ostringstream out, err;
  std::unique_ptr<scripted_device> script = std::make_unique<scripted_device>();
  bool device_opened = false;

  int run(const std::vector<std::string>& args,
          std::optional<std::filesystem::path> self = std::nullopt) {
    const program_host host{
        .out = out,
        .err = err,
        .self = std::move(self),
        .kernel = {},
        .open_device = [this](std::string&) -> std::unique_ptr<device> {
          device_opened = true;
          return std::move(script);
        },
    };
    return run_program(args, host);
  }
};

// Edit the folder's one pattern, add a cell, save it under a new name, play it and end:
// the list, the load and the save all happen in the folder given, and the current
// directory is the same before and after.
TEST(run_program, plays_in_the_folder_it_is_given_without_changing_the_current_directory) {
  scratch_directory games;
  games.write("GLIDER.ZOL", testing::pattern_bytes("Glider", {"0510", "0611", "0709"}));
  const std::filesystem::path before = std::filesystem::current_path();
  program_run p;
  scripted_device& d = *p.script;
  const auto click = [&d](int col, int row, std::uint16_t button) {
    d.after(milliseconds(50)).mouse(col, row, button).after(milliseconds(50)).mouse(col, row, 0);
  };
  d.keys("3");
  click(5, 4, 1);    // GLIDER, the list's only name
  click(30, 30, 1);  // one cell more
  click(40, 20, 2);  // drawing ends
  d.keys("2COPY\rCopied\r1x");
  d.after(seconds(1)).keys("n");

  EXPECT_EQ(p.run({games.path().string()}), 0) << p.err.str();
  EXPECT_EQ(p.err.str(), "");
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_EQ(games.read("COPY.ZOL"),
            testing::pattern_bytes("Copied", {"0510", "0611", "0709", "3030"}));
  EXPECT_FALSE(std::filesystem::exists(before / "COPY.ZOL"));
}

TEST(run_program, a_folder_it_cannot_play_in_is_told_before_any_device_is_opened) {
  scratch_directory games;
  games.write("FILE", "");
  const struct {
    std::string folder;
    std::string told;
  } cases[] = {
      {(games.path() / "none").string(), "No such file or directory"},
      {(games.path() / "FILE").string(), "Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    program_run p;
    EXPECT_EQ(p.run({c.folder}), 1);
    EXPECT_EQ(p.err.str(), "zolt: cannot play in " + c.folder + ": " + c.told + "\n");
    EXPECT_FALSE(p.device_opened);
  }
}

// --help names the library beside the program's file it is given, not the test's own.
TEST(run_program, help_finds_the_library_beside_the_program_it_is_told_of) {
  scratch_directory install;
  const std::filesystem::path bin = install.path() / "games";
  const std::filesystem::path library = bin / ZOLT_TEST_LIBRARY_FROM_BINARY;
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(library);
  program_run p;
  EXPECT_EQ(p.run({"--help"}, bin / "zolt"), 0);
  const std::string shown = library.lexically_normal().string();
  EXPECT_NE(p.out.str().find("  " + shown + "/43 and " + shown + "/25\n"), std::string::npos)
      << p.out.str();
  EXPECT_FALSE(p.device_opened);
}

}  // namespace
}  // namespace zolt
