#include "tests/support/vterm_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "pc/attribute.h"
#include "tests/support/exec_arguments.h"

namespace zolt::testing {

namespace {

using clock_type = std::chrono::steady_clock;

// How long the reader may spend writing one query answer back before dropping it: a child
// that never reads its input must not stall the reader.
constexpr std::chrono::milliseconds REPLY_TIMEOUT{1000};
constexpr std::chrono::milliseconds SEND_TIMEOUT{5000};
// libvterm marks the right half of a wide character with this code point.
constexpr std::uint32_t WIDE_CONTINUATION = 0xFFFFFFFF;
// What drain() writes through the slave: an application program command no program sends,
// taken out of the output before anything reads it.
constexpr std::string_view DRAIN_MARK = "\x1b_zolt-harness-drain\x1b\\";

class unique_fd {
 public:
  unique_fd() = default;
  explicit unique_fd(int fd) : fd_(fd) {}
  ~unique_fd() { reset(); }
  unique_fd(const unique_fd&) = delete;
  unique_fd& operator=(const unique_fd&) = delete;
  unique_fd& operator=(unique_fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct vterm_deleter {
  void operator()(VTerm* vt) const { vterm_free(vt); }
};

[[noreturn]] void throw_errno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void set_window_size(int fd, int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (::ioctl(fd, TIOCSWINSZ, &size) != 0) throw_errno("TIOCSWINSZ");
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Nearest of the 16 ANSI colours in this terminal's own palette (the PC's), so a program that
// picks direct or 256-palette colours can still be checked against the colour numbers it means.
int nearest_ansi(const VTermScreen* screen, const rgb& c) {
  int best = 0;
  long best_distance = LONG_MAX;
  for (int i = 0; i < 16; ++i) {
    VTermColor p;
    vterm_color_indexed(&p, static_cast<std::uint8_t>(i));
    vterm_screen_convert_color_to_rgb(screen, &p);
    const long dr = long{p.rgb.red} - c.r;
    const long dg = long{p.rgb.green} - c.g;
    const long db = long{p.rgb.blue} - c.b;
    const long distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

void read_colour(const VTermScreen* screen, const VTermColor& c, int& index, bool& is_default,
                 std::optional<rgb>& exact, int& sent_index) {
  // The screen keeps indexed colours indexed; only the defaults and direct colours are RGB.
  is_default = (c.type & VTERM_COLOR_DEFAULT_MASK) != 0;
  if (!is_default && VTERM_COLOR_IS_INDEXED(&c)) sent_index = c.indexed.idx;
  if (is_default) {
    index = -1;
  } else if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) {
    index = c.indexed.idx;
  } else {
    VTermColor shown = c;
    vterm_screen_convert_color_to_rgb(screen, &shown);
    exact = rgb{shown.rgb.red, shown.rgb.green, shown.rgb.blue};
    index = nearest_ansi(screen, *exact);
  }
}

// Runs in the forked child, so only async-signal-safe calls until execve.
[[noreturn]] void exec_child(int slave, char* const* argv, char* const* envp, long max_fd) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  // Ignored signals survive execve; a terminal starts its shell with none of them.
  for (int sig = 1; sig < NSIG; ++sig)
    sigaction(sig, &fallback, nullptr);

  if (setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) _exit(127);
  for (int fd = 0; fd <= 2; ++fd) {
    // dup2 onto itself would leave close-on-exec set.
    if (fd == slave ? fcntl(fd, F_SETFD, 0) != 0 : dup2(slave, fd) < 0) _exit(127);
  }
  if (close_range(3, ~0U, 0) != 0) {
    for (long fd = 3; fd < max_fd; ++fd)
      ::close(static_cast<int>(fd));
  }
  execve(argv[0], argv, envp);
  _exit(127);
}

}  // namespace

struct vterm_terminal::impl {
  unique_fd master;
  unique_fd slave;
  unique_fd wake_read;  // written once to stop the reader
  unique_fd wake_write;
  std::unique_ptr<VTerm, vterm_deleter> vt;
  VTermScreen* screen = nullptr;
  VTermScreenCallbacks callbacks{};  // libvterm keeps a pointer to it

  // Guards vt and all the fields down to `replies`. Recursive so that a wait_for predicate
  // can call the public read-back functions while the lock is held.
  mutable std::recursive_mutex mutex;
  std::condition_variable_any output_arrived;
  int rows = 0;
  int cols = 0;
  std::size_t bytes = 0;
  std::string output;  // the first MAX_KEPT_OUTPUT bytes, as read
  clock_type::time_point last_output = clock_type::now();
  bool cursor_visible = true;
  bool alt_screen = false;
  int mouse_mode = 0;
  std::string title;
  int bells = 0;
  std::string replies;  // answers to queries, written back once the lock is released
  // DEC private modes as last set or reset (CSI ? N h / l), read from the raw output:
  // libvterm folds the mouse modes into one value, and a test must see each of them.
  std::map<int, bool> private_modes;
  std::string mode_tail;  // a mode sequence cut by the end of a chunk
  // drain()'s marks written through the slave, those that came back, and the start of one
  // cut by the end of a chunk.
  std::size_t marks_sent = 0;
  std::size_t marks_seen = 0;
  std::string mark_tail;

  std::mutex write_mutex;  // keeps send() and replies from interleaving on the master

  // Touched only by the test's own thread.
  pid_t child = -1;
  bool child_reaped = false;
  int child_status = 0;

  std::thread reader;

  static int on_settermprop(VTermProp prop, VTermValue* val, void* user) {
    auto& self = *static_cast<impl*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        self.cursor_visible = val->boolean != 0;
        break;
      case VTERM_PROP_ALTSCREEN:
        self.alt_screen = val->boolean != 0;
        break;
      case VTERM_PROP_MOUSE:
        self.mouse_mode = val->number;
        break;
      case VTERM_PROP_TITLE:
        self.title = val->string ? val->string : "";
        break;
      default:
        break;
    }
    return 1;  // accepted: libvterm only switches to the alternate screen when told so
  }

  static int on_bell(void* user) {
    ++static_cast<impl*>(user)->bells;
    return 1;
  }

  static void on_output(const char* bytes, std::size_t len, void* user) {
    static_cast<impl*>(user)->replies.append(bytes, len);
  }

  bool write_all(std::string_view data, std::chrono::milliseconds timeout) {
    const auto deadline = clock_type::now() + timeout;
    std::lock_guard lock(write_mutex);
    while (!data.empty()) {
      const ssize_t n = ::write(master.get(), data.data(), data.size());
      if (n > 0) {
        data.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) return false;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
      if (left.count() <= 0) return false;
      pollfd p{master.get(), POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(left.count()) + 1);
    }
    return true;
  }

  // libvterm 0.1 leaves a repeat (REP, CSI n b) that stops short of the right margin with a
  // wrap pending, so that the next character lands on the next line; xterm, whose sequence it
  // is, does not. ncurses uses it for runs of one character, such as a line across the whole
  // screen. So each repeat goes to libvterm on its own, and one that stopped short is followed
  // by a cursor position to where it stopped, which clears the pending wrap.
  std::string held;  // a control sequence cut by the end of a chunk, or a lone Esc

  void write_to_vterm(std::string_view data) {
    if (!data.empty()) vterm_input_write(vt.get(), data.data(), data.size());
  }

  void write_repairing_repeats(std::string_view chunk) {
    std::string data = std::exchange(held, {});
    data.append(chunk);
    std::string_view rest = data;
    for (;;) {
      const std::size_t esc = rest.find('\x1b');
      if (esc == std::string_view::npos) break;
      std::size_t end = esc + 1;
      if (end < rest.size() && rest[end] == '[') {
        ++end;
        while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9')
          ++end;
      }
      if (end == rest.size()) {
        write_to_vterm(rest.substr(0, esc));
        held = rest.substr(esc);
        return;
      }
      if (rest[end] != 'b' || rest[esc + 1] != '[') {
        write_to_vterm(rest.substr(0, esc + 1));
        rest.remove_prefix(esc + 1);
        continue;
      }
      write_to_vterm(rest.substr(0, esc));
      VTermState* state = vterm_obtain_state(vt.get());
      VTermPos before{};
      vterm_state_get_cursorpos(state, &before);
      const std::string_view digits = rest.substr(esc + 2, end - esc - 2);
      const long count = digits.empty() ? 1 : std::min(std::stol(std::string(digits)), 100000L);
      write_to_vterm(rest.substr(esc, end + 1 - esc));
      if (before.col + std::max(count, 1L) < cols) {
        VTermPos after{};
        vterm_state_get_cursorpos(state, &after);
        write_to_vterm("\x1b[" + std::to_string(after.row + 1) + ";" +
                       std::to_string(after.col + 1) + "H");
      }
      rest.remove_prefix(end + 1);
    }
    write_to_vterm(rest);
  }

  void track_private_modes(std::string_view chunk) {
    std::string data = std::exchange(mode_tail, {});
    data.append(chunk);
    std::size_t at = 0;
    while ((at = data.find("\x1b[?", at)) != std::string::npos) {
      std::size_t end = at + 3;
      std::vector<int> modes(1, 0);
      while (end < data.size() && ((data[end] >= '0' && data[end] <= '9') || data[end] == ';')) {
        if (data[end] == ';') {
          modes.push_back(0);
        } else {
          modes.back() = std::min(modes.back() * 10 + (data[end] - '0'), 100000);
        }
        ++end;
      }
      if (end == data.size()) {
        if (end - at < 64) mode_tail = data.substr(at);
        return;
      }
      if (data[end] == 'h' || data[end] == 'l') {
        for (int mode : modes)
          private_modes[mode] = data[end] == 'h';
      }
      at = end;
    }
    // An Esc or "Esc [" at the very end may begin a mode sequence.
    const std::size_t esc = data.rfind('\x1b');
    if (esc != std::string::npos && data.size() - esc < 3) mode_tail = data.substr(esc);
  }

  // The chunk without drain()'s marks, each counted as seen. Only looked for while one is on
  // its way, so output is never held back otherwise.
  std::string take_marks(std::string_view chunk) {
    std::string data = std::exchange(mark_tail, {});
    data.append(chunk);
    while (marks_seen < marks_sent) {
      const std::size_t at = data.find(DRAIN_MARK);
      if (at == std::string::npos) break;
      data.erase(at, DRAIN_MARK.size());
      ++marks_seen;
    }
    if (marks_seen < marks_sent) {
      for (std::size_t n = std::min(data.size(), DRAIN_MARK.size() - 1); n > 0; --n) {
        if (std::string_view(data).substr(data.size() - n) == DRAIN_MARK.substr(0, n)) {
          mark_tail = data.substr(data.size() - n);
          data.resize(data.size() - n);
          break;
        }
      }
    }
    return data;
  }

  void feed(const char* raw, std::size_t raw_len) {
    std::string answers;
    {
      std::lock_guard lock(mutex);
      std::string_view chunk(raw, raw_len);
      std::string unmarked;
      if (marks_seen < marks_sent || !mark_tail.empty()) {
        unmarked = take_marks(chunk);
        chunk = unmarked;
      }
      if (!chunk.empty()) {
        track_private_modes(chunk);
        write_repairing_repeats(chunk);
        bytes += chunk.size();
        if (output.size() < vterm_terminal::MAX_KEPT_OUTPUT)
          output.append(chunk.substr(0, vterm_terminal::MAX_KEPT_OUTPUT - output.size()));
        last_output = clock_type::now();
      }
      answers.swap(replies);
    }
    output_arrived.notify_all();
    if (!answers.empty()) write_all(answers, REPLY_TIMEOUT);
  }

  void read_loop() {
    std::array<char, 16384> buffer;
    bool master_open = true;
    for (;;) {
      std::array<pollfd, 2> fds{{{wake_read.get(), POLLIN, 0}, {-1, POLLIN, 0}}};
      if (master_open) fds[1].fd = master.get();
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[0].revents != 0) return;
      if (fds[1].revents == 0) continue;
      const ssize_t n = ::read(master.get(), buffer.data(), buffer.size());
      if (n > 0) {
        feed(buffer.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        // EIO once no slave is open: nothing more can arrive, so stop watching.
        master_open = false;
      }
    }
  }

  void check_position(int row, int col) const {
    if (row < 0 || row >= rows || col < 0 || col >= cols) {
      throw std::out_of_range("vterm_terminal: position outside the screen");
    }
  }

  VTermScreenCell get_cell(int row, int col) const {
    check_position(row, col);
    VTermScreenCell c{};
    vterm_screen_get_cell(screen, VTermPos{row, col}, &c);
    return c;
  }
};

vterm_terminal::vterm_terminal(int rows, int cols) : impl_(std::make_unique<impl>()) {
  if (rows <= 0 || cols <= 0) throw std::invalid_argument("vterm_terminal: bad size");
  impl& s = *impl_;
  s.rows = rows;
  s.cols = cols;

  // No controlling terminal is taken on either side: only a spawned child gets one.
  s.master = unique_fd(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (s.master.get() < 0) throw_errno("posix_openpt");
  if (grantpt(s.master.get()) != 0) throw_errno("grantpt");
  if (unlockpt(s.master.get()) != 0) throw_errno("unlockpt");
  std::array<char, 128> name{};
  if (ptsname_r(s.master.get(), name.data(), name.size()) != 0) throw_errno("ptsname_r");
  s.slave = unique_fd(::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (s.slave.get() < 0) throw_errno("open pty slave");
  // Non-blocking so that send() can give up on a child that never reads.
  const int flags = fcntl(s.master.get(), F_GETFL);
  if (flags < 0 || fcntl(s.master.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    throw_errno("fcntl O_NONBLOCK");
  }
  set_window_size(s.master.get(), rows, cols);

  std::array<int, 2> wake{};
  if (pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) throw_errno("pipe2");
  s.wake_read = unique_fd(wake[0]);
  s.wake_write = unique_fd(wake[1]);

  s.vt.reset(vterm_new(rows, cols));
  if (!s.vt) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(s.vt.get(), 1);
  vterm_output_set_callback(s.vt.get(), &impl::on_output, &s);
  s.screen = vterm_obtain_screen(s.vt.get());
  s.callbacks.settermprop = &impl::on_settermprop;
  s.callbacks.bell = &impl::on_bell;
  vterm_screen_set_callbacks(s.screen, &s.callbacks, &s);
  vterm_screen_enable_altscreen(s.screen, 1);
  vterm_screen_reset(s.screen, 1);
  // The 16 ANSI colours are the PC's, in their ANSI order, as a user who wants the PC's
  // colours would set them.
  constexpr int PC_OF_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t v =
        pc::TEXT_PALETTE[static_cast<std::size_t>(PC_OF_ANSI[i % 8] + i / 8 * 8)];
    VTermColor colour;
    vterm_color_rgb(&colour, static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                    static_cast<std::uint8_t>(v));
    vterm_state_set_palette_color(vterm_obtain_state(s.vt.get()), i, &colour);
  }

  s.reader = std::thread([&s] { s.read_loop(); });
}

vterm_terminal::~vterm_terminal() {
  impl& s = *impl_;
  if (s.child > 0 && !s.child_reaped) {
    // As a closing terminal window does; the pid as well, in case setsid has not run yet.
    for (int sig : {SIGHUP, SIGCONT}) {
      ::kill(-s.child, sig);
      ::kill(s.child, sig);
    }
    bool exited = false;
    try {
      exited = wait_exit(KILL_GRACE).has_value();
    } catch (const std::system_error&) {
      // Already gone from under us: nothing left to reap.
      exited = true;
    }
    if (!exited) {
      ::kill(-s.child, SIGKILL);
      ::kill(s.child, SIGKILL);
      int status = 0;
      while (::waitpid(s.child, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  const char stop = 0;
  while (::write(s.wake_write.get(), &stop, 1) < 0 && errno == EINTR) {
  }
  s.reader.join();
}

int vterm_terminal::master_fd() const {
  return impl_->master.get();
}
int vterm_terminal::slave_fd() const {
  return impl_->slave.get();
}

int vterm_terminal::rows() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->rows;
}

int vterm_terminal::cols() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->cols;
}

pid_t vterm_terminal::spawn(const std::vector<std::string>& argv,
                            const std::vector<std::string>& env) {
  impl& s = *impl_;
  if (argv.empty()) throw std::invalid_argument("vterm_terminal::spawn: empty argv");
  if (s.child > 0 && !s.child_reaped) {
    throw std::logic_error("vterm_terminal::spawn: previous child not reaped");
  }
  // Everything the child needs is prepared before fork: it may not allocate.
  std::vector<char*> args = exec_arguments(argv);
  std::vector<char*> envs = exec_arguments(env);
  const long max_fd = sysconf(_SC_OPEN_MAX);

  const pid_t pid = fork();
  if (pid < 0) throw_errno("fork");
  if (pid == 0) exec_child(s.slave.get(), args.data(), envs.data(), max_fd > 0 ? max_fd : 1024);
  s.child = pid;
  s.child_reaped = false;
  s.child_status = 0;
  return pid;
}

std::optional<int> vterm_terminal::wait_exit(std::chrono::milliseconds timeout) {
  impl& s = *impl_;
  if (s.child <= 0) throw std::logic_error("vterm_terminal::wait_exit: no child spawned");
  const auto deadline = clock_type::now() + timeout;
  while (!s.child_reaped) {
    int status = 0;
    const pid_t r = ::waitpid(s.child, &status, WNOHANG);
    if (r == s.child) {
      s.child_reaped = true;
      s.child_status = status;
    } else if (r < 0 && errno != EINTR) {
      throw_errno("waitpid");
    } else if (clock_type::now() >= deadline) {
      return std::nullopt;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return s.child_status;
}

void vterm_terminal::send(std::string_view bytes) {
  if (!impl_->write_all(bytes, SEND_TIMEOUT)) {
    throw std::runtime_error("vterm_terminal::send: the pty did not take the input");
  }
}

void vterm_terminal::resize(int rows, int cols) {
  if (rows <= 0 || cols <= 0) throw std::invalid_argument("vterm_terminal::resize: bad size");
  impl& s = *impl_;
  {
    std::lock_guard lock(s.mutex);
    vterm_set_size(s.vt.get(), rows, cols);
    s.rows = rows;
    s.cols = cols;
  }
  set_window_size(s.master.get(), rows, cols);
}

bool vterm_terminal::wait_for(const std::function<bool(const vterm_terminal&)>& pred,
                              std::chrono::milliseconds timeout) {
  const auto deadline = clock_type::now() + timeout;
  std::unique_lock lock(impl_->mutex);
  while (!pred(*this)) {
    if (impl_->output_arrived.wait_until(lock, deadline) == std::cv_status::timeout) {
      return pred(*this);
    }
  }
  return true;
}

bool vterm_terminal::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
  return wait_for(
      [text](const vterm_terminal& t) {
        for (int row = 0; row < t.rows(); ++row) {
          if (t.row_text(row).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

bool vterm_terminal::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds max) {
  const auto start = clock_type::now();
  const auto limit = start + max;
  std::unique_lock lock(impl_->mutex);
  for (;;) {
    const auto quiet_at = std::max(impl_->last_output, start) + quiet;
    const auto now = clock_type::now();
    if (now >= quiet_at) return true;
    if (now >= limit) return false;
    impl_->output_arrived.wait_until(lock, std::min(quiet_at, limit));
  }
}

bool vterm_terminal::drain(std::chrono::milliseconds timeout) {
  impl& s = *impl_;
  std::size_t mark = 0;
  {
    std::lock_guard lock(s.mutex);
    mark = ++s.marks_sent;
  }
  // The slave's writes reach the master in order, so the mark comes back after everything
  // written before it.
  std::string_view rest = DRAIN_MARK;
  while (!rest.empty()) {
    const ssize_t n = ::write(s.slave.get(), rest.data(), rest.size());
    if (n > 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR) {
      throw_errno("vterm_terminal::drain: write to the slave");
    }
  }
  return wait_for([&s, mark](const vterm_terminal&) { return s.marks_seen >= mark; }, timeout);
}

std::u32string vterm_terminal::row_text32(int row) const {
  std::lock_guard lock(impl_->mutex);
  impl_->check_position(row, 0);
  std::u32string text;
  for (int col = 0; col < impl_->cols; ++col) {
    const VTermScreenCell c = impl_->get_cell(row, col);
    if (c.chars[0] == WIDE_CONTINUATION) continue;
    if (c.chars[0] == 0) {
      text += U' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i)
      text += c.chars[i];
  }
  return text;
}

std::string vterm_terminal::row_text(int row) const {
  std::string text;
  for (char32_t c : row_text32(row))
    append_utf8(text, c);
  return text;
}

std::string vterm_terminal::screen_text(int first_row, int last_row) const {
  std::lock_guard lock(impl_->mutex);
  std::string text;
  for (int row = first_row; row <= last_row; ++row) {
    std::string line = row_text(row);
    line.erase(line.find_last_not_of(' ') + 1);
    if (row != first_row) text += '\n';
    text += line;
  }
  return text;
}

std::string vterm_terminal::screen_text() const {
  std::lock_guard lock(impl_->mutex);
  return screen_text(0, impl_->rows - 1);
}

cell_info vterm_terminal::cell(int row, int col) const {
  std::lock_guard lock(impl_->mutex);
  const VTermScreenCell c = impl_->get_cell(row, col);
  cell_info info;
  if (c.chars[0] == WIDE_CONTINUATION) {
    info.ch = 0;
    info.width = 0;
  } else {
    info.ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
    info.width = c.width;
  }
  read_colour(impl_->screen, c.fg, info.fg, info.fg_default, info.fg_rgb, info.fg_index);
  read_colour(impl_->screen, c.bg, info.bg, info.bg_default, info.bg_rgb, info.bg_index);
  info.bold = c.attrs.bold != 0;
  info.underline = c.attrs.underline != 0;
  info.blink = c.attrs.blink != 0;
  info.reverse = c.attrs.reverse != 0;
  info.italic = c.attrs.italic != 0;
  return info;
}

int vterm_terminal::cursor_row() const {
  std::lock_guard lock(impl_->mutex);
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt.get()), &pos);
  return pos.row;
}

int vterm_terminal::cursor_col() const {
  std::lock_guard lock(impl_->mutex);
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt.get()), &pos);
  return pos.col;
}

bool vterm_terminal::cursor_visible() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->cursor_visible;
}

bool vterm_terminal::alt_screen() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->alt_screen;
}

int vterm_terminal::mouse_mode() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->mouse_mode;
}

bool vterm_terminal::private_mode(int mode) const {
  std::lock_guard lock(impl_->mutex);
  const auto it = impl_->private_modes.find(mode);
  return it != impl_->private_modes.end() && it->second;
}

std::string vterm_terminal::title() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->title;
}

int vterm_terminal::bell_count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->bells;
}

std::string vterm_terminal::output() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->output;
}

std::size_t vterm_terminal::bytes_received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->bytes;
}

}  // namespace zolt::testing
