// The real zolt on a pseudo-terminal read by libvterm, measured where a user can tell: a run
// at pause 0 through the terminal (against the headless engine on the same generations and
// against a naive writer's bytes), CPU while the program waits, the length of each pause,
// the time from a key to the screen change it causes, start-up time and peak memory.
// Each figure is printed beside its comparison or goal; exits 1 when a goal is missed.
//
//   zolt_terminal_bench [figure...]     figures: run idle pacing response startup (all)

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "colony/colony.h"
#include "console/console.h"
#include "control/cycle_setup.h"
#include "pc/attribute.h"
#include "tests/doubles/scripted_device.h"
#include "tests/support/vterm_terminal.h"
#include "tests/support/zolt_on_a_terminal.h"

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;
using zolt::testing::left_click;
using zolt::testing::scratch_directory;
using zolt::testing::vterm_terminal;
using zolt::testing::zolt_on_a_terminal;

constexpr auto WAIT = 20s;
// The figures as they are printed, and whether every goal has been met so far.
struct scoreboard {
  bool all_goals_met = true;

  void report(const char* figure, const std::string& value, const std::string& comparison,
              bool met) {
    std::printf("%-34s %-26s %-34s %s\n", figure, value.c_str(), comparison.c_str(),
                met ? "PASS" : "FAIL");
    std::fflush(stdout);
    all_goals_met = all_goals_met && met;
  }
};

std::string format(const char* f, double a, double b = 0, double c = 0) {
  char text[128];
  std::snprintf(text, sizeof text, f, a, b, c);
  return text;
}

double ms(clock_type::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// Live cells as screen (row, column), rows 1 to 42 of the tall screen.
using cells = std::vector<std::pair<int, int>>;

// The pattern file of cells, as the program writes one on the tall screen.
std::string pattern_file(const cells& live) {
  cells sorted = live;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> records;
  for (auto [r, c] : sorted)
    records.push_back(zolt::testing::cell_record(r, c));
  return zolt::testing::pattern_bytes("", records);
}

// The program, started in a directory of its own on an 80 x 43 terminal. Each step either
// reaches its screen or ends the benchmark.
struct zolt_session {
  scratch_directory dir;
  zolt_on_a_terminal zolt{43, 80, WAIT};
  vterm_terminal& term = zolt.term;

  explicit zolt_session(const std::string& pattern = {}) {
    if (!pattern.empty()) dir.write("SOUP.ZOL", pattern);
  }
  void start() {
    zolt::testing::zolt_options o;
    o.dir = dir.path();
    zolt.start(o);
  }
  static void expect(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("zolt did not reach: ") + what);
  }
  void main_menu() { expect(zolt.main_menu(), "the main menu"); }
  void picker() { expect(zolt.picker(), "the list screen"); }
  void create() { expect(zolt.create(), "the editor"); }
  void play_menu() { expect(zolt.play_menu(), "the play menu"); }
  void save_dialog() { expect(zolt.save_dialog(), "the dialog"); }
  void stop_run() { expect(zolt.stop_run(), "the question"); }
  // Stops a run with a key, and answers yes to the question.
  void run_again() {
    stop_run();
    term.send("y");
  }
  // Create a New Game, a blinker at row 10, and Play Game.
  void run_blinker() {
    create();
    expect(zolt.draw({{10, 20}, {10, 21}, {10, 22}}), "the blinker");
    play_menu();
    term.send("1");
    expect(term.wait_for([](const vterm_terminal& t) { return generation(t) >= 1; }, WAIT),
           "the run");
  }
  // Load a Game From Disk, the first file.
  void load_first() {
    picker();
    term.settle(50ms);
    term.send(left_click(4, 5));
  }
  static long generation(const vterm_terminal& t) {
    // "Gen. %4d" from column 70, further left once the number has more than five digits.
    const std::string row = t.row_text(0);
    const std::size_t at = row.rfind("Gen. ");
    if (at == std::string::npos || at < 60) return 0;
    return std::atol(row.c_str() + at + 4);
  }
  double cpu_seconds() const {
    clockid_t clock;
    timespec ts{};
    if (clock_getcpuclockid(zolt.pid, &clock) != 0 || clock_gettime(clock, &ts) != 0) return -1;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
  // Peak resident memory so far, in KiB.
  // The write calls the program has made (/proc/PID/io), -1 when unknown.
  long write_calls() const {
    std::ifstream io("/proc/" + std::to_string(zolt.pid) + "/io");
    std::string key;
    long value = 0;
    while (io >> key >> value)
      if (key == "syscw:") return value;
    return -1;
  }
  long peak_kib() const {
    std::ifstream status("/proc/" + std::to_string(zolt.pid) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
  }
};

// A soup of 2 cells in 5 over the whole tall screen; the seed is one whose soup burns for a
// while and then settles into still lifes only, so that the run ends by itself.
cells soup(unsigned seed) {
  std::mt19937 rng(seed);
  cells live;
  for (int r = 1; r <= 42; ++r)
    for (int c = 0; c < 80; ++c)
      if (rng() % 5 < 2) live.emplace_back(r, c);
  return live;
}

// The soup headless: its generations until it settles (births and deaths both 0), the time
// they take, and the bytes a naive writer would send for them (a cursor-position sequence
// and one character for every changed cell on the screen, every generation).
struct headless_run {
  long generations = 0;
  double seconds = 0;
  double naive_bytes = 0;
};

headless_run run_headless(const cells& live, long limit, bool count_bytes) {
  zolt::scripted_device dev;
  zolt::console con(dev);
  zolt::colony col(screen_writer(con));
  zolt::prepare_cycle(con, col, 1);
  con.clear_screen(zolt::pc::SCREEN_FILL);
  for (auto [r, c] : live)
    col.toggle_cell(static_cast<std::int16_t>(r + 2), static_cast<std::int16_t>(c + 1));
  headless_run run;
  std::vector<std::uint8_t> before;
  const auto snapshot = [&] {
    before.clear();
    for (int r = 3; r <= 44; ++r)
      for (int c = 1; c <= 80; ++c)
        before.push_back(col.at(r, c).state == zolt::CELL_ALIVE);
  };
  const auto started = clock_type::now();
  while (run.generations < limit) {
    if (count_bytes) snapshot();
    col.step();
    ++run.generations;
    if (count_bytes) {
      std::size_t i = 0;
      for (int r = 3; r <= 44; ++r)
        for (int c = 1; c <= 80; ++c, ++i)
          if (before[i] != (col.at(r, c).state == zolt::CELL_ALIVE)) {
            char seq[24];
            run.naive_bytes += std::snprintf(seq, sizeof seq, "\x1b[%d;%dH", r - 1, c) + 1;
          }
    }
    if (col.live_count() == 0 || (col.births() == 0 && col.deaths() == 0)) break;
  }
  run.seconds = std::chrono::duration<double>(clock_type::now() - started).count();
  return run;
}

// Figure: a run at pause 0 through the terminal, for 20 s of wall time, then stopped with a
// key (a dense soup burns for a few thousand generations and leaves ash with oscillators,
// which runs on). The headless engine runs the same soup for the same generations.
void run_at_pause_0(scoreboard& board) {
  constexpr unsigned SEED = 1;
  const cells live = soup(SEED);
  zolt_session z(pattern_file(live));
  z.start();
  z.load_first();
  // The first generation pauses 10 ticks; "<" makes the rest run at pause 0.
  z.expect(z.term.wait_for([](const vterm_terminal& t) { return zolt_session::generation(t) >= 1; },
                           WAIT),
           "the run");
  z.term.send("<");
  long g0 = 0, writes0 = 0, writes1 = 0;
  std::size_t bytes0 = 0;
  clock_type::time_point t0;
  z.expect(z.term.wait_for(
               [&](const vterm_terminal& t) {
                 g0 = zolt_session::generation(t);
                 bytes0 = t.bytes_received();
                 writes0 = z.write_calls();
                 t0 = clock_type::now();
                 return g0 >= 2;
               },
               WAIT),
           "pause 0");
  clock_type::time_point t1;
  std::size_t bytes1 = 0;
  const auto ended = [&](const vterm_terminal& t) {
    t1 = clock_type::now();
    bytes1 = t.bytes_received();
    writes1 = z.write_calls();
    return t.row_text(42).find("Would you like") != std::string::npos;
  };
  if (!z.term.wait_for(ended, 20s)) {
    z.term.send("x");
    z.expect(z.term.wait_for(ended, WAIT), "the end of the run");
  }
  const long g1 = zolt_session::generation(z.term);
  const double seconds = std::chrono::duration<double>(t1 - t0).count();
  const double rate = static_cast<double>(g1 - g0) / seconds;
  const double bytes_per_gen = static_cast<double>(bytes1 - bytes0) / static_cast<double>(g1 - g0);
  z.term.send("n");
  z.term.wait_exit(WAIT);

  // The headless engine on the same generations, the best of three, and the naive writer's
  // bytes for the generations the terminal run made at pause 0.
  double headless_rate = 0;
  for (int i = 0; i < 3; ++i) {
    const headless_run h = run_headless(live, g1, false);
    headless_rate = std::max(headless_rate, static_cast<double>(h.generations) / h.seconds);
  }
  // The naive writer is counted over the first NAIVE_WINDOW generations at pause 0 at most:
  // a fast run makes too many to redo one by one, and the ash they end in repeats itself.
  constexpr long NAIVE_WINDOW = 200'000;
  const long naive_end = std::min(g1, g0 + NAIVE_WINDOW);
  const headless_run all = run_headless(live, naive_end, true);
  const headless_run first = run_headless(live, g0, true);
  const double naive = (all.naive_bytes - first.naive_bytes) / static_cast<double>(naive_end - g0);

  std::printf("(soup seed %u: %ld generations at pause 0 in %.2f s)\n", SEED, g1 - g0, seconds);
  board.report("run at pause 0: generations/s", format("%.0f", rate),
               format("headless %.0f, ratio %.2f (>= 0.8)", headless_rate, rate / headless_rate),
               rate >= 0.8 * headless_rate);
  // Frames are shown at most every 8.3 ms; one write each leaves at most 120 a second.
  const double writes_per_second = static_cast<double>(writes1 - writes0) / seconds;
  board.report("run at pause 0: write calls/s", format("%.0f", writes_per_second),
               format("%.0f bytes each, %.0f bytes/s (at most one per frame: <= 121)",
                      static_cast<double>(bytes1 - bytes0) / static_cast<double>(writes1 - writes0),
                      static_cast<double>(bytes1 - bytes0) / seconds),
               writes_per_second <= 121);
  board.report("run at pause 0: bytes/generation", format("%.2f", bytes_per_gen),
               format("naive %.1f, ratio %.4f (<= 0.5)", naive, bytes_per_gen / naive),
               bytes_per_gen <= 0.5 * naive);
}

// Figure: CPU while the program waits, over 10 s of wall time in each state.
void idle(scoreboard& board) {
  const auto measure = [&board](zolt_session& z, const char* state) {
    std::this_thread::sleep_for(1s);
    const double before = z.cpu_seconds();
    const auto started = clock_type::now();
    z.term.settle(10s, 11s);
    const double wall = std::chrono::duration<double>(clock_type::now() - started).count();
    const double percent = 100.0 * (z.cpu_seconds() - before) / wall;
    board.report((std::string("idle: ") + state).c_str(), format("%.3f %% of a core", percent),
                 "goal < 1 %", percent < 1.0);
  };
  // The run at pause 255 takes about two minutes to reach: each generation reads one ">".
  zolt_session slow;
  slow.start();
  slow.run_blinker();
  // The keyboard buffer holds 15 keys: the 16th goes once the first has been read.
  slow.term.send(std::string(15, '>'));
  slow.expect(slow.term.wait_for(
                  [](const vterm_terminal& t) { return zolt_session::generation(t) >= 2; }, 60s),
              "the first speed key read");
  slow.term.send(">");

  {
    zolt_session z;
    z.start();
    z.main_menu();
    measure(z, "main menu");
    z.create();
    measure(z, "editor, no mouse movement");
  }
  {
    zolt_session z(pattern_file({{10, 20}, {10, 21}, {10, 22}}));
    z.start();
    z.picker();
    measure(z, "list screen");
  }
  {
    zolt_session z;
    z.start();
    z.run_blinker();
    z.stop_run();
    measure(z, "run-again question");
  }
  // pause_ticks reaches 255 after 16 generations.
  slow.expect(slow.term.wait_for(
                  [](const vterm_terminal& t) { return zolt_session::generation(t) >= 17; }, 200s),
              "pause 255");
  measure(slow, "run at pause 255");
}

// Figure: the pauses of a run at pause 10, from the terminal's output.
void pacing(scoreboard& board) {
  zolt_session z;
  z.start();
  z.run_blinker();
  std::vector<clock_type::time_point> shown;
  long last = 0;
  z.term.wait_for(
      [&](const vterm_terminal& t) {
        const long g = zolt_session::generation(t);
        if (g != last) {
          last = g;
          shown.push_back(clock_type::now());
        }
        return shown.size() > 25;
      },
      60s);
  z.term.send("x");
  std::vector<double> pauses;
  for (std::size_t i = 2; i < shown.size(); ++i)  // the first waits began mid-tick
    pauses.push_back(ms(shown[i] - shown[i - 1]));
  const double tick = 65536.0 / 1193182.0 * 1000.0;
  const auto [lo, hi] = std::minmax_element(pauses.begin(), pauses.end());
  const double median = percentile(pauses, 0.5);
  board.report("pacing at pause 10: each pause", format("%.1f to %.1f ms", *lo, *hi),
               format("9 to 10 ticks: %.1f to %.1f ms", 9 * tick, 10 * tick),
               *lo >= 9 * tick - 1 && *hi <= 10 * tick + 1);
  board.report("pacing at pause 10: median", format("%.2f ms", median),
               format("10 ticks %.2f ms, off by %.2f ms (< 5)", 10 * tick, median - 10 * tick),
               std::abs(median - 10 * tick) < 5);
}

// Figure: from a key written to the terminal to the screen change it causes.
void response(scoreboard& board) {
  const auto time_keys = [](zolt_session& z, const std::function<std::string(int)>& key,
                            const std::function<bool(const vterm_terminal&, int)>& changed) {
    std::vector<double> samples;
    for (int i = 0; i < 200; ++i) {
      z.term.settle(5ms, 200ms);
      const auto sent = clock_type::now();
      z.term.send(key(i));
      clock_type::time_point seen;
      if (!z.term.wait_for(
              [&](const vterm_terminal& t) {
                seen = clock_type::now();
                return changed(t, i);
              },
              WAIT))
        throw std::runtime_error("no response to a key");
      samples.push_back(ms(seen - sent));
    }
    return samples;
  };
  const auto show = [&board](const char* figure, const std::vector<double>& s) {
    const double p99 = percentile(s, 0.99);
    board.report(figure, format("median %.2f, p99 %.2f ms", percentile(s, 0.5), p99),
                 "goal p99 < 5 ms", p99 < 5.0);
  };
  {
    // A key that is no option rings the bell.
    zolt_session z;
    z.start();
    z.main_menu();
    int bells = 0;
    show("response: main-menu key", time_keys(
                                        z, [](int) { return "x"; },
                                        [&](const vterm_terminal& t, int i) {
                                          bells = t.bell_count();
                                          return bells >= i + 1;
                                        }));
  }
  {
    zolt_session z;
    z.start();
    z.run_blinker();
    z.run_again();
    z.create();
    z.play_menu();
    const int base = z.term.bell_count();
    show("response: play-menu key",
         time_keys(
             z, [](int) { return "x"; },
             [&](const vterm_terminal& t, int i) { return t.bell_count() >= base + i + 1; }));
  }
  {
    // At pause 0, "<" and "," both keep the pause at 0; each is echoed at line 1, column 1.
    zolt_session z;
    z.start();
    z.run_blinker();
    z.term.send("<");
    z.expect(z.term.wait_for([](const vterm_terminal& t) { return t.cell(1, 1).ch == U'<'; }, WAIT),
             "pause 0");
    show("response: speed key at pause 0", time_keys(
                                               z, [](int i) { return i % 2 ? "<" : ","; },
                                               [](const vterm_terminal& t, int i) {
                                                 return t.cell(1, 1).ch == (i % 2 ? U'<' : U',');
                                               }));
  }
}

// Figure: from exec to the complete title screen, and peak memory over a typical session.
void startup(scoreboard& board) {
  std::vector<double> samples;
  for (int i = 0; i < 30; ++i) {
    zolt_session z;
    const auto started = clock_type::now();
    z.start();
    z.main_menu();
    samples.push_back(ms(clock_type::now() - started));
    z.term.send("5");
    z.term.wait_exit(WAIT);
  }
  const double median = percentile(samples, 0.5);
  board.report("start-up to the main menu",
               format("median %.1f ms, p90 %.1f", median, percentile(samples, 0.9)),
               "goal median < 30 ms", median < 30);

  // Create and save, play, run again, load it, run: peak resident memory at the end.
  zolt_session z;
  z.start();
  z.run_blinker();
  z.run_again();
  z.create();
  z.term.send(left_click(10, 20));
  z.save_dialog();
  z.term.send("ONE\rOne cell\r1");
  z.expect(z.term.wait_for_text("This colony has died out.", WAIT), "the end of the run");
  z.term.send("y");
  z.load_first();
  z.expect(z.term.wait_for_text("This colony has died out.", WAIT), "the end of the run");
  const long peak = z.peak_kib();
  z.term.send("n");
  z.term.wait_exit(WAIT);
  board.report("peak resident memory, a session", format("%.2f MiB", peak / 1024.0), "goal < 8 MiB",
               peak >= 0 && peak < 8 * 1024);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> figures(argv + 1, argv + argc);
  if (figures.empty()) figures = {"startup", "response", "pacing", "run", "idle"};
  std::printf("%-34s %-26s %-34s %s\n", "figure", "measured", "comparison", "result");
  scoreboard board;
  try {
    for (const std::string& f : figures) {
      if (f == "run") {
        run_at_pause_0(board);
      } else if (f == "idle") {
        idle(board);
      } else if (f == "pacing") {
        pacing(board);
      } else if (f == "response") {
        response(board);
      } else if (f == "startup") {
        startup(board);
      } else {
        std::fprintf(stderr, "unknown figure %s\n", f.c_str());
        return 2;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zolt_terminal_bench: %s\n", e.what());
    return 1;
  }
  return board.all_goals_met ? 0 : 1;
}
