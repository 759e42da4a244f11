// Giving the terminal back on every way out that a signal takes: fatal signals restore it from
// a handler and end the process as they would have; a stop from job control gives it back,
// stops, and takes it over again on the continue. Resizes, stops and continues are read from
// a signalfd where the device waits for input.
#include "terminal/device_impl.h"

#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zolt {

namespace {

// What a signal handler needs to give the terminal back. A handler can reach only static
// storage, so this one record is written when the terminal is taken over and read by the
// handler alone.
struct emergency_restore {
  volatile sig_atomic_t armed = 0;
  int in_fd = -1;
  int out_fd = -1;
  termios saved{};
  std::array<char, 512> bytes{};
  std::size_t length = 0;
};
emergency_restore emergency;

// Every signal whose default action ends the process: each gives the terminal back first,
// then ends the process as it would have. SIGXFSZ is not among them: it is ignored, so that
// a write over the file size limit fails with EFBIG and the save reports it.
std::vector<int> fatal_signals() {
  std::vector<int> sigs = {SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                           SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                           SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    sigs.push_back(sig);
  return sigs;
}

// The signals read from the signalfd rather than by a handler: resizes always; a stop from
// job control and the continue after it when the device handles signals.
sigset_t watched_signals(bool job_control) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGWINCH);
  if (job_control) {
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
  }
  return set;
}

extern "C" void restore_and_reraise(int sig) {
  if (emergency.armed) {
    emergency.armed = 0;
    ssize_t ignored = write(emergency.out_fd, emergency.bytes.data(), emergency.length);
    (void)ignored;
    tcsetattr(emergency.in_fd, TCSANOW, &emergency.saved);
  }
  // The handler was installed with SA_RESETHAND: the default action ends the process.
  raise(sig);
}

}  // namespace

bool terminal_device::impl::save_modes(std::string& error) {
  if (tcgetattr(opts.in_fd, &emergency.saved) != 0) {
    error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void terminal_device::impl::watch_signals() {
  // Resizes, stops and continues arrive through a signalfd, so no handler and no global
  // flag are needed: they are acted on where the device waits for input.
  watched = watched_signals(opts.handle_signals);
  pthread_sigmask(SIG_BLOCK, &watched, &old_mask);
  wake_fd = signalfd(-1, &watched, SFD_NONBLOCK | SFD_CLOEXEC);
}

void terminal_device::impl::record_restore_bytes(const std::string& bytes) {
  const std::size_t length = std::min(bytes.size(), emergency.bytes.size());
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length),
            emergency.bytes.begin());
  emergency.length = length;
  emergency.in_fd = opts.in_fd;
  emergency.out_fd = opts.out_fd;
}

void terminal_device::impl::arm_signals() {
  emergency.armed = 1;
  struct sigaction sa {};
  sa.sa_handler = restore_and_reraise;
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  for (const int sig : fatal_signals()) {
    struct sigaction old {};
    // A signal ignored by whoever started us (nohup, a shell's background job) stays
    // ignored; one the C library keeps for itself refuses a handler.
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    if (sigaction(sig, &sa, nullptr) == 0) old_actions.emplace_back(sig, old);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &old_xfsz);
  took_signals = true;
}

void terminal_device::impl::disarm_signals() {
  emergency.armed = 0;
}

void terminal_device::impl::release_signals() {
  if (took_signals) {
    for (const auto& [sig, old] : old_actions)
      sigaction(sig, &old, nullptr);
    sigaction(SIGXFSZ, &old_xfsz, nullptr);
  }
  if (wake_fd >= 0) {
    close(wake_fd);
    // A resize or a stop that came meanwhile is dropped with the mask, not left to act on
    // the process once it is unblocked.
    timespec zero{};
    while (sigtimedwait(&watched, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  }
}

void terminal_device::impl::take_signals() {
  bool stop = false, continued = false;
  signalfd_siginfo info;
  while (read(wake_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo == SIGTSTP) stop = true;
    if (info.ssi_signo == SIGCONT) continued = true;
  }
  if (!stop && !continued) return;
  // Stopped from outside (SIGSTOP) and continued: the shell may have changed the modes and
  // the screen meanwhile, so the terminal is given back and taken over again all the same.
  // While the shell has the terminal, a fatal signal just ends the process: there is
  // nothing of ours on the terminal to give back.
  const sig_atomic_t armed = emergency.armed;
  emergency.armed = 0;
  leave_terminal();
  if (stop) stop_process();
  retake_terminal();
  emergency.armed = armed;
  // The continue that woke us is part of the same stop.
  while (read(wake_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
  }
}

void terminal_device::impl::leave_terminal() {
  mouse_reporting(false);
  curs_set(1);
  cursor_mode = -1;
  endwin();
}

void terminal_device::impl::stop_process() {
  // Stopped as job control stops any program: by SIGTSTP's default action, which the
  // kernel skips for a process group that no shell could continue.
  struct sigaction stop {
  }, old{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &old);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  raise(SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);  // the stop happens here
  pthread_sigmask(SIG_BLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &old, nullptr);
}

void terminal_device::impl::retake_terminal() {
  // The modes the shell left are the ones to give back next time.
  def_shell_mode();
  tcgetattr(opts.in_fd, &emergency.saved);
  // The next refresh takes the terminal over again (modes, alternate screen); the caller
  // draws everything anew.
  refresh();
  mouse_reporting(true);
  shown_lines = 0;
}

}  // namespace zolt
