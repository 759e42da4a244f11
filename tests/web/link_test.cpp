// Links that carry a pattern: the RLE of a saved pattern file, which, imported back as the
// page imports a link, gives the same pattern file; a file that is no pattern says why.
#include "web/link.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/doubles/memory_file_system.h"
#include "web/import.h"

namespace zolt::web {
namespace {

std::string library_file(int lines, const std::string& name) {
  std::ifstream in(std::string(ZOLT_SOURCE_DIR) + "/patterns/library/" + std::to_string(lines) +
                   "/" + name);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(link_rle, imported_back_gives_the_same_pattern_file) {
  for (const int lines : {25, 43}) {
    for (const char* name : {"GOSPER.ZOL", "GLIDER.ZOL", "-DASH.ZOL"}) {
      SCOPED_TRACE(std::to_string(lines) + " " + name);
      memory_file_system fs;
      const std::string saved = library_file(lines, name[0] == '-' ? "PULSAR.ZOL" : name);
      ASSERT_FALSE(saved.empty());
      fs.files[name] = saved;
      const link_rle link = pattern_rle(name, fs);
      ASSERT_TRUE(link.ok) << link.message;
      EXPECT_EQ(link.message, "");
      EXPECT_TRUE(link.rle.starts_with("#N ")) << link.rle;
      // The page writes the link's RLE to a file of its own and imports it.
      fs.files["/tmp/link1.rle"] = link.rle;
      const import_result back =
          import_pattern("/tmp/link1.rle", "shared.rle", pc::screen_of_lines(lines), fs);
      ASSERT_TRUE(back.ok) << back.message;
      EXPECT_EQ(fs.files[back.saved_as], saved);
    }
  }
}

TEST(link_rle, a_file_that_is_no_pattern_says_why) {
  memory_file_system fs;
  fs.files["BAD.ZOL"] = "not a pattern";
  const link_rle link = pattern_rle("BAD.ZOL", fs);
  EXPECT_FALSE(link.ok);
  EXPECT_EQ(link.rle, "");
  EXPECT_TRUE(link.message.starts_with("zolt-convert: BAD.ZOL:1: not a ZOLT pattern file"))
      << link.message;
  EXPECT_FALSE(pattern_rle("GONE.ZOL", fs).ok);
}

}  // namespace
}  // namespace zolt::web
