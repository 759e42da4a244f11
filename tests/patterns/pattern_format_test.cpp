// The pattern reader on its own: the records it gives and where it stops, which
// zolt-convert reports and the program passes over in silence.
#include "patterns/pattern_format.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace zolt {
namespace {

const std::string HEAD = "E" + std::string(39, ' ') + "T";  // 41 characters

struct read_result {
  std::vector<pattern_record> records;
  std::size_t stopped_at;
};

read_result read_all(const std::string& bytes) {
  std::istringstream in(bytes);
  pattern_reader reader(in);
  read_result r;
  while (const auto record = reader.next())
    r.records.push_back(*record);
  // Taken once next() has given nothing, and before the extra call below, so it is the place where
  // reading first stopped.
  r.stopped_at = reader.stopped_at();
  EXPECT_FALSE(reader.next()) << "a reader that stopped stays stopped";
  return r;
}

TEST(pattern_reader, stops_at_the_first_field_without_a_number) {
  struct row {
    const char* name;
    std::string records;
    std::vector<pattern_record> read;
    std::size_t stop;  // from the start of the records
  };
  // Blanks before a bad field are skipped: 0102 xy stops at 5, on the x. When a row was read but
  // its column fails, the stop is at the column, 8 in 0102 03 x, and the half record is not given.
  const row rows[] = {
      {"no records", "", {}, 0},
      {"records to the end", "0102-1-9", {{1, 2}, {-1, -9}}, 8},
      {"blanks to the end", "0102 \n\t", {{1, 2}}, 7},
      {"text after a record", "0102 xy", {{1, 2}}, 5},
      {"a sign without a digit stops at the sign", "0102 - 1", {{1, 2}}, 5},
      {"a row without a column at the end", "010203", {{1, 2}}, 6},
      {"a row with text in place of its column", "0102 03 x", {{1, 2}}, 8},
      {"a number ends after two characters", "123", {{12, 3}}, 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const read_result got = read_all(HEAD + r.records);
    EXPECT_EQ(got.records, r.read);
    // Stops count from the start of the file: 5 in the table is 41 + 5 = 46.
    EXPECT_EQ(got.stopped_at, HEAD.size() + r.stop);
  }
}

TEST(pattern_reader, a_file_cut_short_has_no_records) {
  // Lengths 0, 1 and 20: nothing, a header alone, and a header with 19 of the title's 40
  // characters.
  for (const std::string& bytes : {std::string(), std::string("C"), HEAD.substr(0, 20)}) {
    SCOPED_TRACE(bytes.size());
    std::istringstream in(bytes);
    pattern_reader reader(in);
    EXPECT_EQ(reader.header().has_value(), !bytes.empty());
    EXPECT_FALSE(reader.title_whole());
    // The title is whatever follows the header. An empty string needs position 0, as substr(1) on
    // it would throw.
    EXPECT_EQ(reader.title(), bytes.substr(bytes.empty() ? 0 : 1));
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.stopped_at(), bytes.size());
  }
}

}  // namespace
}  // namespace zolt
