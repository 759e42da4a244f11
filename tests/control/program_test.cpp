// The whole program as main runs it, headless: the command line, the folder it plays in,
// the device it is handed and the way it ends, with nothing changed process-wide.
#include "control/program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/keys.h"
#include "tests/doubles/scripted_device.h"
#include "tests/support/screen_text.h"
#include "tests/support/zolt_on_a_terminal.h"

namespace zolt {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::scratch_directory;

// The test's scripted device, lent to the program: it outlives the run, and keeps the last
// list screen shown.
class lent_device : public device {
 public:
  explicit lent_device(scripted_device& d, std::string& list) : d_(d), list_(list) {}
  nanos now() override { return d_.now(); }
  void wait_input(nanos deadline, input_sink& in) override { d_.wait_input(deadline, in); }
  void show(const screen& model, const std::optional<pointer_overlay>& pointer,
            input_sink& in) override {
    if (testing::row_text(model, 0).find("Games of Zolt") != std::string::npos) {
      list_.clear();
      for (int row = 0; row < model.lines(); ++row)
        list_ += testing::row_text(model, row) + "\n";
    }
    d_.show(model, pointer, in);
  }
  void bell() override { d_.bell(); }
  bool has_tall_display() override { return d_.has_tall_display(); }
  bool has_mouse() override { return d_.has_mouse(); }

 private:
  scripted_device& d_;
  std::string& list_;
};

struct program_run {
  std::ostringstream out, err;
  scripted_device script;
  std::map<std::string, std::string> env;  // the process's environment, as the program sees it
  std::string list_shown;                  // the last list screen's text
  bool device_opened = false;

  int run(const std::vector<std::string>& args,
          std::optional<std::filesystem::path> self = std::nullopt) {
    const program_host host{
        .out = out,
        .err = err,
        .self = std::move(self),
        .env = [this](const std::string& name) -> std::optional<std::string> {
          const auto it = env.find(name);
          if (it == env.end()) return std::nullopt;
          return it->second;
        },
        .open_device = [this](std::string&) -> std::unique_ptr<device> {
          device_opened = true;
          return std::make_unique<lent_device>(script, list_shown);
        },
    };
    return run_program(args, host);
  }
};

// An installed zolt beside a copy of the source tree's pattern library, as a package lays
// them out; the program's file itself need not be there.
struct fake_install {
  scratch_directory root;
  std::filesystem::path self = root.path() / "games" / "zolt";
  std::filesystem::path library = self.parent_path() / ZOLT_TEST_LIBRARY_FROM_BINARY;
  fake_install() {
    std::filesystem::create_directories(library);
    for (const char* lines : {"43", "25"})
      std::filesystem::copy(std::filesystem::path(ZOLT_SOURCE_DIR) / "patterns/library" / lines,
                            library / lines);
  }
};

// The names of a folder's files.
std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.insert(e.path().filename().string());
  return names;
}

// Edit the folder's one pattern, add a cell, save it under a new name, play it and end:
// the list, the load and the save all happen in the folder given, and the current
// directory is the same before and after.
TEST(run_program, plays_in_the_folder_it_is_given_without_changing_the_current_directory) {
  scratch_directory games;
  games.write("GLIDER.ZOL", testing::pattern_bytes("Glider", {"0510", "0611", "0709"}));
  const std::filesystem::path before = std::filesystem::current_path();
  program_run p;
  scripted_device& d = p.script;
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

// The desktop entry's command, run as a launcher runs it (in whatever folder), with HOME a
// folder of its own: the first start makes the folder for the terminal's screen, fills it
// with the library, and the list shows it; a later start keeps what is there as it is.
TEST(run_program, the_desktop_entrys_command_plays_the_library_in_a_folder_of_ones_own) {
  std::ifstream entry(std::filesystem::path(ZOLT_SOURCE_DIR) /
                      "desktop/example.c_seed_2da7fcf2.zolt.desktop");
  std::string line, exec;
  while (std::getline(entry, line))
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
  std::vector<std::string> args;
  std::istringstream words(exec);
  for (std::string w; words >> w;)
    args.push_back(w);
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args[0], "zolt");
  args.erase(args.begin());

  const fake_install install;
  struct row {
    bool tall;
    const char* lines;
    std::string xdg;  // XDG_DATA_HOME; none when empty
    bool xdg_used;
  };
  scratch_directory xdg;
  const row rows[] = {
      {true, "43", "", false},
      {false, "25", "", false},
      {true, "43", "relative/data", false},  // not absolute: ignored, as the XDG rules say
      {true, "43", xdg.path().string(), true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.lines) + " " + r.xdg);
    scratch_directory home;
    const std::filesystem::path data = r.xdg_used ? xdg.path() : home.path() / ".local/share";
    const std::filesystem::path folder = data / "zolt" / r.lines;
    std::filesystem::remove_all(folder);
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start);
      program_run p;
      p.env["HOME"] = home.path().string();
      if (!r.xdg.empty()) p.env["XDG_DATA_HOME"] = r.xdg;
      p.script.set_tall_display(r.tall);
      p.script.keys("1").after(seconds(1)).key(KEY_ESC).after(seconds(1)).keys("5");
      EXPECT_EQ(p.run(args, install.self), 0) << p.err.str();
      EXPECT_EQ(p.err.str(), "");
      EXPECT_EQ(names_in(folder), names_in(install.library / r.lines));
      EXPECT_NE(p.list_shown.find("GLIDER"), std::string::npos) << p.list_shown;
      if (start == 0) {
        // The user's own changes, which the next start keeps.
        std::filesystem::remove(folder / "GLIDER.ZOL");
        std::ofstream(folder / "ACORN.ZOL") << "mine";
        std::ofstream(folder / "GLIDER.ZOL") << testing::pattern_bytes("Glider", {"0510"});
      }
    }
    std::ifstream mine(folder / "ACORN.ZOL");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "mine");
  }
}

TEST(run_program, home_without_a_folder_to_make_says_why_and_ends_with_1) {
  scratch_directory home;
  home.write("FILE", "");
  const struct {
    std::optional<std::string> home;
    bool device_opened;
    std::string told;
  } cases[] = {
      {std::nullopt, false, "zolt: HOME is not set"},
      {"", false, "zolt: HOME is not set"},
      {"home", false, "zolt: HOME is not an absolute path"},
      {(home.path() / "FILE").string(), true,
       "zolt: cannot play in " + (home.path() / "FILE/.local/share/zolt/43").string() + ": "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.home.value_or("(unset)"));
    program_run p;
    if (c.home) p.env["HOME"] = *c.home;
    EXPECT_EQ(p.run({"--home"}), 1);
    EXPECT_EQ(p.err.str().rfind(c.told, 0), 0u) << p.err.str();
    EXPECT_EQ(p.device_opened, c.device_opened);
  }
}

// Enter on an empty list ends the program as ever, and standard error says where the
// library is and how to play it.
TEST(run_program, an_empty_list_is_followed_by_where_the_library_is) {
  const fake_install install;
  scratch_directory games;
  program_run p;
  p.script.keys("1").after(seconds(1)).keys("\r");
  EXPECT_EQ(p.run({games.path().string()}, install.self), 1);
  const std::string library = install.library.lexically_normal().string();
  EXPECT_EQ(p.err.str(),
            "zolt: Error opening \nzolt: no pattern file to load here; the pattern "
            "library is in " +
                library + "/43 and " + library +
                "/25: play it with zolt --home, or copy one to a directory and "
                "play zolt DIRECTORY\n");
}

}  // namespace
}  // namespace zolt
