#include "patterns/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "control/cycle_setup.h"
#include "patterns/catalogue.h"
#include "patterns/pattern_file.h"
#include "tests/doubles/scripted_device.h"

namespace zolt {
namespace {

namespace fsys = std::filesystem;

// Each test runs in a fresh directory of its own, made the current directory, as the
// program works in the current directory.
struct file_system_fixture : ::testing::Test {
  posix_file_system files;
  fsys::path dir;
  fsys::path previous;

  void SetUp() override {
    std::string templ = (fsys::temp_directory_path() / "zolt-fs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir = templ;
    previous = fsys::current_path();
    fsys::current_path(dir);
  }
  void TearDown() override {
    fsys::current_path(previous);
    std::error_code ignored;
    fsys::permissions(dir / "ro", fsys::perms::owner_all, ignored);
    fsys::remove_all(dir, ignored);
  }

  static void put(const std::string& name, const std::string& contents) {
    std::ofstream(name, std::ios::binary) << contents;
  }
  static std::string contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static unsigned mode_of(const std::string& name) {
    struct stat st {};
    EXPECT_EQ(::stat(name.c_str(), &st), 0) << name;
    return st.st_mode & 0777;
  }
  // Every name in the directory, temporaries included.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : fsys::directory_iterator(dir))
      names.insert(e.path().filename().string());
    return names;
  }
};

TEST_F(file_system_fixture, a_replacement_keeps_the_old_file_until_it_commits) {
  put("OLD.ZOL", "old");
  ::chmod("OLD.ZOL", 0640);
  auto r = files.replace("OLD.ZOL");
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->write("new "));
  EXPECT_TRUE(r->write(std::string(40000, 'x')));  // more than one buffer's worth

  EXPECT_EQ(contents("OLD.ZOL"), "old");
  const std::set<std::string> during = entries();
  ASSERT_EQ(during.size(), 2u);
  const std::string temporary = *during.begin();  // '.' sorts before 'O'
  // Hidden, not a pattern name, and short whatever the file's name.
  EXPECT_TRUE(std::regex_match(temporary, std::regex(R"(\.zolt-[A-Za-z0-9]{6}\.tmp)")))
      << temporary;

  EXPECT_TRUE(r->commit());
  EXPECT_EQ(contents("OLD.ZOL"), "new " + std::string(40000, 'x'));
  EXPECT_EQ(mode_of("OLD.ZOL"), 0640u);
  EXPECT_EQ(entries(), std::set<std::string>{"OLD.ZOL"});
}

TEST_F(file_system_fixture, a_new_file_gets_the_umask) {
  const mode_t saved = ::umask(027);
  auto r = files.replace("NEW.ZOL");
  ::umask(saved);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->write("abc"));
  EXPECT_TRUE(r->commit());
  EXPECT_EQ(mode_of("NEW.ZOL"), 0640u);
  EXPECT_EQ(contents("NEW.ZOL"), "abc");
  EXPECT_EQ(entries(), std::set<std::string>{"NEW.ZOL"});
}

TEST_F(file_system_fixture, failed_replacements_leave_everything_as_it_was) {
  put("OLD.ZOL", "old");
  fsys::create_directory("DIR.ZOL");
  put("DIR.ZOL/inside", "kept");
  const std::set<std::string> before = entries();

  // The target became a directory while it was written: the rename fails.
  {
    auto r = files.replace("LATE.ZOL");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->write("new"));
    fsys::create_directory("LATE.ZOL");
    put("LATE.ZOL/inside", "kept");
    EXPECT_FALSE(r->commit());
    EXPECT_EQ(contents("LATE.ZOL/inside"), "kept");
    fsys::remove_all("LATE.ZOL");
    EXPECT_EQ(entries(), before);
  }

  // Given up without a commit.
  {
    auto r = files.replace("OLD.ZOL");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->write("new"));
  }
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(contents("OLD.ZOL"), "old");

  // Nowhere to create the temporary.
  for (const char* name : {"missing/X.ZOL", "", "DIR.ZOL/", "OLD.ZOL/X"}) {
    EXPECT_EQ(files.replace(name), nullptr) << '"' << name << '"';
    EXPECT_EQ(entries(), before);
  }
}

// The count moves with every file put in place, and only then.
TEST_F(file_system_fixture, changes_count_the_files_put_in_place) {
  const auto committed = [](std::unique_ptr<file_replacement> r) {
    EXPECT_NE(r, nullptr);
    return r && r->write("x") && r->commit();
  };
  EXPECT_EQ(files.changes(), 0u);
  EXPECT_TRUE(committed(files.replace("A.ZOL")));
  EXPECT_TRUE(committed(files.replace("A.ZOL")));
  EXPECT_TRUE(committed(files.create("B.ZOL")));
  EXPECT_EQ(files.changes(), 3u);

  { EXPECT_TRUE(files.replace("A.ZOL")->write("given up")); }
  EXPECT_FALSE(committed(files.create("B.ZOL")));
  auto late = files.replace("LATE.ZOL");
  ASSERT_NE(late, nullptr);
  fsys::create_directory("LATE.ZOL");
  EXPECT_FALSE(late->commit());
  EXPECT_EQ(files.replace("missing/X.ZOL"), nullptr);
  EXPECT_EQ(files.changes(), 3u);
}

TEST_F(file_system_fixture, a_full_disk_fails_the_save_and_keeps_the_old_file) {
  put("OLD.ZOL", "old");
  auto r = files.replace("OLD.ZOL");
  ASSERT_NE(r, nullptr);
  // A file size limit stands in for a full disk: writes past it fail with EFBIG.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool wrote = r->write(std::string(50000, 'x'));
  const bool committed = r->commit();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);

  EXPECT_FALSE(wrote && committed);
  EXPECT_FALSE(committed);
  EXPECT_EQ(contents("OLD.ZOL"), "old");
  EXPECT_EQ(entries(), std::set<std::string>{"OLD.ZOL"});
}

TEST_F(file_system_fixture, saves_through_links_and_under_long_names) {
  const auto save = [this](const std::string& name, const std::string& text) {
    auto r = files.replace(name);
    return r && r->write(text) && r->commit();
  };
  // A link to a file in another directory: the file gets the new contents, the link stays,
  // and neither directory keeps a temporary.
  fsys::create_directory("real");
  put("real/TARGET.ZOL", "old");
  ::chmod("real/TARGET.ZOL", 0640);
  fsys::create_symlink("real/TARGET.ZOL", "LINK.ZOL");
  ASSERT_TRUE(save("LINK.ZOL", "new"));
  EXPECT_TRUE(fsys::is_symlink("LINK.ZOL"));
  EXPECT_EQ(contents("real/TARGET.ZOL"), "new");
  EXPECT_EQ(mode_of("real/TARGET.ZOL"), 0640u);
  EXPECT_EQ(entries(), (std::set<std::string>{"LINK.ZOL", "real"}));
  EXPECT_EQ(std::distance(fsys::directory_iterator("real"), fsys::directory_iterator()), 1);

  // A link to a file not there yet, through a second link: the file is created where the
  // last link says, and both links stay.
  fsys::create_symlink("GONE.ZOL", "real/NEXT.ZOL");
  fsys::create_symlink("real/NEXT.ZOL", "DANGLING.ZOL");
  EXPECT_TRUE(files.exists("DANGLING.ZOL"));
  ASSERT_TRUE(save("DANGLING.ZOL", "fresh"));
  EXPECT_TRUE(fsys::is_symlink("DANGLING.ZOL"));
  EXPECT_TRUE(fsys::is_symlink("real/NEXT.ZOL"));
  EXPECT_EQ(contents("real/GONE.ZOL"), "fresh");
  // A loop of links cannot be saved through.
  fsys::create_symlink("LOOP2.ZOL", "LOOP1.ZOL");
  fsys::create_symlink("LOOP1.ZOL", "LOOP2.ZOL");
  EXPECT_EQ(files.replace("LOOP1.ZOL"), nullptr);

  // The longest name the save dialog takes, with ".ZOL" added.
  const std::string longest = std::string(35, 'N') + ".ZOL";
  ASSERT_TRUE(save(longest, "long"));
  EXPECT_EQ(contents(longest), "long");
  EXPECT_EQ(entries(), (std::set<std::string>{"LINK.ZOL", "real", "DANGLING.ZOL", "LOOP1.ZOL",
                                              "LOOP2.ZOL", longest}));
}

// Opened on a folder, the file system works there, wherever the current directory is and
// whatever the folder is renamed to meanwhile; links are taken from the folder too.
TEST_F(file_system_fixture, one_opened_on_a_folder_works_there_alone) {
  fsys::create_directories("play/real");
  put("play/OLD.ZOL", "old");
  put("OUTSIDE.ZOL", "not the folder's");
  fsys::create_symlink("real/TARGET.ZOL", "play/LINK.ZOL");
  std::error_code error;
  const std::unique_ptr<posix_file_system> folder = posix_file_system::open_folder("play", error);
  ASSERT_TRUE(folder) << error.message();
  fsys::rename("play", "moved");
  const auto save = [&](const std::string& name, const std::string& text, bool only_if_new) {
    auto r = only_if_new ? folder->create(name) : folder->replace(name);
    return r && r->write(text) && r->commit();
  };
  EXPECT_TRUE(save("NEW.ZOL", "new", true));
  EXPECT_TRUE(save("LINK.ZOL", "through the link", false));
  EXPECT_EQ(contents("moved/NEW.ZOL"), "new");
  EXPECT_EQ(contents("moved/real/TARGET.ZOL"), "through the link");
  EXPECT_TRUE(fsys::is_symlink("moved/LINK.ZOL"));
  std::vector<std::string> names = folder->list_files([](std::string_view) { return true; });
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LINK.ZOL", "NEW.ZOL", "OLD.ZOL"}));
  EXPECT_TRUE(folder->exists("OLD.ZOL"));
  EXPECT_FALSE(folder->exists("OUTSIDE.ZOL"));
  std::unique_ptr<std::istream> in = folder->open_for_reading("OLD.ZOL");
  ASSERT_TRUE(in);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*in), {}), "old");
  EXPECT_EQ(folder->open_for_reading("OUTSIDE.ZOL"), nullptr);
  EXPECT_EQ(fsys::current_path(), dir);

  // A folder that could not be a current directory is refused with the reason.
  ::chmod("moved/real", 0600);
  const struct {
    const char* folder;
    std::errc why;
  } refused[] = {
      {"none", std::errc::no_such_file_or_directory},
      {"OUTSIDE.ZOL", std::errc::not_a_directory},
      {"moved/real", std::errc::permission_denied},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.folder);
    if (r.why == std::errc::permission_denied && ::geteuid() == 0) continue;  // root searches all
    EXPECT_EQ(posix_file_system::open_folder(r.folder, error), nullptr);
    EXPECT_EQ(error, std::make_error_condition(r.why));
  }
  ::chmod("moved/real", 0700);
}

TEST_F(file_system_fixture, every_name_the_directory_takes_can_be_saved) {
  // The temporary's name does not grow with the file's, so the longest names save too.
  for (const std::size_t length : {1, 16, 200, 247, 248, 251, 254, 255}) {
    SCOPED_TRACE(length);
    std::string name(length, 'N');
    if (length > 4) name.replace(length - 4, 4, ".ZOL");
    auto made = files.create(name);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->write("first") && made->commit());
    auto replaced = files.replace(name);
    ASSERT_NE(replaced, nullptr);
    EXPECT_TRUE(replaced->write("second") && replaced->commit());
    EXPECT_EQ(contents(name), "second");
    EXPECT_EQ(entries(), std::set<std::string>{name});
    fsys::remove(name);
  }
  // One byte more than a name may have fails cleanly.
  const std::string too_long(256, 'N');
  const auto saved = [](std::unique_ptr<file_replacement> r) {
    return r && r->write("x") && r->commit();
  };
  EXPECT_FALSE(saved(files.replace(too_long)));
  EXPECT_FALSE(saved(files.create(too_long)));
  EXPECT_TRUE(entries().empty());
}

TEST_F(file_system_fixture, a_new_file_never_takes_the_place_of_one_made_meanwhile) {
  // The real renameat2, and the hard link taken where it lacks RENAME_NOREPLACE (EINVAL from
  // the file system, ENOSYS from an old C library).
  struct row {
    const char* how;
    int rename_errno;  // 0: the real call
  };
  for (const row& r :
       {row{"renameat2", 0}, row{"link, EINVAL", EINVAL}, row{"link, ENOSYS", ENOSYS}}) {
    SCOPED_TRACE(r.how);
    int renames_asked = 0;
    posix_calls calls;
    if (r.rename_errno != 0)
      calls.rename_no_replace = [&](int, const char*, const char*) {
        ++renames_asked;
        errno = r.rename_errno;
        return -1;
      };
    posix_file_system disk(calls);
    const auto begun = [&](const std::string& name) {
      auto f = disk.create(name);
      EXPECT_NE(f, nullptr);
      EXPECT_TRUE(f && f->write("new"));
      return f;
    };

    auto fresh = begun("NEW.ZOL");
    EXPECT_TRUE(fresh->commit());
    EXPECT_FALSE(fresh->found_name_taken());
    EXPECT_EQ(contents("NEW.ZOL"), "new");

    // A file, and a link to nowhere, made while the new file was written: both stay.
    auto late = begun("LATE.ZOL");
    put("LATE.ZOL", "theirs");
    EXPECT_FALSE(late->commit());
    EXPECT_TRUE(late->found_name_taken());
    EXPECT_EQ(contents("LATE.ZOL"), "theirs");
    auto linked = begun("LINK.ZOL");
    fsys::create_symlink("GONE.ZOL", "LINK.ZOL");
    EXPECT_FALSE(linked->commit());
    EXPECT_TRUE(linked->found_name_taken());
    EXPECT_TRUE(fsys::is_symlink("LINK.ZOL"));

    EXPECT_EQ(entries(), (std::set<std::string>{"NEW.ZOL", "LATE.ZOL", "LINK.ZOL"}));
    EXPECT_EQ(renames_asked, r.rename_errno != 0 ? 3 : 0);
    for (const char* name : {"NEW.ZOL", "LATE.ZOL", "LINK.ZOL"})
      fsys::remove(name);
  }

  // Any other failure of the rename is no taken name, and leaves no temporary.
  posix_file_system refusing(posix_calls{.rename_no_replace = [](int, const char*, const char*) {
    errno = EACCES;
    return -1;
  }});
  auto r = refusing.create("NEW.ZOL");
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->write("new"));
  EXPECT_FALSE(r->commit());
  EXPECT_FALSE(r->found_name_taken());
  EXPECT_TRUE(entries().empty());
}

// As zolt's handlers do: the signal is taken, then ends the process by its default action.
extern "C" void reraise(int sig) {
  ::raise(sig);
}

// A signal from outside while a save syncs, in a child that saves as zolt does: one that
// would end the process ends it all the same, but only once the temporary is gone and the
// file is as it was. One that is ignored, or that the program blocks itself, lets the save
// go on.
TEST_F(file_system_fixture, a_signal_during_a_save_leaves_the_file_and_no_temporary) {
  enum class taken { by_default, by_a_handler, ignored, blocked };
  struct row {
    const char* name;
    int sig;
    taken how;
  };
  const row rows[] = {
      {"SIGTERM", SIGTERM, taken::by_default},
      {"SIGINT caught", SIGINT, taken::by_a_handler},
      {"SIGHUP caught", SIGHUP, taken::by_a_handler},
      {"a real-time signal", SIGRTMIN + 2, taken::by_default},
      {"SIGHUP ignored, as under nohup", SIGHUP, taken::ignored},
      {"SIGTERM blocked already", SIGTERM, taken::blocked},
  };
  scripted_device dev;
  console con(dev);
  con.mode = display_mode::from_probe(1);
  colony col(screen_writer(con));
  col.toggle_cell(20, 40);
  const std::string old_bytes = "E" + std::string(37, ' ') + "old" + "1839";
  const std::string new_bytes = "E" + std::string(37, ' ') + "new" + "1839";
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    put("OLD.ZOL", old_bytes);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      struct sigaction action {};
      action.sa_handler = r.how == taken::by_a_handler ? reraise
                          : r.how == taken::ignored    ? SIG_IGN
                                                       : SIG_DFL;
      action.sa_flags = SA_RESETHAND | SA_NODEFER;
      sigemptyset(&action.sa_mask);
      ::sigaction(r.sig, &action, nullptr);
      sigset_t only;
      sigemptyset(&only);
      sigaddset(&only, r.sig);
      ::pthread_sigmask(r.how == taken::blocked ? SIG_BLOCK : SIG_UNBLOCK, &only, nullptr);
      posix_file_system slow(posix_calls{.sync_file = [&](int fd) {
        ::kill(::getpid(), r.sig);
        return ::fsync(fd);
      }});
      ::_exit(write_pattern(slow.replace("OLD.ZOL"), col, 1, "new") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (r.how == taken::by_default || r.how == taken::by_a_handler) {
      ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
      EXPECT_EQ(WTERMSIG(status), r.sig);
      EXPECT_EQ(contents("OLD.ZOL"), old_bytes);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(contents("OLD.ZOL"), new_bytes);
    }
    EXPECT_EQ(entries(), std::set<std::string>{"OLD.ZOL"});
  }
}

TEST_F(file_system_fixture, only_regular_files_are_replaced) {
  ASSERT_EQ(::mkfifo("FIFO.ZOL", 0600), 0);
  fsys::create_directory("DIR.ZOL");
  fsys::create_symlink("FIFO.ZOL", "TOFIFO.ZOL");
  for (const char* name : {"FIFO.ZOL", "DIR.ZOL", "TOFIFO.ZOL"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(files.exists(name));
    EXPECT_EQ(files.replace(name), nullptr);
  }
  EXPECT_TRUE(fsys::is_fifo("FIFO.ZOL"));
  EXPECT_TRUE(fsys::is_directory("DIR.ZOL"));
  EXPECT_EQ(entries(), (std::set<std::string>{"FIFO.ZOL", "DIR.ZOL", "TOFIFO.ZOL"}));
}

TEST_F(file_system_fixture, write_protection_is_respected) {
  put("LOCKED.ZOL", "old");
  ::chmod("LOCKED.ZOL", 0444);
  fsys::create_directory("ro");
  ::chmod("ro", 0555);
  const auto refused = [this] {
    return files.replace("LOCKED.ZOL") == nullptr && files.replace("ro/X.ZOL") == nullptr;
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(refused());
  } else {
    // Root may write anywhere, so the saves are tried by a child that has become nobody,
    // in a directory anyone may write to.
    ::chmod(dir.c_str(), 0777);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      constexpr uid_t NOBODY = 65534;
      if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) ::_exit(2);
      ::_exit(refused() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a save was let through, 2: could not become nobody";
  }
  EXPECT_EQ(contents("LOCKED.ZOL"), "old");
  EXPECT_EQ(entries(), (std::set<std::string>{"LOCKED.ZOL", "ro"}));
}

TEST_F(file_system_fixture, a_file_that_may_be_written_but_not_read_exists) {
  put("WRITEONLY.ZOL", "old");
  ::chmod("WRITEONLY.ZOL", 0200);
  const auto seen_and_saved = [this] {
    if (!files.exists("WRITEONLY.ZOL") || files.exists("MISSING.ZOL")) return false;
    auto r = files.replace("WRITEONLY.ZOL");
    return r && r->write("new") && r->commit();
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(seen_and_saved());
  } else {
    // Root may read anything, so the file is looked at by a child that has become nobody.
    ::chmod(dir.c_str(), 0777);
    ASSERT_EQ(::chown("WRITEONLY.ZOL", 65534, 65534), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      constexpr uid_t NOBODY = 65534;
      if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) ::_exit(2);
      ::_exit(seen_and_saved() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not seen or not saved, 2: could not become nobody";
  }
  EXPECT_EQ(mode_of("WRITEONLY.ZOL"), 0200u);
  ::chmod("WRITEONLY.ZOL", 0600);
  EXPECT_EQ(contents("WRITEONLY.ZOL"), "new");
}

// A folder its user may write and search but not read (mode 300) takes new files and
// replacements, as `echo > NAME` does there; only its sync is skipped, since it cannot be
// opened for reading.
TEST_F(file_system_fixture, a_folder_that_may_be_written_but_not_read_takes_saves) {
  put("OLD.ZOL", "old");
  const auto saved = [](std::unique_ptr<file_replacement> r) {
    return r && r->write("new") && r->commit();
  };
  const auto saves = [&] {
    posix_file_system disk;
    return saved(disk.replace("NEW.ZOL")) && saved(disk.replace("OLD.ZOL")) &&
           saved(disk.create("MADE.ZOL")) && disk.changes() == 3;
  };
  // Root may read any folder, so then the saves are made by a child that has become nobody,
  // in a folder of nobody's.
  const bool as_nobody = ::geteuid() == 0;
  if (as_nobody) {
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown("OLD.ZOL", 65534, 65534), 0);
  }
  ::chmod(dir.c_str(), 0300);
  int status = 0;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t NOBODY = 65534;
    if (as_nobody && (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) ::_exit(2);
    if (::access(".", R_OK) == 0) ::_exit(3);
    ::_exit(saves() ? 0 : 1);
  }
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod(dir.c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: a save was refused, 2: could not become nobody, 3: the folder could be read";
  for (const char* name : {"NEW.ZOL", "OLD.ZOL", "MADE.ZOL"})
    EXPECT_EQ(contents(name), "new") << name;
  EXPECT_EQ(entries(), (std::set<std::string>{"NEW.ZOL", "OLD.ZOL", "MADE.ZOL"}));
}

TEST_F(file_system_fixture, reading_takes_regular_files_only_and_never_waits) {
  const std::string big(10000, 'q');  // crosses the reader's buffer
  put("BIG.ZOL", big);
  put("EMPTY.ZOL", "");
  fsys::create_directory("DIR.ZOL");
  ASSERT_EQ(::mkfifo("FIFO.ZOL", 0600), 0);

  struct row {
    const char* name;
    bool opens;
    std::string text;
  };
  const row rows[] = {
      {"BIG.ZOL", true, big}, {"EMPTY.ZOL", true, ""}, {"MISSING.ZOL", false, ""},
      {"DIR.ZOL", false, ""}, {"FIFO.ZOL", false, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    auto opening = std::async(std::launch::async, [&] {
      auto in = files.open_for_reading(r.name);
      return in ? std::optional<std::string>(std::string(std::istreambuf_iterator<char>(*in), {}))
                : std::nullopt;
    });
    if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // Set a blocked open free with a writer, so that the test can end.
      const int fd = ::open(r.name, O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      ADD_FAILURE() << "the open waited";
    }
    const std::optional<std::string> got = opening.get();
    EXPECT_EQ(got.has_value(), r.opens);
    if (got) {
      EXPECT_EQ(*got, r.text);
    }
  }
}

TEST_F(file_system_fixture, listing_names_regular_files_and_links_to_them_only) {
  put("PLAIN.ZOL", "");
  put("notes.txt", "");
  put("LOCKED.ZOL", "");
  ::chmod("LOCKED.ZOL", 0);  // listed all the same; opening it is what fails
  fsys::create_directory("DIR.ZOL");
  ASSERT_EQ(::mkfifo("FIFO.ZOL", 0600), 0);
  fsys::create_symlink("PLAIN.ZOL", "LINK.ZOL");
  fsys::create_symlink("GONE.ZOL", "DANGLING.ZOL");
  fsys::create_symlink("DIR.ZOL", "DIRLINK.ZOL");
  std::vector<std::string> asked;
  std::vector<std::string> names = files.list_files([&](std::string_view n) {
    asked.emplace_back(n);
    return n.size() > 4 && n.substr(n.size() - 4) == ".ZOL";
  });
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LINK.ZOL", "LOCKED.ZOL", "PLAIN.ZOL"}));
  EXPECT_EQ(asked.size(), 8u);  // every entry once; "." and ".." are not entries

  // A directory that cannot be read lists nothing.
  fsys::current_path(previous);
  fsys::create_directory(dir / "gone");
  fsys::current_path(dir / "gone");
  fsys::remove(dir / "gone");
  EXPECT_TRUE(files.list_files([](std::string_view) { return true; }).empty());
  fsys::current_path(dir);
}

TEST_F(file_system_fixture, a_directory_of_100000_pattern_files_is_listed_whole_and_in_order) {
  constexpr int COUNT = 100000;
  for (int i = 0; i < COUNT; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "P%06d.ZOL", (i * 7919) % COUNT);  // scrambled
    const int fd = ::open(name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  pattern_catalogue cat;
  ASSERT_EQ(build_pattern_list(cat, files), static_cast<std::size_t>(COUNT));
  EXPECT_EQ(cat.pattern_list.front(), "P000000.ZOL");
  EXPECT_EQ(cat.pattern_list.back(), "P099999.ZOL");
  EXPECT_TRUE(std::is_sorted(cat.pattern_list.begin(), cat.pattern_list.end()));
}

TEST_F(file_system_fixture, a_pattern_saved_to_disk_loads_back) {
  scripted_device dev;
  console con(dev);
  con.mode = display_mode::from_probe(1);
  colony col(screen_writer(con));
  col.toggle_cell(0, 0);
  col.toggle_cell(20, 40);
  ASSERT_TRUE(write_pattern(files.replace("P.ZOL"), col, 1, "disk"));
  EXPECT_EQ(contents("P.ZOL"), "E" + std::string(36, ' ') + "disk" + "-2-1" + "1839");

  col.init_grid(con.mode.row_limit);
  std::string title;
  load_pattern(col, files.open_for_reading("P.ZOL"), 1, title);
  EXPECT_EQ(col.live_count(), 2);
  EXPECT_EQ(col.at(0, 0).state, CELL_ALIVE);
  EXPECT_EQ(col.at(20, 40).state, CELL_ALIVE);
  EXPECT_EQ(title, std::string(36, ' ') + "disk");
}

}  // namespace
}  // namespace zolt
