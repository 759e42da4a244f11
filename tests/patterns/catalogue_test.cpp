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

}  // namespace
}  // namespace zolt
