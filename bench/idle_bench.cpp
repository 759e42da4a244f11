// How much CPU the program burns while it waits for the user: runs zolt_idle_probe on a
// pseudo-terminal of 80 x 43, once blocked in a keyboard read and once polling the mouse
// as the editor does, and prints its CPU time as a share of one core against the goal.
// Exits 1 when a mode misses the goal or the probe could not be measured.
//
//   zolt_idle_bench [path/to/zolt_idle_probe]

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

using clock_type = std::chrono::steady_clock;
using std::chrono::duration;

constexpr auto STARTUP = std::chrono::seconds(1);
constexpr auto SAMPLE = std::chrono::seconds(5);
constexpr double GOAL_PERCENT = 1.0;

struct measurement {
  std::optional<double> percent;  // of one core, over the sample
  double wakeups = 0;             // per second: how often the probe stopped waiting
  std::string problem;            // why there is no figure
};

// Reads and drops what the probe writes until deadline, so that it never blocks on output.
// False when the terminal has closed: the probe has gone.
bool drain_until(int master, clock_type::time_point deadline) {
  char buf[4096];
  while (true) {
    const auto left = deadline - clock_type::now();
    if (left <= clock_type::duration::zero()) return true;
    pollfd fd{master, POLLIN, 0};
    const int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    const int n = poll(&fd, 1, ms);
    if (n < 0 && errno != EINTR) return false;
    if (n <= 0) continue;
    const ssize_t got = read(master, buf, sizeof buf);
    // Linux gives EIO once no process holds the slave side open.
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return false;
  }
}

// The process's CPU time (user and system, all threads), to the nanosecond.
std::optional<double> cpu_seconds(clockid_t clock) {
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) return std::nullopt;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Times the probe has been switched out, which counts its waits: a probe that is idle but
// wakes too often shows here before it shows in its CPU time.
long context_switches(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return 0;
  long total = 0, n = 0;
  char line[256];
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::sscanf(line, "voluntary_ctxt_switches: %ld", &n) == 1 ||
        std::sscanf(line, "nonvoluntary_ctxt_switches: %ld", &n) == 1)
      total += n;
  std::fclose(f);
  return total;
}

[[noreturn]] void exec_probe(int slave, const char* probe, const char* mode) {
  // A session of its own with the slave as controlling terminal, as in a terminal window.
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  for (int fd = 0; fd <= 2; ++fd)
    dup2(slave, fd);
  if (slave > 2) close(slave);
  setenv("TERM", "xterm-256color", 1);
  setenv("LANG", "C.UTF-8", 1);
  unsetenv("LC_ALL");
  execl(probe, probe, mode, static_cast<char*>(nullptr));
  std::fprintf(stderr, "cannot run %s: %s\n", probe, std::strerror(errno));
  _exit(127);
}

std::string describe_exit(int status) {
  if (WIFEXITED(status)) return "probe exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "probe died of signal " + std::to_string(WTERMSIG(status));
  return "probe ended";
}

// Ends the probe: SIGTERM lets it give the terminal back, SIGKILL if it does not go.
int stop_probe(pid_t pid, int master) {
  kill(pid, SIGTERM);
  const auto give_up = clock_type::now() + std::chrono::seconds(2);
  int status = 0;
  while (true) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return status;
    if (clock_type::now() >= give_up) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return status;
    }
    drain_until(master, clock_type::now() + std::chrono::milliseconds(20));
  }
}

measurement failure(const char* call) {
  measurement m;
  m.problem = std::string(call) + ": " + std::strerror(errno);
  return m;
}

measurement measure(const char* probe, const char* mode) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return failure("openpty");
  winsize ws{};
  ws.ws_row = 43;
  ws.ws_col = 80;
  ioctl(slave, TIOCSWINSZ, &ws);

  const pid_t pid = fork();
  if (pid < 0) {
    measurement m = failure("fork");
    close(master);
    close(slave);
    return m;
  }
  if (pid == 0) {
    close(master);
    exec_probe(slave, probe, mode);
  }
  close(slave);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  measurement m;
  clockid_t clock{};
  bool alive = drain_until(master, clock_type::now() + STARTUP);
  if (alive && clock_getcpuclockid(pid, &clock) == 0) {
    const auto t0 = clock_type::now();
    const std::optional<double> cpu0 = cpu_seconds(clock);
    const long switches0 = context_switches(pid);
    alive = drain_until(master, t0 + SAMPLE);
    const std::optional<double> cpu1 = cpu_seconds(clock);
    const long switches1 = context_switches(pid);
    const double wall = duration<double>(clock_type::now() - t0).count();
    if (alive && cpu0 && cpu1) {
      m.percent = 100.0 * (*cpu1 - *cpu0) / wall;
      m.wakeups = static_cast<double>(switches1 - switches0) / wall;
    }
  }

  int status = 0;
  bool ended = !alive;
  if (waitpid(pid, &status, WNOHANG) == pid)
    ended = true;
  else
    status = stop_probe(pid, master);
  close(master);
  if (ended) {
    // A probe that did not last the sample was not idle all along.
    m.percent.reset();
    m.problem = describe_exit(status);
  } else if (!m.percent) {
    m.problem = "cannot read the probe's CPU time";
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const char* probe = argc > 1 ? argv[1] : ZOLT_IDLE_PROBE;
  std::printf("Idle CPU of the program on an 80 x 43 terminal, %lld s sample after %lld s\n",
              static_cast<long long>(SAMPLE.count()), static_cast<long long>(STARTUP.count()));
  std::printf("%-12s %14s %9s %8s  %s\n", "mode", "% of one core", "wakeups/s", "goal", "result");
  bool all_pass = true;
  for (const char* mode : {"read_key", "mouse_poll"}) {
    const measurement m = measure(probe, mode);
    if (m.percent) {
      const bool pass = *m.percent < GOAL_PERCENT;
      all_pass = all_pass && pass;
      std::printf("%-12s %14.3f %9.0f %6s %%  %s\n", mode, *m.percent, m.wakeups, "< 1",
                  pass ? "PASS" : "FAIL");
    } else {
      all_pass = false;
      std::printf("%-12s %14s %9s %6s %%  FAIL (%s)\n", mode, "-", "-", "< 1", m.problem.c_str());
    }
    std::fflush(stdout);
  }
  return all_pass ? 0 : 1;
}
