// Importing in the web page: the pattern file name a user's file gets, and the conversion
// into the working directory with its messages, refusals and the files it leaves alone.
#include "web/import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/doubles/memory_file_system.h"
#include "web/web_files.h"

namespace zolt::web {
namespace {

TEST(imported_name, letters_and_digits_of_the_base_name_upper_case) {
  const struct {
    const char* original;
    const char* expected;
  } cases[] = {
      {"glider.rle", "GLIDER.ZOL"},
      {"Gun.RLE", "GUN.ZOL"},
      {"frog", "FROG.ZOL"},
      {"gospergliderGun.rle", "GOSPERGL.ZOL"},
      {"12345678901.cells", "12345678.ZOL"},
      // Eight kept characters, however many were dropped on the way.
      {"a-b_c d!e(f)g+h=i.rle", "ABCDEFGH.ZOL"},
      {"my.pattern.v2.rle", "MY.ZOL"},
      {"dir.v2/sub/glider.rle", "GLIDER.ZOL"},
      {"C:\\Users\\me\\p42.lif", "P42.ZOL"},
      {"café.rle", "CAF.ZOL"},
      {"ÉÉÉ.rle", "IMPORT.ZOL"},
      {"---.rle", "IMPORT.ZOL"},
      {".rle", "IMPORT.ZOL"},
      {"dir/", "IMPORT.ZOL"},
      {"", "IMPORT.ZOL"},
      {"new\nline\t.rle", "NEWLINE.ZOL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.original);
    EXPECT_EQ(imported_name(c.original), c.expected);
  }
}

const std::string PATH = "/tmp/import.rle";
const std::string GLIDER = "#N Glider\nx = 3, y = 3, rule = B3/S23\nbob$2bo$3o!\n";

struct import_fixture : ::testing::Test {
  memory_file_system fs;
  void SetUp() override { fs.files = {{PATH, GLIDER}}; }
};

TEST_F(import_fixture, converts_the_file_into_a_pattern_file_for_the_screen) {
  for (const int lines : {25, 43}) {
    SCOPED_TRACE(lines);
    fs.files.erase("GLIDER.ZOL");
    const import_result r = import_pattern(PATH, "glider.rle", pc::screen_of_lines(lines), fs);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.saved_as, "GLIDER.ZOL");
    EXPECT_EQ(r.message, "");
    ASSERT_TRUE(fs.files.contains("GLIDER.ZOL"));
    // The header tells the two screens apart; the glider stands centred on either.
    const std::string& saved = fs.files["GLIDER.ZOL"];
    EXPECT_EQ(saved.substr(0, 1), lines == 25 ? "C" : "E");
    EXPECT_EQ(saved.substr(35, 6), "Glider");
    EXPECT_EQ(fs.files.size(), 2u) << "the imported file and the pattern file, nothing else";
  }
}

TEST_F(import_fixture, a_damaged_file_is_refused_with_the_converters_message) {
  fs.files[PATH] = "x = 3, y = 1\n3q!\n";
  const import_result r = import_pattern(PATH, "bad.rle", pc::TALL_SCREEN, fs);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.saved_as, "");
  // The user's own file is named, not the page's temporary copy of it.
  EXPECT_EQ(r.message,
            "zolt-convert: bad.rle:2: unexpected 'q' in the pattern (RLE holds run "
            "counts, b, o, $ and !)\n");
  EXPECT_EQ(fs.files.size(), 1u);
}

// As the command line titles frog.cells "frog": by the user's file, not the temporary copy.
TEST_F(import_fixture, a_pattern_without_a_name_is_titled_by_the_users_file) {
  fs.files[PATH] = "x = 3, y = 1\n3o!\n";
  import_result r = import_pattern(PATH, "spinner.rle", pc::SHORT_SCREEN, fs);
  ASSERT_TRUE(r.ok) << r.message;
  const std::string header = fs.files["SPINNER.ZOL"].substr(0, 80);
  EXPECT_NE(header.find(" spinner"), std::string::npos) << header;
  // A warning names the user's file as well.
  fs.files[PATH] = "x = 0, y = 0\n!\n";
  r = import_pattern(PATH, "empty.rle", pc::SHORT_SCREEN, fs);
  EXPECT_EQ(r.message.substr(0, 24), "zolt-convert: empty.rle:") << r.message;
}

TEST_F(import_fixture, an_existing_pattern_file_is_kept_and_the_import_takes_a_numbered_name) {
  fs.files["GLIDER.ZOL"] = "the user's own";
  import_result r = import_pattern(PATH, "glider.rle", pc::TALL_SCREEN, fs);
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.saved_as, "GLIDER2.ZOL");
  EXPECT_EQ(fs.files["GLIDER.ZOL"], "the user's own");
  EXPECT_EQ(fs.files["GLIDER2.ZOL"].substr(35, 6), "Glider");
  // A stem of eight gives up its last letters to the number.
  fs.files["LONGNAME.ZOL"] = "mine";
  for (int n = 2; n <= 9; ++n)
    fs.files["LONGNAM" + std::to_string(n) + ".ZOL"] = "mine";
  r = import_pattern(PATH, "longname.rle", pc::TALL_SCREEN, fs);
  EXPECT_EQ(r.saved_as, "LONGNA10.ZOL");
  // With every number taken, nothing is written and the page is told why.
  for (int n = 2; n < 1000; ++n) {
    const std::string number = std::to_string(n);
    fs.files[std::string("BLOCK").substr(0, 8 - number.size()) + number + ".ZOL"] = "mine";
  }
  fs.files["BLOCK.ZOL"] = "mine";
  const std::size_t before = fs.files.size();
  r = import_pattern(PATH, "block.rle", pc::TALL_SCREEN, fs);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Every name for BLOCK.ZOL is taken.\n");
  EXPECT_EQ(fs.files.size(), before);
}

TEST_F(import_fixture, a_full_disk_leaves_no_file_behind) {
  fs.fail.disk_space = 10;
  const import_result r = import_pattern(PATH, "glider.rle", pc::TALL_SCREEN, fs);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.saved_as, "");
  EXPECT_NE(r.message.find("GLIDER.ZOL"), std::string::npos) << r.message;
  EXPECT_EQ(fs.files, (std::map<std::string, std::string>{{PATH, GLIDER}}));
}

// The browser's storage as the page's tabs share it (a file's bytes by name) and one tab's
// side of it: its files in memory, which pull() fills from what is stored, behind the
// program's back as another tab's save would come.
struct shared_storage {
  std::map<std::string, std::string> files;
  bool refuses = false;  // a full or unavailable storage
};

struct tab_storage : page_storage {
  shared_storage& shared;
  memory_file_system& memory;
  tab_storage(shared_storage& s, memory_file_system& m) : shared(s), memory(m) {}

  void pull_all() override {
    for (const auto& [name, bytes] : shared.files)
      memory.files[name] = bytes;
  }
  void pull(const std::string& name) override {
    if (const auto it = shared.files.find(name); it != shared.files.end())
      memory.files[name] = it->second;
  }
  stored store(const std::string& name, std::string_view bytes, bool only_if_new) override {
    if (shared.refuses) return stored::failed;
    if (only_if_new && shared.files.contains(name)) return stored::name_taken;
    shared.files[name] = std::string(bytes);
    return stored::ok;
  }
};

// One tab of the page: the program's file system over its memory and the shared storage.
// The browser's file system in memory can make no new file the usual way (it has no rename
// that refuses a taken name and no hard links).
struct tab {
  struct browser_memory : memory_file_system {
    std::unique_ptr<file_replacement> create(const std::string&) override { return nullptr; }
  } memory;
  tab_storage storage;
  persisting_file_system files;
  explicit tab(shared_storage& shared) : storage(shared, memory), files(memory, storage) {}

  bool save(const std::string& name, const std::string& bytes, bool only_if_new = false) {
    std::unique_ptr<file_replacement> file = only_if_new ? files.create(name) : files.replace(name);
    return file && file->write(bytes) && file->commit();
  }
  std::vector<std::string> listed() {
    std::vector<std::string> names = files.list_files([](std::string_view) { return true; });
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST(persisting_file_system, a_save_in_one_tab_keeps_the_others_and_every_tab_sees_them) {
  shared_storage shared;
  tab a(shared), b(shared);
  EXPECT_TRUE(a.save("AAA.ZOL", "a's"));
  EXPECT_TRUE(b.save("BBB.ZOL", "b's"));
  EXPECT_EQ(shared.files,
            (std::map<std::string, std::string>{{"AAA.ZOL", "a's"}, {"BBB.ZOL", "b's"}}));
  EXPECT_EQ(a.memory.files.count("BBB.ZOL"), 0u) << "nothing is brought in before it is asked";
  // A new tab lists both, and so does a's next scan, without a's count of changes moving.
  tab fresh(shared);
  EXPECT_EQ(fresh.listed(), (std::vector<std::string>{"AAA.ZOL", "BBB.ZOL"}));
  EXPECT_EQ(a.listed(), (std::vector<std::string>{"AAA.ZOL", "BBB.ZOL"}));
  EXPECT_EQ(a.files.changes(), 1u);
  // The save dialog's question: a name another tab saved is taken here too, and its bytes
  // are the ones read.
  EXPECT_TRUE(b.save("SAME.ZOL", "b's first"));
  EXPECT_TRUE(a.files.exists("SAME.ZOL"));
  EXPECT_TRUE(b.save("SAME.ZOL", "b's second"));
  std::unique_ptr<std::istream> in = a.files.open_for_reading("SAME.ZOL");
  ASSERT_TRUE(in);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*in), {}), "b's second");
}

TEST(persisting_file_system, a_new_file_is_refused_when_another_tab_stored_the_name_first) {
  shared_storage shared;
  tab a(shared), b(shared);
  std::unique_ptr<file_replacement> file = a.files.create("NEW.ZOL");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->write("a's"));
  EXPECT_TRUE(b.save("NEW.ZOL", "b's", true));
  EXPECT_FALSE(file->commit());
  EXPECT_TRUE(file->found_name_taken());
  file.reset();
  EXPECT_EQ(shared.files["NEW.ZOL"], "b's");
  // b's file is brought in, and no temporary is left.
  EXPECT_EQ(a.memory.files, (std::map<std::string, std::string>{{"NEW.ZOL", "b's"}}));
  EXPECT_EQ(a.files.changes(), 0u);
  // A folder in memory with the name is as much in the way.
  a.memory.files["DIR.ZOL"] = "";
  EXPECT_FALSE(a.save("DIR.ZOL", "a's", true));
  EXPECT_FALSE(shared.files.contains("DIR.ZOL"));
}

TEST(persisting_file_system, an_import_takes_a_name_free_in_every_tab_and_removes_nothing) {
  shared_storage shared;
  tab a(shared), b(shared);
  b.memory.files[PATH] = GLIDER;
  EXPECT_TRUE(a.save("GLIDER.ZOL", "a's glider"));
  EXPECT_TRUE(a.save("MINE.ZOL", "a's"));
  const import_result r = import_pattern(PATH, "glider.rle", pc::TALL_SCREEN, b.files);
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.saved_as, "GLIDER2.ZOL");
  EXPECT_EQ(shared.files["GLIDER.ZOL"], "a's glider");
  EXPECT_EQ(shared.files["MINE.ZOL"], "a's");
  EXPECT_EQ(shared.files["GLIDER2.ZOL"].substr(35, 6), "Glider");
  EXPECT_EQ(b.files.changes(), 1u);  // the pattern list watches inner's count
}

// Storage first: a save the storage refused is never in the folder, which keeps what it had.
TEST(persisting_file_system, a_save_the_storage_refuses_fails_and_leaves_the_file_as_it_was) {
  shared_storage shared;
  tab a(shared);
  EXPECT_TRUE(a.save("KEEP.ZOL", "old"));
  shared.refuses = true;
  for (const bool only_if_new : {false, true}) {
    SCOPED_TRACE(only_if_new);
    std::unique_ptr<file_replacement> file =
        only_if_new ? a.files.create("NEW.ZOL") : a.files.replace("KEEP.ZOL");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->write("new"));
    EXPECT_FALSE(file->commit());
    EXPECT_FALSE(file->found_name_taken());
  }
  EXPECT_EQ(a.memory.files, (std::map<std::string, std::string>{{"KEEP.ZOL", "old"}}));
  EXPECT_EQ(shared.files, (std::map<std::string, std::string>{{"KEEP.ZOL", "old"}}));
  EXPECT_EQ(a.files.changes(), 1u);
}

}  // namespace
}  // namespace zolt::web
