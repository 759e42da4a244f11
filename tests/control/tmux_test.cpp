// The real zolt inside a real tmux server: tmux, not the test, is the terminal here, with its
// own TERM, its own parser of what zolt draws and its own idea of the modes zolt switches
// on. Keys and raw mouse reports go in with send-keys, the screen comes back by capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/exec_arguments.h"
#include "tests/support/running_zolt.h"

extern char** environ;

namespace zolt {
namespace {

using namespace std::chrono_literals;
using testing::left_click;
using testing::right_click;
using testing::scratch_directory;

bool tmux_on_path() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && ::access((dir + "/tmux").c_str(), X_OK) == 0) return true;
  }
  return false;
}

struct process_result {
  int status = -1;
  std::string out;
};

// Runs argv (looked up on PATH) with env, and collects its standard output.
process_result run_process(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args = testing::exec_arguments(argv);
  std::vector<char*> envs = testing::exec_arguments(env);
  // A tmux server started with a signal blocked or ignored never learns that its pane's
  // program ended: it starts as a terminal would start it, with none.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envs.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  process_result result;
  if (spawned == 0) {
    char buf[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      result.out.append(buf, static_cast<std::size_t>(n));
    }
    while (::waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(pipe_fds[0]);
  return result;
}

// One tmux server of our own on a private socket, killed however the test ends.
class tmux_server {
 public:
  tmux_server() {
    const char* path = std::getenv("PATH");
    env_ = {"PATH=" + std::string(path ? path : "/usr/bin:/bin"), "HOME=" + dir_.path().string(),
            "TMUX_TMPDIR=" + dir_.path().string(), "LANG=C.UTF-8", "SHELL=/bin/sh"};
  }
  ~tmux_server() { tmux({"kill-server"}); }
  tmux_server(const tmux_server&) = delete;
  tmux_server& operator=(const tmux_server&) = delete;

  const std::filesystem::path& dir() const { return dir_.path(); }

  process_result tmux(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"tmux", "-L", "zolt-" + std::to_string(::getpid()), "-f",
                                     "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv, env_);
  }
  std::string capture() const { return tmux({"capture-pane", "-p"}).out; }
  std::string capture_with_colours() const { return tmux({"capture-pane", "-p", "-e"}).out; }
  std::string format(const std::string& f) const {
    std::string out = tmux({"display-message", "-p", f}).out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // Line `row` of the pane as captured, one code point a cell (tmux drops trailing blanks).
  std::u32string line(int row) const { return line_of(capture(), row); }
  static std::u32string line_of(const std::string& screen, int row) {
    std::istringstream in(screen);
    std::string text;
    for (int r = 0; std::getline(in, text); ++r) {
      if (r == row) return decode_utf8(text);
    }
    return {};
  }
  static std::u32string decode_utf8(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
      const auto b = static_cast<unsigned char>(text[i]);
      const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
      char32_t c = extra == 0 ? b : b & (0x3F >> extra);
      for (int k = 1; k <= extra && i + k < text.size(); ++k)
        c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      out += c;
      i += 1 + extra;
    }
    return out;
  }
  // Polls until pred holds; tmux has no way to tell us that the pane changed.
  bool wait_for(const std::function<bool()>& pred,
                std::chrono::milliseconds timeout = testing::ZOLT_WAIT) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  bool wait_for_text(const std::string& text) const {
    return wait_for([&] { return capture().find(text) != std::string::npos; });
  }

 private:
  scratch_directory dir_;
  std::vector<std::string> env_;
};

TEST(zolt_in_tmux, draws_runs_and_ends_with_the_terminal_given_back) {
  if (!tmux_on_path()) GTEST_SKIP() << "tmux is not installed";
  tmux_server tmux;
  // The shell around zolt reports its status, then waits for a line: so the pane shows the
  // modes zolt left behind, and the line is read only if zolt gave back a cooked tty. The
  // shell stays, so the status does not depend on tmux noticing that a pane ended.
  const std::string command = std::string(ZOLT_BINARY) +
                              "; echo \"zolt ended: $?\"; read line; echo the shell read a line"
                              "; exec sleep 60";
  const process_result started =
      tmux.tmux({"new-session", "-d", "-x", "80", "-y", "43", "-c", tmux.dir().string(), command});
  ASSERT_EQ(started.status, 0) << started.out;

  ASSERT_TRUE(tmux.wait_for([&] { return tmux.line(12).find(U"5. Terminate") == 11; }))
      << tmux.capture();
  const std::string menu = tmux.capture();
  EXPECT_EQ(tmux_server::line_of(menu, 1), std::u32string(28, U' ') + U"THE GAME OF ZOLT");
  EXPECT_EQ(tmux_server::line_of(menu, 4), U"    \u2554" + std::u32string(18, U'\u2550') +
                                               U" Options Menu " + std::u32string(18, U'\u2550') +
                                               U"\u2557");
  EXPECT_EQ(tmux_server::line_of(menu, 8).substr(4, 31), U"\u2551      1. Load a Game From Disk");
  // Black on light grey inside a red-on-black frame, in the PC's colours: the 256-colour
  // palette's nearest to them.
  const std::string coloured = tmux.capture_with_colours();
  EXPECT_NE(coloured.find("\x1b[38;5;124m\x1b[48;5;16m\u2551\x1b[38;5;16m\x1b[48;5;248m      1. "
                          "Load a Game From Disk"),
            std::string::npos)
      << coloured;
  EXPECT_EQ(tmux.format("#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag}"), "1 1 1");
  EXPECT_EQ(tmux.format("#{cursor_flag} #{cursor_y} #{cursor_x}"), "1 6 24");

  // Create, a blinker by three clicks, the right button for the play menu, Play.
  tmux.tmux({"send-keys", "2"});
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.capture().find("Options") == std::string::npos; }));
  for (int col : {20, 21, 22})
    tmux.tmux({"send-keys", "-l", left_click(10, col)});
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.line(10) == std::u32string(20, U' ') + U"***"; }))
      << tmux.capture();
  tmux.tmux({"send-keys", "-l", right_click(30, 40)});
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.line(10).find(U"3. Terminate") == 11; }))
      << tmux.capture();
  EXPECT_EQ(tmux.line(8).find(U"1. Play Game"), 11u);
  tmux.tmux({"send-keys", "1"});
  ASSERT_TRUE(tmux.wait_for([&] {
    const std::u32string top = tmux.line(0);
    return top.size() >= 74 && top.substr(70, 4) == U"Gen.";
  })) << tmux.capture();
  // The blinker turns: the vertical phase shows at column 21.
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.line(9) == std::u32string(21, U' ') + U"*"; }))
      << tmux.capture();

  tmux.tmux({"send-keys", "x"});
  ASSERT_TRUE(tmux.wait_for([&] {
    return tmux.line(42).find(U"Would you like to run ZOLT again? Y/N") == 5;
  })) << tmux.capture();
  tmux.tmux({"send-keys", "n"});
  ASSERT_TRUE(tmux.wait_for_text("zolt ended: 0")) << tmux.capture();
  EXPECT_EQ(tmux.format("#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{cursor_flag}"),
            "0 0 0 1");
  EXPECT_EQ(tmux.capture().find("Gen."), std::string::npos) << "the normal screen is back";

  tmux.tmux({"send-keys", "Enter"});
  EXPECT_TRUE(tmux.wait_for_text("the shell read a line")) << "the tty was left raw\n"
                                                           << tmux.capture();
}

// In tmux, which reports the mouse: the list screen is worked with the keys, and Ctrl-C in
// the editor ends ZOLT with 130 and the terminal given back.
TEST(zolt_in_tmux, the_keys_work_the_list_and_ctrl_c_ends_the_editor) {
  if (!tmux_on_path()) GTEST_SKIP() << "tmux is not installed";
  tmux_server tmux;
  std::ofstream(tmux.dir() / "BLOCK.ZOL")
      << testing::pattern_bytes("Block", {"0510", "0511", "0610", "0611"});
  std::ofstream(tmux.dir() / "ROTOR.ZOL")
      << testing::pattern_bytes("Rotor", {"1020", "1021", "1022"});
  const std::string command = std::string(ZOLT_BINARY) + "; echo \"zolt ended: $?\"; exec sleep 60";
  ASSERT_EQ(
      tmux.tmux({"new-session", "-d", "-x", "80", "-y", "43", "-c", tmux.dir().string(), command})
          .status,
      0);
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.line(12).find(U"5. Terminate") == 11; }))
      << tmux.capture();
  tmux.tmux({"send-keys", "1"});
  ASSERT_TRUE(tmux.wait_for_text("Games of Zolt")) << tmux.capture();
  tmux.tmux({"send-keys", "Down", "Enter"});
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.line(0).find(U"Rotor") != std::u32string::npos; }))
      << tmux.capture();
  tmux.tmux({"send-keys", "x"});
  ASSERT_TRUE(tmux.wait_for_text("Would you like to run ZOLT again? Y/N")) << tmux.capture();
  tmux.tmux({"send-keys", "y"});
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.line(12).find(U"5. Terminate") == 11; }))
      << tmux.capture();
  tmux.tmux({"send-keys", "2"});
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.capture().find("Options") == std::string::npos; }));
  tmux.tmux({"send-keys", "C-c"});
  ASSERT_TRUE(tmux.wait_for_text("zolt ended: 130")) << tmux.capture();
  EXPECT_EQ(tmux.format("#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{cursor_flag}"),
            "0 0 0 1");
}

}  // namespace
}  // namespace zolt
