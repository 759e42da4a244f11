#include "patterns/catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/doubles/memory_file_system.h"

namespace zolt {
namespace {

TEST(catalogue, scans_pattern_files_into_unsigned_byte_order) {
  memory_file_system files;
  for (const char* n : {"GUNS.ZOL", "GUN.ZOL", "AB.ZOL", "A1.ZOL", "x.zol", "Y.Zol", "\xE9.zol",
                        "readme.txt", "zol", "A.ZOLX", "long name with spaces.zOL",
                        // hidden files are not listed
                        ".ZOL", ".hidden.zol"})
    files.files[n] = "";
  pattern_catalogue cat;
  EXPECT_EQ(build_pattern_list(cat, files), 8u);
  EXPECT_EQ(cat.pattern_list,
            (std::vector<std::string>{"A1.ZOL", "AB.ZOL", "GUN.ZOL", "GUNS.ZOL", "Y.Zol",
                                      "long name with spaces.zOL", "x.zol", "\xE9.zol"}));

  // A scan that finds nothing after one that found some leaves the list empty.
  files.files.clear();
  EXPECT_EQ(build_pattern_list(cat, files), 0u);
  EXPECT_TRUE(cat.pattern_list.empty());
}

TEST(catalogue, the_list_is_scanned_again_when_stale_or_once_the_files_changed_the_folder) {
  memory_file_system files;
  files.files["A.ZOL"] = "";
  pattern_catalogue cat;
  const auto refreshed = [&] {
    const bool scanned = refresh_pattern_list(cat, files);
    EXPECT_EQ(cat.pattern_count, cat.pattern_list.size());
    return scanned;
  };
  EXPECT_TRUE(refreshed());  // the first pick scans
  EXPECT_EQ(cat.pattern_list, std::vector<std::string>{"A.ZOL"});

  // Nothing that leaves the folder as it was moves the count: a file put there behind the
  // program's back, a replacement given up, a commit that fails, a new file whose name is
  // taken.
  files.files["B.ZOL"] = "";
  { EXPECT_TRUE(files.replace("C.ZOL")->write("given up")); }
  files.fail.commit_fails = true;
  EXPECT_FALSE(files.replace("C.ZOL")->commit());
  files.fail.commit_fails = false;
  EXPECT_FALSE(files.create("A.ZOL")->commit());
  EXPECT_FALSE(refreshed());
  EXPECT_EQ(cat.pattern_list, std::vector<std::string>{"A.ZOL"});

  // A save lists what the folder holds, once.
  EXPECT_TRUE(files.replace("C.ZOL")->commit());
  EXPECT_TRUE(refreshed());
  EXPECT_EQ(cat.pattern_list, (std::vector<std::string>{"A.ZOL", "B.ZOL", "C.ZOL"}));
  EXPECT_FALSE(refreshed());
  // A new file, as an import makes, and a save over a file already listed, scan again too.
  EXPECT_TRUE(files.create("D.ZOL")->commit());
  EXPECT_TRUE(refreshed());
  EXPECT_EQ(cat.pattern_count, 4u);
  files.files.erase("B.ZOL");
  EXPECT_TRUE(files.replace("A.ZOL")->commit());
  EXPECT_TRUE(refreshed());
  EXPECT_EQ(cat.pattern_list, (std::vector<std::string>{"A.ZOL", "C.ZOL", "D.ZOL"}));

  // A list marked stale is scanned whatever the count says, and the pick clears the mark.
  cat.list_stale = true;
  EXPECT_TRUE(refreshed());
  EXPECT_FALSE(cat.list_stale);
  EXPECT_FALSE(refreshed());
}

}  // namespace
}  // namespace zolt
