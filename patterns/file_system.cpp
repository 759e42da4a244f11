#include "patterns/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <streambuf>
#include <utility>

namespace zolt {
namespace {

// Reads a file descriptor through a buffer of its own and closes it when done. A read error
// ends the stream as the end of the file would.
class fd_reader : public std::streambuf {
 public:
  explicit fd_reader(int fd) : fd_(fd) {}
  ~fd_reader() override { ::close(fd_); }
  fd_reader(const fd_reader&) = delete;
  fd_reader& operator=(const fd_reader&) = delete;

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    ssize_t n;
    do {
      n = ::read(fd_, buffer_.data(), buffer_.size());
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
    return traits_type::to_int_type(*gptr());
  }
  // The bytes of the file past those read, so that a reader can hold the whole file in one
  // allocation of its size; 0 (not known) for anything but a regular file.
  std::streamsize showmanyc() override {
    struct stat st {};
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= at) return 0;
    return static_cast<std::streamsize>(st.st_size - at);
  }

 private:
  int fd_;
  std::array<char, 4096> buffer_{};
};

class fd_istream : public std::istream {
 public:
  explicit fd_istream(int fd) : std::istream(nullptr), reader_(fd) { rdbuf(&reader_); }

 private:
  fd_reader reader_;
};

// Writes all of data to fd; false on any error, a full disk included.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Whether sig ends the process when it comes from outside it (a kill, the terminal, a timer).
// The faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT, SIGSYS) are not among them:
// they come from what the thread itself does, and blocking them would not hold them back.
bool ends_from_outside(int sig) {
  switch (sig) {
    case SIGHUP:
    case SIGINT:
    case SIGQUIT:
    case SIGPIPE:
    case SIGALRM:
    case SIGTERM:
    case SIGUSR1:
    case SIGUSR2:
    case SIGXCPU:
    case SIGVTALRM:
    case SIGPROF:
    case SIGIO:
#ifdef SIGPWR
    case SIGPWR:
#endif
#ifdef SIGSTKFLT
    case SIGSTKFLT:
#endif
      return true;
    default:
      return sig >= SIGRTMIN && sig <= SIGRTMAX;
  }
}

// Holds back, in the calling thread, the signals that would end the process while a
// temporary exists, so that one coming meanwhile waits until the temporary is gone. A signal
// that is ignored is left alone (blocked, it would stay pending and look like one that ends
// the process), and so is one the caller blocks already: it does not act when the cover
// ends, so there is nothing to make way for.
class signal_cover {
 public:
  signal_cover() {
    sigset_t wanted, before;
    sigemptyset(&wanted);
    sigemptyset(&held_);
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
      struct sigaction action {};
      if (ends_from_outside(sig) && ::sigaction(sig, nullptr, &action) == 0 &&
          action.sa_handler != SIG_IGN)
        sigaddset(&wanted, sig);
    }
    if (::pthread_sigmask(SIG_BLOCK, &wanted, &before) != 0) return;
    for (int sig = 1; sig <= SIGRTMAX; ++sig)
      if (sigismember(&wanted, sig) == 1 && sigismember(&before, sig) == 0) sigaddset(&held_, sig);
  }
  ~signal_cover() { end(); }
  signal_cover(const signal_cover&) = delete;
  signal_cover& operator=(const signal_cover&) = delete;

  // True when one of the signals held back has come.
  bool signal_waiting() const {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return false;
    for (int sig = 1; sig <= SIGRTMAX; ++sig)
      if (sigismember(&held_, sig) == 1 && sigismember(&pending, sig) == 1) return true;
    return false;
  }
  // Unblocks what was blocked here, and only that: a signal that came meanwhile acts now.
  void end() {
    if (ended_) return;
    ended_ = true;
    ::pthread_sigmask(SIG_UNBLOCK, &held_, nullptr);
  }

 private:
  sigset_t held_;
  bool ended_ = false;
};

// renameat2 with RENAME_NOREPLACE within one directory; ENOSYS where the C library lacks it.
int rename_no_replace(int dir, const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  return ::renameat2(dir, from, dir, to, RENAME_NOREPLACE);
#else
  (void)dir, (void)from, (void)to;
  errno = ENOSYS;
  return -1;
#endif
}

// Six characters for a temporary's name, different on every call and attempt.
std::string random_suffix(unsigned attempt) {
  static constexpr char CHARS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uint64_t x =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<std::uint64_t>(::getpid()) << 32) ^ attempt;
  // splitmix64: spreads the clock's low bits over the whole word.
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  std::string s;
  for (int i = 0; i < 6; ++i, x /= sizeof CHARS - 1)
    s += CHARS[x % (sizeof CHARS - 1)];
  return s;
}

// A replacement's temporary and the directory it is in, held open so that every step (the
// creation, the rename, the directory's sync) is made in that one directory.
class posix_replacement : public file_replacement {
 public:
  // REQUIRES: dir_fd is open; the replacement closes it. changes outlives the replacement.
  posix_replacement(int dir_fd, std::string target, std::optional<mode_t> mode, bool keep_existing,
                    posix_calls calls, std::size_t& changes)
      : dir_fd_(dir_fd),
        target_(std::move(target)),
        mode_(mode),
        keep_existing_(keep_existing),
        calls_(std::move(calls)),
        changes_(changes) {}
  ~posix_replacement() override { end(); }

  // Makes the temporary, under a name nothing has; false when it cannot. Created with 0666 so
  // that a new file gets the umask (and any default ACL) as any newly created file would.
  bool open_temporary() {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      std::string name = ".zolt-" + random_suffix(attempt) + ".tmp";
      fd_ = ::openat(dir_fd_, name.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
      if (fd_ >= 0) {
        temporary_ = std::move(name);
        return true;
      }
      if (errno != EEXIST) break;
    }
    end();
    return false;
  }

  bool write(std::string_view bytes) override {
    if (failed_) return false;
    buffer_.append(bytes);
    if (buffer_.size() >= FLUSH_SIZE) flush();
    return !failed_;
  }

  bool commit() override {
    if (failed_ || !flush()) return fail();
    if (mode_ && ::fchmod(fd_, *mode_) != 0) return fail();
    if ((calls_.sync_file ? calls_.sync_file(fd_) : ::fsync(fd_)) != 0) return fail();
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) return fail();
    // A signal that came meanwhile ends the process as soon as it is unblocked: the file
    // stays as it was, and the temporary goes first.
    if (cover_.signal_waiting()) return fail();
    if (keep_existing_ ? !put_in_place_of_nothing()
                       : ::renameat(dir_fd_, temporary_.c_str(), dir_fd_, target_.c_str()) != 0)
      return fail();
    temporary_gone_ = true;
    ++changes_;  // the folder has changed, whatever its sync gives
    const bool synced = sync_directory();
    end();
    return synced;
  }

  bool found_name_taken() const override { return name_taken_; }

 private:
  static constexpr std::size_t FLUSH_SIZE = 16384;

  // Syncs the directory, which the descriptor held (O_PATH) cannot do: it is opened again
  // for reading. A folder its user may write but not read cannot be, and the save stands
  // unsynced there, as any file written in it would; so does one on a file system that cannot
  // sync a directory (EINVAL).
  bool sync_directory() const {
    const int fd = ::openat(dir_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
  }
  bool flush() {
    if (!failed_ && !write_all(fd_, buffer_)) failed_ = true;
    buffer_.clear();
    return !failed_;
  }
  // Gives the temporary the name unless something has it, in one step either way: a rename
  // that does not replace, or where the file system has none, a hard link. The temporary's
  // own name is then removed; should that fail, it is only a second name of the new file.
  bool put_in_place_of_nothing() {
    const char* from = temporary_.c_str();
    const char* to = target_.c_str();
    if ((calls_.rename_no_replace ? calls_.rename_no_replace(dir_fd_, from, to)
                                  : rename_no_replace(dir_fd_, from, to)) == 0)
      return true;
    if (errno == EINVAL || errno == ENOSYS) {
      if (::linkat(dir_fd_, from, dir_fd_, to, 0) == 0) {
        ::unlinkat(dir_fd_, from, 0);
        return true;
      }
    }
    name_taken_ = errno == EEXIST;
    return false;
  }
  bool fail() {
    failed_ = true;
    end();
    return false;
  }
  // Closes and removes the temporary unless it has become the file, closes the directory,
  // and only then lets the signals held back act.
  void end() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_gone_ && !temporary_.empty()) ::unlinkat(dir_fd_, temporary_.c_str(), 0);
    temporary_gone_ = true;
    if (dir_fd_ >= 0) ::close(dir_fd_);
    dir_fd_ = -1;
    cover_.end();
  }

  signal_cover cover_;  // first, so that it covers the temporary's whole life
  int dir_fd_;
  int fd_ = -1;
  std::string temporary_;
  std::string target_;  // the name within the directory
  std::optional<mode_t> mode_;
  bool keep_existing_;
  posix_calls calls_;
  std::size_t& changes_;  // the file system's count of files put in place
  std::string buffer_;
  bool failed_ = false;
  bool name_taken_ = false;
  bool temporary_gone_ = false;  // removed, or renamed into the file
};

}  // namespace

std::unique_ptr<posix_file_system> posix_file_system::open_folder(
    const std::filesystem::path& folder, std::error_code& error, posix_calls calls) {
  error.clear();
  // O_PATH needs no read permission, as a current directory needs none; searching it is
  // what a current directory needs, and what is asked of the folder here.
  const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::faccessat(fd, ".", X_OK, AT_EACCESS) != 0) {
    error = std::error_code(errno, std::generic_category());
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  auto files = std::make_unique<posix_file_system>(std::move(calls));
  files->root_ = fd;
  return files;
}

posix_file_system::~posix_file_system() {
  static_assert(CURRENT_DIRECTORY == AT_FDCWD);
  if (root_ != AT_FDCWD) ::close(root_);
}

std::unique_ptr<std::istream> posix_file_system::open_for_reading(const std::string& name) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the file type is checked
  // before anything is read.
  const int fd = ::openat(root_, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<fd_istream>(fd);
}

bool posix_file_system::exists(const std::string& name) {
  struct stat st {};
  return ::fstatat(root_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

namespace {

// The file a save under name writes: name itself, or, through symbolic links, the file the
// last link names, which need not exist yet; relative names are taken from root. None when
// the links cannot be followed (a loop, a directory that cannot be searched).
std::optional<std::string> file_behind_links(int root, const std::string& name) {
  std::string path = name;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::fstatat(root, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return errno == ENOENT ? std::optional(path) : std::nullopt;
    if (!S_ISLNK(st.st_mode)) return path;
    // Followed by hand, relative to the link's directory: the kernel resolves the
    // directories on the way, ".." after a linked one included, as a path would be.
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4095) + 1, '\0');
    const ssize_t n = ::readlinkat(root, path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    const std::filesystem::path to(target);
    path = to.is_absolute() ? target : (std::filesystem::path(path).parent_path() / to).string();
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<file_replacement> posix_file_system::replace(const std::string& requested) {
  // A save through a symbolic link replaces the file it names, in that file's directory,
  // and keeps the link; a rename over the link itself would turn it into a plain file.
  const std::optional<std::string> behind = file_behind_links(root_, requested);
  if (!behind) return nullptr;
  return begin(*behind, false);
}

std::unique_ptr<file_replacement> posix_file_system::create(const std::string& name) {
  return begin(name, true);
}

std::unique_ptr<file_replacement> posix_file_system::begin(const std::string& name,
                                                           bool keep_existing) {
  const std::size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty()) return nullptr;
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : name.substr(0, slash);

  // A file that may not be written is refused as opening it for writing would be; one that
  // may be written hands its permission bits on to its replacement. A new file's commit
  // looks at nothing that has the name: it refuses it whatever it is.
  std::optional<mode_t> mode;
  struct stat st {};
  if (!keep_existing && ::fstatat(root_, name.c_str(), &st, 0) == 0) {
    // A rename would put a plain file in place of a FIFO, a device or a directory.
    if (!S_ISREG(st.st_mode)) return nullptr;
    if (::faccessat(root_, name.c_str(), W_OK, 0) != 0) return nullptr;
    mode = st.st_mode & 0777;
  }

  // O_PATH needs only search permission: a folder that may be written but not read (mode
  // 300) takes saves too, as it takes any file made in it.
  const int dir_fd = ::openat(root_, dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return nullptr;
  auto replacement =
      std::make_unique<posix_replacement>(dir_fd, base, mode, keep_existing, calls_, changes_);
  if (!replacement->open_temporary()) return nullptr;
  return replacement;
}

std::vector<std::string> posix_file_system::list_files(
    const std::function<bool(std::string_view)>& wanted) {
  std::vector<std::string> names;
  const int fd = ::openat(root_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !wanted(name)) continue;
    // The type comes from the directory itself where it can; a link is followed by stat.
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      regular = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace zolt
