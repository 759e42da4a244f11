/*
 * Checks the pattern file writer and loader against an in-memory file system and a scripted
 * screen. A file is one header character, a 40-byte title and then records of two characters for
 * the row and two for the column. Some tests plant cells, save and compare bytes; others build
 * bytes, load them and compare the living cells, their count, the title and the screen. A record's
 * row is the grid row less 2 and its column the grid column less 1, so "0101" is cell (3, 2).
 * Cases that share a fixture set the mode again first, to start from an empty grid.
 */
#include "patterns/pattern_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "control/cycle_setup.h"
#include "tests/doubles/memory_file_system.h"
#include "tests/doubles/scripted_device.h"
#include "tests/support/colony_cells.h"
#include "tests/support/headless_program.h"

namespace zolt {
namespace {

using testing::cell_set;

std::string blanks(std::size_t n) {
  return std::string(n, ' ');
}
// Records written with a blank between them for legibility; the file has none.
std::string records(std::string spaced) {
  // Every blank goes, so a record that holds a blank of its own has to be spelled out as a plain
  // string instead.
  std::erase(spaced, ' ');
  return spaced;
}
// A header and a title field as the writer makes them.
std::string head(char header, const std::string& title) {
  // The title must not exceed 40 bytes: the subtraction is unsigned and would wrap to a huge
  // count.
  return header + blanks(40 - title.size()) + title;
}

// Holds one screen, one grid and one file system for a test. The colony draws through the console,
// so con must be declared before col, and dev before con.
struct pattern_fixture : ::testing::Test {
  scripted_device dev;
  console con{dev};
  colony col{screen_writer(con)};
  memory_file_system fs;
  // Starts out as text no test file contains, so a load that left the title alone would show; the
  // empty file must turn it into an empty string.
  std::string title_text = "stale";

  // 1 gives 43 lines and 0 gives 25. It leaves no living cell behind, which the writer's table
  // counts on, since nothing else there clears the grid between rows.
  void set_up_mode(int is_ega) { testing::set_up_display(con, col, is_ega); }
  void SetUp() override { set_up_mode(1); }

  void plant(const cell_set& cells) { testing::plant_cells(col, cells); }
  cell_set live() const { return testing::live_cells(col); }
  std::string save(const std::string& title) {
    EXPECT_TRUE(write_pattern(fs.replace("P.ZOL"), col, con.mode.is_ega, title));
    return fs.files["P.ZOL"];
  }
  // The mode passed is the one now set, not the one the file was saved in; the loader learns the
  // latter from the header.
  void load(const std::string& contents) {
    load_pattern(col, std::make_unique<std::istringstream>(contents), con.mode.is_ega, title_text);
  }
  // Every line shows '*' exactly where its grid cell lives; line 0 shows grid row 2.
  void expect_screen_shows_grid() const {
    // Covers visible lines only; cells in the hidden margin are checked through live(). The ASSERT
    // ends this helper at the first wrong cell, but the calling test goes on.
    for (int line = 0; line < con.view().lines(); ++line)
      for (int c = 0; c < screen::COLUMNS; ++c) {
        const bool alive = col.at(grid_row(line), grid_col(c)).state == CELL_ALIVE;
        ASSERT_EQ(con.view().at(line, c).ch, alive ? '*' : ' ') << "line " << line << " col " << c;
      }
  }
};

TEST_F(pattern_fixture, writes_header_title_and_records_byte_for_byte) {
  const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  struct row {
    const char* name;
    int is_ega;
    cell_set cells;
    std::string title, bytes;
  };
  // The title with a zero byte needs its explicit length 5, or the literal would already end at
  // "ab" and the writer's own cut would go untested. In the margin row, cell (0, 0) becomes "-2-1"
  // and (44, 80) becomes "4279".
  const row rows[] = {
      {"empty grid, empty title", 0, {}, "", "C" + blanks(40)},
      {"title right-justified, E header", 1, {}, "Glider", "E" + blanks(34) + "Glider"},
      {"title of 40", 0, {}, forty, "C" + forty},
      {"longer title cut to 40", 0, {}, forty + "EFGHI", "C" + forty},
      {"title ends at a zero", 0, {}, std::string("ab\0cd", 5), "C" + blanks(38) + "ab"},
      // Screen row and column: the hidden margin gives -2 to 0 and -1; row-major order.
      {"hidden margin and order",
       1,
       {{5, 10}, {0, 80}, {44, 80}, {5, 3}, {1, 0}, {2, 1}, {0, 0}},
       "",
       "E" + blanks(40) + records("-2-1 -279 -1-1 0000 0302 0309 4279")},
      {"last row and column on 25 lines",
       0,
       {{26, 80}, {3, 1}},
       "x",
       "C" + blanks(39) + "x" + records("0100 2479")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    set_up_mode(r.is_ega);
    plant(r.cells);
    EXPECT_EQ(save(r.title), r.bytes);
  }
}

TEST_F(pattern_fixture, a_saved_pattern_loads_back_in_place_in_both_modes) {
  for (int is_ega : {1, 0}) {
    SCOPED_TRACE(is_ega ? "43 lines" : "25 lines");
    set_up_mode(is_ega);
    // Taken from the grid so that the same list reaches the bottom edge in either mode.
    const int last = col.row_limit();
    const cell_set cells = {{0, 0},     {0, 80}, {1, 40},      {2, 1},   {2, 80},
                            {3, 0},     {3, 1},  {12, 40},     {13, 41}, {last, 1},
                            {last, 80}, {20, 5}, {last - 1, 0}};
    plant(cells);
    const std::string file = save("A title");

    set_up_mode(is_ega);
    load(file);
    EXPECT_EQ(live(), cells);
    EXPECT_EQ(col.live_count(), static_cast<int>(cells.size()));
    // The title comes back with its padding: 33 blanks and the 7 characters of "A title" make the
    // full 40.
    EXPECT_EQ(title_text, blanks(33) + "A title");
    expect_screen_shows_grid();
  }
}

TEST_F(pattern_fixture, rows_of_a_43_line_file_move_up_only_when_loaded_on_25_lines) {
  struct row {
    char header;
    int is_ega;
    const char* record;
    cell_set cells;
  };
  // File rows from 11 on move up by ten, while row 10 and those above it stay. "1105" goes from 11
  // to 1, which is grid row 3; "1005" stays at grid row 12; "4205" becomes 32, grid row 34, past
  // the last row, 26.
  const row rows[] = {
      {'E', 0, "1105", {{3, 6}}},  {'E', 0, "1005", {{12, 6}}}, {'E', 0, "2479", {{16, 80}}},
      {'E', 0, "-105", {{1, 6}}},  {'E', 0, "4205", {}},  // 34 lies below the 25-line grid
      {'C', 0, "1105", {{13, 6}}}, {'E', 1, "1105", {{13, 6}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.header << " on is_ega " << r.is_ega << ": " << r.record);
    set_up_mode(r.is_ega);
    load(head(r.header, "") + r.record);
    EXPECT_EQ(live(), r.cells);
  }
}

TEST_F(pattern_fixture, damaged_files_load_what_stands_before_the_damage) {
  const std::string h = head('C', "T");
  struct row {
    const char* name;
    std::string contents, title;
    cell_set cells;
  };
  // A number is read as up to two characters after any blanks, and the first one that fails ends
  // the load. "+1-10505" reads as 1, -1, 5, 5 and gives cells (3, 0) and (7, 6). A position off
  // the grid does not end it: 43 79 would be grid row 45, one past the last, and the 01 01 after
  // it still loads. Records toggle, so the same one twice leaves its cell dead.
  const row rows[] = {
      {"empty file", "", "", {}},
      {"header only", "C", "", {}},
      {"ends inside the title", "C  half", "  half", {}},
      {"title of line ends and blanks",
       "Ca\nb\r\n" + blanks(35) + "0101",
       "a\nb\r\n" + blanks(35),
       {{3, 2}}},
      {"no records", h, blanks(39) + "T", {}},
      {"line end after the records", h + "0101\n", blanks(39) + "T", {{3, 2}}},
      {"text after a record", h + "0101xy0202", blanks(39) + "T", {{3, 2}}},
      {"text in place of the first record", h + "ab0101", blanks(39) + "T", {}},
      {"row without a column", h + "010102", blanks(39) + "T", {{3, 2}}},
      {"blanks and tabs before numbers",
       h + " 01\t01 \n 02  02",
       blanks(39) + "T",
       {{3, 2}, {4, 3}}},
      {"a blank ends a one-digit number", h + "1 2 3 4", blanks(39) + "T", {{3, 3}, {5, 5}}},
      {"a sign is one of the two characters", h + "+1-10505", blanks(39) + "T", {{3, 0}, {7, 6}}},
      {"a sign without a digit", h + "0101- 10202", blanks(39) + "T", {{3, 2}}},
      {"at most two characters a number", h + "123456", blanks(39) + "T", {{14, 35}}},
      {"positions off the grid are passed over",
       h + "9999-9-943790101",
       blanks(39) + "T",
       {{3, 2}}},
      {"two identical records", h + "05050505", blanks(39) + "T", {}},
      {"title of control bytes and bytes above 127",
       std::string("E\x1b[2J\x1b]0;x\x07\n") + '\0' + "\xff\xe9\x9b" + blanks(25) + "0101",
       std::string("\x1b[2J\x1b]0;x\x07\n") + '\0' + "\xff\xe9\x9b" + blanks(25),
       {{3, 2}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    set_up_mode(1);
    load(r.contents);
    EXPECT_EQ(title_text, r.title);
    EXPECT_EQ(live(), r.cells);
    EXPECT_EQ(col.live_count(), static_cast<int>(r.cells.size()));
    expect_screen_shows_grid();
  }
}

// Digits without end, made as they are read, so that a huge file costs no memory here.
class endless_digits : public std::streambuf {
 public:
  explicit endless_digits(std::size_t size) : left_(size) {}

 protected:
  // Hands out the same chunk again for each refill, shortened at the end to what is left. The
  // chunk's length is a multiple of ten, so the digits run on unbroken from one refill to the
  // next.
  int_type underflow() override {
    if (left_ == 0) return traits_type::eof();
    const std::size_t n = std::min(left_, chunk_.size());
    left_ -= n;
    setg(chunk_.data(), chunk_.data(), chunk_.data() + n);
    return traits_type::to_int_type(*gptr());
  }

 private:
  static std::array<char, 4000> make_chunk() {
    std::array<char, 4000> c{};
    for (std::size_t i = 0; i < c.size(); ++i)
      c[i] = static_cast<char>('0' + (i + 1) % 10);
    return c;
  }
  std::size_t left_;
  std::array<char, 4000> chunk_ = make_chunk();
};

struct digits_stream : std::istream {
  // The base is built before the digits member exists, so it starts with no buffer, which marks
  // the stream bad; setting the buffer in the body also clears that state.
  explicit digits_stream(std::size_t size) : std::istream(nullptr), digits(size) { rdbuf(&digits); }
  endless_digits digits;
};

// The highest resident size so far, in KiB on Linux. It never falls, so a difference of two
// readings shows only growth beyond the earlier peak.
long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(pattern_fixture, large_and_garbled_files_load_by_the_same_rules) {
  // 10,000 copies of one record leave its cell dead, one more brings it to life.
  std::string dup = head('E', "");
  for (int i = 0; i < 10000; ++i)
    dup += "0505";
  load(dup);
  EXPECT_EQ(live(), cell_set{});
  set_up_mode(1);
  load(dup + "0505");
  EXPECT_EQ(live(), (cell_set{{7, 6}}));

  // Bytes at random: whatever loads, the counts and the screen agree with the grid.
  std::mt19937 random(2026);
  // The fixed seed gives the same 50 files on every run. About a quarter of the bytes are forced
  // to be digits so that some records can parse, and the files alternate between 25 and 43 lines.
  for (int file = 0; file < 50; ++file) {
    std::string garbage(static_cast<std::size_t>(random() % 3000), '\0');
    for (char& c : garbage)
      c = static_cast<char>(random() % 4 == 0 ? '0' + random() % 10 : random() % 256);
    set_up_mode(static_cast<int>(file % 2));
    load(garbage);
    EXPECT_EQ(col.live_count(), static_cast<int>(live().size()));
    expect_screen_shows_grid();
  }

  // 200 MB of the digits 1234567890 over and over, in records of two numbers: each period
  // of 20 characters names (12,34), (56,78), (90,12), (34,56) and (78,90), of which only
  // (12,34) and (34,56) lie on the grid, each toggled an even number of times.
  constexpr std::size_t SIZE = 200'000'000;
  set_up_mode(1);
  const long before = peak_kib();
  load_pattern(col, std::make_unique<digits_stream>(SIZE), con.mode.is_ega, title_text);
  // The leading 1 is taken as the header, so the title starts at 2 and its 40 digits end on a 1.
  EXPECT_EQ(title_text, "2345678901234567890123456789012345678901");
  EXPECT_EQ(live(), cell_set{});
  EXPECT_LT(peak_kib() - before, 16 * 1024) << "the reading grew the memory";
}

TEST_F(pattern_fixture, a_failed_save_leaves_the_old_file_and_no_temporary) {
  const std::string old = head('C', "old") + "0101";
  struct row {
    const char* name;
    memory_file_system::faults fail;
    bool saved;
  };
  const row rows[] = {
      {"temporary cannot be created", {.cannot_create = true}, false},
      {"disk full at once", {.disk_space = 0}, false},
      {"disk full inside the title", {.disk_space = 10}, false},
      {"disk full after the title", {.disk_space = 41}, false},
      {"disk full one byte short", {.disk_space = 48}, false},
      {"commit fails", {.commit_fails = true}, false},
      {"room for exactly the file", {.disk_space = 49}, true},
  };
  // Two cells make two records, so the new file is 1 + 40 + 8 = 49 bytes; the disk sizes in the
  // table are chosen around that.
  plant({{3, 1}, {44, 80}});
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fs.files = {{"OLD.ZOL", old}};
    fs.fail = r.fail;
    EXPECT_EQ(write_pattern(fs.replace("OLD.ZOL"), col, 1, "new"), r.saved);
    const std::string expected = r.saved ? head('E', "new") + records("0100 4279") : old;
    // Comparing the whole map also catches a leftover temporary, not just a changed OLD.ZOL.
    EXPECT_EQ(fs.files, (std::map<std::string, std::string>{{"OLD.ZOL", expected}}));
  }
}

}  // namespace
}  // namespace zolt
