// The converter's memory against its input: runs zolt-convert on inputs of the largest size
// it takes (16 MiB) that hold almost nothing but blank lines, comments or dead cells, each
// ending in one live cell, and prints each run's peak resident memory against the goal.
// Memory should grow with the live cells kept, not with what is read past. Exits 1 when a
// run misses the goal or fails.
//
//   zolt_convert_memory [path/to/zolt-convert]

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t INPUT_SIZE = 16 << 20;  // zolt-convert's limit on an input
constexpr double GOAL_MB = 64;

// An input: head, then text (which ends in a line end) repeated, then tail, INPUT_SIZE bytes
// in all before any gzip.
struct workload {
  const char* name;
  const char* file;
  std::string head, text, tail;
  bool gzip = false;
};

// Writes the input a piece at a time, so that the bench itself stays small: a child started
// while it held the inputs would count its memory as the child's own peak.
bool write_input(const workload& w, const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  z_stream z{};
  if (w.gzip && deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  const auto put = [&](const std::string& bytes, bool last) {
    if (!w.gzip) {
      out << bytes;
      return;
    }
    char chunk[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(chunk);
      z.avail_out = sizeof chunk;
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      out.write(chunk, static_cast<std::streamsize>(sizeof chunk - z.avail_out));
    } while (z.avail_out == 0);
  };
  std::size_t left = INPUT_SIZE - w.head.size() - w.tail.size();
  put(w.head, false);
  std::string piece;
  while (left > 0) {
    piece.clear();
    while (piece.size() < 65536 && left >= w.text.size()) {
      piece += w.text;
      left -= w.text.size();
    }
    // What is too short for the text is made up of its last character, a line end.
    if (left < w.text.size()) {
      piece.append(left, w.text.back());
      left = 0;
    }
    put(piece, false);
  }
  put(w.tail, true);
  if (w.gzip) deflateEnd(&z);
  return static_cast<bool>(out);
}

struct run_result {
  int status = -1;
  double peak_mb = 0;  // the child's peak resident memory
};

run_result convert(const std::string& program, const fs::path& input, const fs::path& output) {
  const std::string in = input.string(), out = output.string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--force"),
                             const_cast<char*>(in.c_str()), const_cast<char*>(out.c_str()),
                             nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  run_result r;
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux gives kilobytes
  }
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : ZOLT_CONVERT_BINARY;
  std::string dir_name = (fs::temp_directory_path() / "zolt-convert-memory-XXXXXX").string();
  if (!mkdtemp(dir_name.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = dir_name;

  const std::string rle_header = "x = 1, y = 1\n";
  const workload workloads[] = {
      {"newlines, plaintext", "newlines.cells", "", "\n", "O\n"},
      {"newlines, plaintext, gzip", "newlines.cells.gz", "", "\n", "O\n", true},
      {"newlines, rle", "newlines.rle", rle_header, "\n", "o!\n"},
      {"newlines, life 1.06", "newlines.lif", "#Life 1.06\n", "\n", "0 0\n"},
      {"comments, rle", "comments.rle", "", "#C a comment line\n", rle_header + "o!\n"},
      {"comments, plaintext", "comments.cells", "", "!a comment line\n", "O\n"},
      {"comments, life 1.05", "comments.lif", "#Life 1.05\n", "#D a description line\n", "*\n"},
      {"dead cells, plaintext", "dead.cells", "", std::string(79, '.') + "\n", "O\n"},
      {"dead cells, rle", "dead.rle", rle_header, std::string(69, 'b') + "\n", "o!\n"},
      {"dead cells, life 1.05", "dead.lif", "#Life 1.05\n", std::string(79, '.') + "\n", "*\n"},
  };

  std::printf("zolt-convert's peak resident memory on 16 MiB inputs (goal < %.0f MB each)\n",
              GOAL_MB);
  std::printf("%-28s %12s %10s  %s\n", "input", "bytes", "peak MB", "result");
  bool ok = true;
  for (const workload& w : workloads) {
    const fs::path input = dir / w.file;
    if (!write_input(w, input)) {
      std::fprintf(stderr, "cannot write %s\n", input.c_str());
      return 1;
    }
    const run_result r = convert(program, input, dir / "OUT.ZOL");
    const bool pass = r.status == 0 && r.peak_mb < GOAL_MB;
    ok = ok && pass;
    std::printf("%-28s %12zu %10.1f  %s", w.name, static_cast<std::size_t>(fs::file_size(input)),
                r.peak_mb, pass ? "PASS" : "FAIL");
    if (r.status != 0) std::printf(" (exit status %d)", r.status);
    std::printf("\n");
    fs::remove(input);
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
