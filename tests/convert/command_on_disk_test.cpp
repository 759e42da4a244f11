// zolt-convert's command on the real file system: what a signal while the OUTPUT is synced
// leaves behind (in a child process), and what reading a large INPUT holds.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "convert/command.h"
#include "convert/conversion.h"
#include "patterns/file_system.h"
#include "tests/support/zolt_on_a_terminal.h"

namespace zolt::convert {
namespace {

namespace fsys = std::filesystem;

std::string slurp(const fsys::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// zolt-convert has no handlers: a SIGTERM while the OUTPUT is synced ends it by the default
// action, with the OUTPUT as it was, or not there, and no temporary beside it.
TEST(command_on_disk, a_signal_while_the_output_syncs_leaves_no_temporary) {
  const testing::scratch_directory scratch;
  const fsys::path& dir = scratch.path();
  std::ofstream(dir / "g.rle") << "x = 3, y = 3\nbob$2bo$3o!\n";
  std::ofstream(dir / "OLD.ZOL") << "old";

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"g.rle", "NEW.ZOL"}, {"--force", "g.rle", "OLD.ZOL"}}) {
    SCOPED_TRACE(args.back());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGTERM, SIG_DFL);
      if (::chdir(dir.c_str()) != 0) ::_exit(2);
      posix_file_system files(posix_calls{.sync_file = [](int fd) {
        ::kill(::getpid(), SIGTERM);
        return ::fsync(fd);
      }});
      std::istringstream in;
      std::ostringstream out, err;
      command_io io{in, out, err, files, [&](const std::string& n) { return files.exists(n); }};
      ::_exit(run_command(args, io) == STATUS_OK ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    std::set<std::string> names;
    for (const auto& e : fsys::directory_iterator(dir))
      names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"g.rle", "OLD.ZOL"}));
    EXPECT_EQ(slurp(dir / "OLD.ZOL"), "old");
  }
}

// An INPUT file is held in one allocation of about its size: grown a block at a time, the
// bytes were briefly held twice over and more (the web page's heap never gives that back).
TEST(command_on_disk, a_file_read_whole_is_held_in_about_its_size) {
  const testing::scratch_directory scratch;
  std::error_code error;
  const std::unique_ptr<posix_file_system> files =
      posix_file_system::open_folder(scratch.path(), error);
  ASSERT_TRUE(files) << error.message();
  for (const std::size_t size : {std::size_t{0}, std::size_t{1} << 20, INPUT_LIMIT}) {
    SCOPED_TRACE(size);
    std::ofstream(scratch.path() / "big.cells") << std::string(size, '\n');
    std::string bytes;
    const auto exists = [&](const std::string& n) { return files->exists(n); };
    ASSERT_EQ(read_input_file(*files, "big.cells", exists, bytes), std::nullopt);
    EXPECT_EQ(bytes.size(), size);
    EXPECT_LE(bytes.capacity(), size + (std::size_t{1} << 17));
  }
}

}  // namespace
}  // namespace zolt::convert
