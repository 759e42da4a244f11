// Importing in the web page: the pattern file name a user's file gets, and the conversion
// into the working directory with its messages, refusals and the files it leaves alone.
#include "web/import.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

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
    const import_result r = import_pattern(PATH, "glider.rle", lines, fs);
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
  const import_result r = import_pattern(PATH, "bad.rle", 43, fs);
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
  import_result r = import_pattern(PATH, "spinner.rle", 25, fs);
  ASSERT_TRUE(r.ok) << r.message;
  const std::string header = fs.files["SPINNER.ZOL"].substr(0, 80);
  EXPECT_NE(header.find(" spinner"), std::string::npos) << header;
  // A warning names the user's file as well.
  fs.files[PATH] = "x = 0, y = 0\n!\n";
  r = import_pattern(PATH, "empty.rle", 25, fs);
  EXPECT_EQ(r.message.substr(0, 24), "zolt-convert: empty.rle:") << r.message;
}

TEST_F(import_fixture, an_existing_pattern_file_is_kept_and_the_import_takes_a_numbered_name) {
  fs.files["GLIDER.ZOL"] = "the user's own";
  import_result r = import_pattern(PATH, "glider.rle", 43, fs);
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.saved_as, "GLIDER2.ZOL");
  EXPECT_EQ(fs.files["GLIDER.ZOL"], "the user's own");
  EXPECT_EQ(fs.files["GLIDER2.ZOL"].substr(35, 6), "Glider");
  // A stem of eight gives up its last letters to the number.
  fs.files["LONGNAME.ZOL"] = "mine";
  for (int n = 2; n <= 9; ++n)
    fs.files["LONGNAM" + std::to_string(n) + ".ZOL"] = "mine";
  r = import_pattern(PATH, "longname.rle", 43, fs);
  EXPECT_EQ(r.saved_as, "LONGNA10.ZOL");
  // With every number taken, nothing is written and the page is told why.
  for (int n = 2; n < 1000; ++n) {
    const std::string number = std::to_string(n);
    fs.files[std::string("BLOCK").substr(0, 8 - number.size()) + number + ".ZOL"] = "mine";
  }
  fs.files["BLOCK.ZOL"] = "mine";
  const std::size_t before = fs.files.size();
  r = import_pattern(PATH, "block.rle", 43, fs);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Every name for BLOCK.ZOL is taken.\n");
  EXPECT_EQ(fs.files.size(), before);
}

TEST_F(import_fixture, a_full_disk_leaves_no_file_behind) {
  fs.fail.disk_space = 10;
  const import_result r = import_pattern(PATH, "glider.rle", 43, fs);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.saved_as, "");
  EXPECT_NE(r.message.find("GLIDER.ZOL"), std::string::npos) << r.message;
  EXPECT_EQ(fs.files, (std::map<std::string, std::string>{{PATH, GLIDER}}));
}

// The browser's file system can make no new file the usual way (it has no rename that
// refuses a taken name and no hard links); the page's files make one all the same, and still
// refuse a name taken by the time of the commit.
struct browser_like_file_system : memory_file_system {
  std::unique_ptr<file_replacement> create(const std::string&) override { return nullptr; }
};

TEST(persisting_file_system, makes_new_files_where_the_browser_cannot) {
  browser_like_file_system inner;
  inner.files = {{PATH, GLIDER}};
  int persisted = 0;
  persisting_file_system fs(inner, [&persisted] { ++persisted; });
  const import_result r = import_pattern(PATH, "glider.rle", 43, fs);
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(inner.files["GLIDER.ZOL"].substr(35, 6), "Glider");
  EXPECT_EQ(persisted, 1);
  EXPECT_EQ(fs.changes(), 1u);  // inner's count, which the pattern list watches

  std::unique_ptr<file_replacement> file = fs.create("NEW.ZOL");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->write("new"));
  inner.files["NEW.ZOL"] = "mine";
  EXPECT_FALSE(file->commit());
  EXPECT_TRUE(file->found_name_taken());
  EXPECT_EQ(inner.files["NEW.ZOL"], "mine");
  EXPECT_EQ(persisted, 1);
  EXPECT_EQ(fs.changes(), 1u);
  EXPECT_EQ(inner.files.size(), 3u) << "no temporary is left";
}

}  // namespace
}  // namespace zolt::web
