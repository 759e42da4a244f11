// The files the program reads and writes, behind one narrow interface so that tests can make
// them fail. A file is never written in place: a replacement goes to a temporary file beside
// it and takes the file's name only once every byte is safely on disk, so a failed save, or
// one cut short by a signal, leaves the old file as it was and no temporary behind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace zolt {

// The new contents of one file, written to a temporary file until committed. Destroying it
// without a commit removes the temporary and leaves the file as it was.
class file_replacement {
 public:
  virtual ~file_replacement() = default;
  file_replacement() = default;
  file_replacement(const file_replacement&) = delete;
  file_replacement& operator=(const file_replacement&) = delete;

  // Appends bytes; false when they could not all be written. A failure sticks: every later
  // write and the commit fail too.
  virtual bool write(std::string_view bytes) = 0;
  // Puts the new contents in place of the file, durably; false when any step failed, and the
  // temporary is then gone and the file as it was. REQUIRES: called at most once.
  virtual bool commit() = 0;
  // After a commit that failed: true when it failed only because the replacement came from
  // create and something had the name by then.
  virtual bool found_name_taken() const = 0;
};

class file_system {
 public:
  virtual ~file_system() = default;

  // The file's contents as a stream, or nullptr when it cannot be opened (missing,
  // unreadable, or not a regular file).
  virtual std::unique_ptr<std::istream> open_for_reading(const std::string& name) = 0;
  // True when something already has this name, whether or not it may be read.
  virtual bool exists(const std::string& name) = 0;
  // Begins replacing (or creating) the file; nullptr when it cannot be opened for writing:
  // the temporary cannot be created, or the file exists and may not be written, or the name
  // is taken by something that is not a regular file.
  virtual std::unique_ptr<file_replacement> replace(const std::string& name) = 0;
  // Begins writing a file under a name that nothing has: as replace, but the commit never
  // puts the file in place of anything. When the name is taken by the time of the commit
  // (a file made meanwhile, even a link to nowhere), the commit fails, leaves what has the
  // name as it was, and found_name_taken says so.
  virtual std::unique_ptr<file_replacement> create(const std::string& name) = 0;
  // The names in the folder that wanted accepts and that name regular files or
  // links to them, in no particular order; empty when the directory cannot be read. The
  // name test comes first, so only candidates are looked at further; nothing is opened.
  virtual std::vector<std::string> list_files(
      const std::function<bool(std::string_view)>& wanted) = 0;
  // How many files this object has put in place so far: one for every commit that gave a
  // file its name, new or replaced. When it has moved, the program has changed the folder;
  // a change made by anything else does not move it.
  virtual std::size_t changes() const = 0;
};

// Stand-ins for the system calls that tests need to slow down or to fail; an empty one is
// the real call. Each answers as the call it stands for does, errno included.
struct posix_calls {
  // Instead of fsync(fd) on a temporary before its commit.
  std::function<int(int fd)> sync_file = {};
  // Instead of renameat2(dir, from, dir, to, RENAME_NOREPLACE).
  std::function<int(int dir, const char* from, const char* to)> rename_no_replace = {};
};

// Files of the real file system; relative names are taken from the folder it was opened on,
// or from the current directory. One opened on a folder changes nothing process-wide: two of
// them, or a test beside the program, each keep their own folder.
//
// A temporary is ".zolt-XXXXXX.tmp" in the file's directory: hidden and not a pattern name,
// so the pattern list never shows it, and short, so that any name the directory takes can be
// saved. It is made with O_EXCL, so it never takes a name that anything else has.
//
// While a temporary exists, the signals that end a process from outside (SIGHUP, SIGINT,
// SIGTERM and the like, not the faults such as SIGSEGV) are blocked in the calling thread,
// unless ignored or blocked already. A commit that finds one waiting removes the temporary
// and fails; when the replacement ends the signals are unblocked, and a waiting one takes its
// course then (a handler, or the default action), with no temporary left. A signal taken by a
// handler is thus taken as ending the process, as the program's handlers all do. SIGKILL
// cannot be blocked and still leaves the temporary.
//
// REQUIRES: a replacement ends before the file system that made it, which counts its commit.
class posix_file_system : public file_system {
 public:
  // Over the current directory, whichever it is at each call.
  posix_file_system() = default;
  explicit posix_file_system(posix_calls calls) : calls_(std::move(calls)) {}
  // Over folder, held open: it stays the folder whatever is renamed or whatever the current
  // directory becomes. nullptr, with why in error, when it cannot be played in as a current
  // directory could not be (missing, not a directory, not searchable).
  static std::unique_ptr<posix_file_system> open_folder(const std::filesystem::path& folder,
                                                        std::error_code& error,
                                                        posix_calls calls = {});
  ~posix_file_system() override;
  posix_file_system(const posix_file_system&) = delete;
  posix_file_system& operator=(const posix_file_system&) = delete;

  // Refuses FIFOs, devices and directories without waiting on them.
  std::unique_ptr<std::istream> open_for_reading(const std::string& name) override;
  // A symbolic link counts, even one that names no file.
  bool exists(const std::string& name) override;
  // The commit flushes and fsyncs the temporary, gives it the permission bits of the file it
  // replaces (a new file keeps 0666 less the umask), renames it over the file and fsyncs the
  // directory, unless its user may not read it: a folder that may be written and searched but
  // not read takes saves, unsynced, as it takes any other file. A symbolic link is followed: the
  // file it names is replaced, or created when the link names a file that is not there yet, and the
  // link stays. FIFOs, devices and directories are refused.
  std::unique_ptr<file_replacement> replace(const std::string& name) override;
  // The name itself is taken, links not followed. The commit gives the temporary the name
  // with renameat2's RENAME_NOREPLACE, or, on a file system without it, with a hard link
  // then the temporary's removal; both refuse a taken name in one step. On a file system
  // with neither, the commit fails.
  std::unique_ptr<file_replacement> create(const std::string& name) override;
  std::vector<std::string> list_files(const std::function<bool(std::string_view)>& wanted) override;
  // A commit counts once its file has the name, even if the directory's sync then fails.
  std::size_t changes() const override { return changes_; }

 private:
  std::unique_ptr<file_replacement> begin(const std::string& name, bool keep_existing);

  // AT_FDCWD, which the source checks, kept out of this header with the rest of <fcntl.h>.
  static constexpr int CURRENT_DIRECTORY = -100;

  // The folder relative names are taken from: the current directory, or a descriptor (O_PATH)
  // this object owns.
  int root_ = CURRENT_DIRECTORY;
  posix_calls calls_;
  std::size_t changes_ = 0;
};

}  // namespace zolt
