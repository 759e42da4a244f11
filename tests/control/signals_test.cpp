// The real zolt's ways out: termination signals in every screen that waits for the user,
// and each exit status the program ends with. Whatever the way, the terminal must be given
// back as it was: no mouse reporting, the cursor shown, the normal screen, a cooked tty.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/running_zolt.h"
#include "tests/support/vterm_terminal.h"

namespace zolt {
namespace {

using namespace std::chrono_literals;
using testing::left_click;
using testing::pattern_bytes;
using testing::running_zolt;
using testing::scratch_directory;
using testing::vterm_terminal;
using testing::zolt_options;

constexpr auto WAIT = running_zolt::WAIT;

// A fresh zolt in a directory with one pattern file, on a terminal of the given size.
struct zolt_in_a_directory {
  scratch_directory files;
  running_zolt z;
  explicit zolt_in_a_directory(int rows = 43, int cols = 80)
      : files(), z(with_glider(files), rows, cols) {}
  static const scratch_directory& with_glider(const scratch_directory& dir) {
    dir.write("GLIDER.ZOL", pattern_bytes("Glider", {"0510", "0611", "0709", "0710", "0711"}));
    return dir;
  }
};

bool to_the_save_dialog(running_zolt& z) {
  if (!z.create()) return false;
  z.term.send(left_click(10, 20));
  return z.save_dialog();
}

// A blinker drawn and running at the starting pace.
bool to_a_run(running_zolt& z) {
  return z.create() && z.draw({{10, 20}, {10, 21}, {10, 22}}) && z.end_drawing();
}

// The screens a signal may come in.
struct waiting_screen {
  const char* name;
  int rows;
  int cols;
  std::function<bool(running_zolt&)> reach;
};

const waiting_screen SCREENS[] = {
    {"main_menu", 43, 80, [](running_zolt& z) { return z.main_menu(); }},
    {"editor", 43, 80, [](running_zolt& z) { return z.create(); }},
    {"picker", 43, 80, [](running_zolt& z) { return z.picker(); }},
    {"save_dialog", 43, 80, to_the_save_dialog},
    // Too small a terminal: the notice is up, the cursor hidden.
    {"size_notice", 20, 60,
     [](running_zolt& z) { return z.term.wait_for_text("Please make it larger.", WAIT); }},
    {"run", 43, 80, to_a_run},
    {"question", 43, 80, [](running_zolt& z) { return to_a_run(z) && z.stop_run(); }},
};
const waiting_screen& RUN =
    *std::find_if(std::begin(SCREENS), std::end(SCREENS),
                  [](const waiting_screen& s) { return s.name == std::string_view("run"); });
const waiting_screen& MAIN_MENU = SCREENS[0];

// Every signal whose default action ends the process, but KILL, which nothing can catch.
std::vector<int> fatal_signals() {
  std::vector<int> sigs = {SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                           SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                           SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    sigs.push_back(sig);
  return sigs;
}

std::string signal_name(int sig) {
  if (const char* name = sigabbrev_np(sig)) return name;
  return "RTMIN_" + std::to_string(sig - SIGRTMIN);
}

struct signal_case {
  int sig;
  const waiting_screen* screen;
};

void PrintTo(const signal_case& c, std::ostream* os) {
  *os << signal_name(c.sig) << " in " << c.screen->name;
}

class a_signal : public ::testing::TestWithParam<signal_case> {};

TEST_P(a_signal, ends_zolt_by_that_signal_with_the_terminal_given_back) {
  const signal_case& c = GetParam();
  zolt_in_a_directory run(c.screen->rows, c.screen->cols);
  running_zolt& z = run.z;
  ASSERT_TRUE(c.screen->reach(z)) << z.term.screen_text();
  z.term.settle(20ms);
  EXPECT_TRUE(z.term.alt_screen());
  ::kill(z.pid, c.sig);
  const int status = z.wait_status();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), c.sig);
  z.expect_terminal_given_back();
}

// Every one at the main menu, of the real-time range its two ends (every_fatal_signal_is_caught
// shows a handler in place for those between); the usual ones, and two that come from resource
// limits, in every screen; two that a fault raises during a run.
std::vector<signal_case> signal_cases() {
  std::vector<signal_case> cases;
  for (int sig : fatal_signals())
    if (sig <= SIGRTMIN || sig == SIGRTMAX) cases.push_back({sig, &MAIN_MENU});
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGXCPU, SIGPIPE})
    for (const waiting_screen& s : SCREENS)
      if (&s != &MAIN_MENU) cases.push_back({sig, &s});
  for (int sig : {SIGSEGV, SIGABRT})
    cases.push_back({sig, &RUN});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(zolt, a_signal, ::testing::ValuesIn(signal_cases()),
                         [](const ::testing::TestParamInfo<signal_case>& param) {
                           return signal_name(param.param.sig) + "_in_" + param.param.screen->name;
                         });

// The signal masks of a process, as /proc shows them: bit sig - 1 for each signal.
struct signal_masks {
  unsigned long long caught = 0;
  unsigned long long ignored = 0;
};
std::optional<signal_masks> masks_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  signal_masks m;
  int found = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("SigCgt:", 0) == 0) m.caught = std::stoull(line.substr(7), nullptr, 16), ++found;
    if (line.rfind("SigIgn:", 0) == 0)
      m.ignored = std::stoull(line.substr(7), nullptr, 16), ++found;
  }
  if (found != 2) return std::nullopt;
  return m;
}
bool in_mask(unsigned long long mask, int sig) {
  return (mask >> (sig - 1)) & 1;
}

// One process shows a handler in place for every signal that would end it, the whole
// real-time range included, and the file size signal ignored; a_signal shows what the handler
// does for each named signal and both ends of the range.
TEST(zolt_signal_handling, every_fatal_signal_is_caught_and_the_file_size_signal_ignored) {
  zolt_in_a_directory run;
  running_zolt& z = run.z;
  ASSERT_TRUE(z.main_menu());
  const auto masks = masks_of(z.pid);
  ASSERT_TRUE(masks.has_value());
  for (int sig : fatal_signals()) {
    EXPECT_TRUE(in_mask(masks->caught, sig)) << signal_name(sig) << " has no handler";
    EXPECT_FALSE(in_mask(masks->ignored, sig)) << signal_name(sig) << " is ignored";
  }
  EXPECT_TRUE(in_mask(masks->ignored, SIGXFSZ));
  EXPECT_FALSE(in_mask(masks->caught, SIGXFSZ));
  z.term.send("5");
  z.expect_exit(0);
}

// A file size limit is met by a write that fails, never by the signal: zolt ignores it.
TEST(zolt_file_size_limit, the_signal_alone_leaves_zolt_running) {
  zolt_in_a_directory run;
  running_zolt& z = run.z;
  ASSERT_TRUE(z.main_menu());
  ::kill(z.pid, SIGXFSZ);
  // The editor, which comes after the signal, shows that zolt went on.
  ASSERT_TRUE(z.create()) << "zolt no longer answers";
  EXPECT_FALSE(z.term.wait_exit(0ms).has_value());
}

// Saving a pattern of a few kB under `ulimit -f 1` (512 bytes) over the file it was loaded
// from: the write fails, the old file stays as it was and no temporary is left behind.
// Edits the only pattern in the list, the cell at shown (row, column) being one of its own,
// and saves it under name with title, the name being its own.
bool edit_and_save(running_zolt& z, std::pair<int, int> shown, const char* name,
                   const char* title) {
  if (!z.main_menu()) return false;
  z.term.send("3");
  if (!z.term.wait_for_text("Games of Zolt", WAIT)) return false;
  z.term.send(left_click(4, 5));
  const int row = shown.first, col = shown.second;
  if (!z.term.wait_for([row, col](const vterm_terminal& t) { return t.cell(row, col).ch == U'*'; },
                       WAIT))
    return false;
  if (!z.save_dialog()) return false;
  z.term.send(std::string(name) + "\r");
  if (!z.term.wait_for_text("title: ", WAIT)) return false;
  z.term.send(std::string(title) + "\r");
  return true;
}

// Nothing but the named file is in the directory: no temporary left behind.
void expect_only(const scratch_directory& files, const char* name) {
  for (const auto& entry : std::filesystem::directory_iterator(files.path()))
    EXPECT_EQ(entry.path().filename(), name) << "left behind";
}

TEST(zolt_file_size_limit, a_save_over_the_limit_fails_and_keeps_the_old_file) {
  scratch_directory files;
  std::vector<std::string> cells;
  for (int row = 5; row < 15; ++row)
    for (int col = 10; col < 40; ++col)
      cells.push_back((row < 10 ? "0" : "") + std::to_string(row) + std::to_string(col));
  const std::string old_bytes = pattern_bytes("Big", cells);
  ASSERT_GT(old_bytes.size(), 1000u);
  files.write("BIG.ZOL", old_bytes);
  zolt_options o = running_zolt::in(files);
  o.shell_before = "ulimit -f 1";
  running_zolt z(o);

  ASSERT_TRUE(edit_and_save(z, {10, 20}, "BIG", "Bigger")) << z.term.screen_text();

  const int status = z.wait_status();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  z.expect_terminal_given_back();
  EXPECT_TRUE(z.term.wait_for_text("zolt: *** BIG.ZOL could not be written.", WAIT))
      << z.term.screen_text();
  EXPECT_EQ(files.read("BIG.ZOL"), old_bytes);
  expect_only(files, "BIG.ZOL");
}

// A SIGTERM that comes while a save syncs (sent from a preloaded fsync): zolt gives the
// terminal back and ends by the signal, with the old file as it was and no temporary.
TEST(zolt_save, a_sigterm_while_the_save_syncs_leaves_the_old_file_and_no_temporary) {
  scratch_directory files;
  const std::string old_bytes = pattern_bytes("Old", {"0510", "0511", "0512"});
  files.write("OLD.ZOL", old_bytes);
  zolt_options o = running_zolt::in(files);
  o.shell_before = std::string("export LD_PRELOAD='") + ZOLT_SIGNAL_IN_SYNC + "'";
  running_zolt z(o);

  ASSERT_TRUE(edit_and_save(z, {5, 10}, "OLD", "New")) << z.term.screen_text();

  const int status = z.wait_status();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  z.expect_terminal_given_back();
  EXPECT_EQ(files.read("OLD.ZOL"), old_bytes);
  expect_only(files, "OLD.ZOL");
}

// The state letter (R, S, T...) and the parent of each process, read from /proc.
struct process_status {
  char state = '?';
  pid_t parent = 0;
};
std::optional<process_status> status_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // The command name in parentheses may itself hold spaces and parentheses.
  std::istringstream rest(line.substr(line.rfind(')') + 1));
  process_status s;
  rest >> s.state >> s.parent;
  return s;
}

std::optional<pid_t> child_of(pid_t parent) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    const auto s = status_of(pid);
    if (s && s->parent == parent) return pid;
  }
  return std::nullopt;
}

bool wait_for_state(pid_t pid, char state) {
  const auto deadline = std::chrono::steady_clock::now() + WAIT;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto s = status_of(pid);
    if (s && s->state == state) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

std::vector<testing::cell_info> every_cell(const vterm_terminal& t) {
  std::vector<testing::cell_info> cells;
  for (int row = 0; row < t.rows(); ++row)
    for (int col = 0; col < t.cols(); ++col)
      cells.push_back(t.cell(row, col));
  return cells;
}

bool mouse_reporting(const vterm_terminal& t) {
  return t.private_mode(1000) && t.private_mode(1003) && t.private_mode(1006);
}

// Job control from a real shell: a stop gives the terminal back to the shell, whose prompt
// comes back with no mouse reporting; fg takes the terminal over again and shows the screen
// exactly as it was, every cell's colours included.
TEST(zolt_job_control, a_stop_gives_the_terminal_back_and_fg_shows_the_screen_again) {
  scratch_directory files;
  vterm_terminal term(43, 80);
  std::vector<std::string> env = testing::zolt_environment();
  env.push_back("PS1=shell$ ");
  const pid_t shell = term.spawn({"/bin/bash", "--norc", "--noprofile", "--noediting", "-i"}, env);
  ASSERT_TRUE(term.wait_for_text("shell$ ", WAIT)) << term.screen_text();
  term.send("cd '" + files.path().string() + "' && " + ZOLT_BINARY + "\r");
  ASSERT_TRUE(term.wait_for_text("5. Terminate", WAIT)) << term.screen_text();
  term.send("2");  // the editor: its pointer and the grid's colours are the screen to keep
  ASSERT_TRUE(term.wait_for([](const vterm_terminal& t) { return t.cell(1, 0).bg == 3; }, WAIT));
  term.send(left_click(10, 20) + left_click(10, 21) + testing::pointer_to(12, 30));
  ASSERT_TRUE(
      term.wait_for([](const vterm_terminal& t) { return t.cell(10, 21).ch == U'*'; }, WAIT));
  term.settle(50ms);
  const auto before = every_cell(term);
  const bool cursor_before = term.cursor_visible();
  ASSERT_TRUE(mouse_reporting(term));
  const auto zolt = child_of(shell);
  ASSERT_TRUE(zolt.has_value());

  ::kill(*zolt, SIGTSTP);
  EXPECT_TRUE(wait_for_state(*zolt, 'T')) << "zolt did not stop";
  // The shell's next prompt comes once zolt has stopped, after all it wrote before the stop.
  ASSERT_TRUE(term.wait_for(
      [](const vterm_terminal& t) {
        const std::string text = t.screen_text();
        const auto stopped = text.find("Stopped");
        return stopped != std::string::npos && text.find("shell$", stopped) != std::string::npos &&
               !t.alt_screen();
      },
      WAIT))
      << term.screen_text();
  for (int mode : {1000, 1002, 1003, 1006})
    EXPECT_FALSE(term.private_mode(mode)) << "mode " << mode << " is left on";
  EXPECT_TRUE(term.cursor_visible());

  term.send("fg\r");
  const bool same = term.wait_for(
      [&](const vterm_terminal& t) {
        return t.alt_screen() && mouse_reporting(t) && every_cell(t) == before;
      },
      WAIT);
  EXPECT_TRUE(same) << term.screen_text();
  if (!same) {
    const auto after = every_cell(term);
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (after[i] == before[i]) continue;
      ADD_FAILURE() << "first difference at row " << i / 80 << ", column " << i % 80;
      break;
    }
  }
  EXPECT_EQ(term.cursor_visible(), cursor_before);

  // Still the editor, and it still draws.
  term.send(left_click(10, 22));
  EXPECT_TRUE(
      term.wait_for([](const vterm_terminal& t) { return t.cell(10, 22).ch == U'*'; }, WAIT));
  ::kill(*zolt, SIGTERM);
  EXPECT_TRUE(term.wait_for_text("Terminated", WAIT)) << term.screen_text();
  term.send("exit\r");
  EXPECT_TRUE(term.wait_exit(WAIT).has_value());
}

// Every way the program ends by itself, with its status and what it says once the terminal
// is back. A run ended by "n" is covered next to the other end-to-end tests, Ctrl-C in every
// state with the keyboard, a pick that cannot be opened with the strange files.
TEST(zolt_exits, with_the_status_of_each_way_out) {
  struct way_out {
    const char* name;
    std::function<void(running_zolt&)> take;
    int status;
    const char* says;  // on the normal screen afterwards; empty for nothing in particular
  };
  const way_out ways[] = {
      {"Terminate in the main menu",
       [](running_zolt& z) {
         ASSERT_TRUE(z.main_menu());
         z.term.send("5");
       },
       0, ""},
      {"Terminate in the play menu",
       [](running_zolt& z) {
         ASSERT_TRUE(z.create());
         ASSERT_TRUE(z.play_menu());
         z.term.send("3");
       },
       0, ""},
      {"no to overwriting a file",
       [](running_zolt& z) {
         ASSERT_TRUE(to_the_save_dialog(z));
         z.term.send("GLIDER\rMine\r");
         ASSERT_TRUE(z.term.wait_for_text("GLIDER.ZOL already exits!", WAIT))
             << z.term.screen_text();
         z.term.send("n");
       },
       0, ""},
      {"a file that cannot be saved",
       [](running_zolt& z) {
         ASSERT_TRUE(to_the_save_dialog(z));
         z.term.send("NO/SUCH/DIR\r");
         ASSERT_TRUE(z.term.wait_for_text("title: ", WAIT));
         z.term.send("Lost\r");
       },
       1, "zolt: *** NO/SUCH/DIR.ZOL could not be opened."},
  };
  for (const way_out& w : ways) {
    SCOPED_TRACE(w.name);
    zolt_in_a_directory run;
    running_zolt& z = run.z;
    w.take(z);
    if (::testing::Test::HasFatalFailure()) return;
    const int status = z.wait_status();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), w.status);
    z.expect_terminal_given_back();
    if (*w.says) {
      EXPECT_TRUE(z.term.wait_for_text(w.says, WAIT)) << z.term.screen_text();
    }
    EXPECT_EQ(z.term.screen_text().find("Options Menu"), std::string::npos)
        << "the program's screen is gone with the alternate screen";
  }
}

}  // namespace
}  // namespace zolt
