// The bytes of a pattern file and nothing else: a header character (TALL_HEADER when saved
// on the 43-line screen, SHORT_HEADER otherwise), the title right-justified in TITLE_WIDTH
// characters, then one record for each live cell, its screen row and then its screen column,
// each in two characters, with nothing between records and nothing after the last. The
// reader and the writer here are the only code that knows this layout; what a load does to
// the screen and the grid is pattern_file.h's.
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "patterns/file_system.h"
#include "pc/display_mode.h"

namespace zolt {

inline constexpr int TITLE_WIDTH = 40;
// The longest title the save dialog takes: the field less the zero that ends the dialog's
// buffer.
inline constexpr std::size_t SAVED_TITLE_LENGTH = TITLE_WIDTH - 1;
inline constexpr char TALL_HEADER = pc::TALL_SCREEN.header;
inline constexpr char SHORT_HEADER = pc::SHORT_SCREEN.header;

// One cell record: the cell's screen row and column as the file holds them.
struct pattern_record {
  int row = 0;
  int column = 0;
  friend bool operator==(const pattern_record&, const pattern_record&) = default;
};

// Reads a pattern file front to back, one record at a time, as the program has always read
// it: each number as "%2d" reads it, and the first field that holds no number ends the
// reading without a word. Nothing is kept, so a file of any size costs no memory.
class pattern_reader {
 public:
  // Reads the header and the title. A read error ends the file there, as its end would.
  // REQUIRES: in outlives the reader, and nothing else reads it meanwhile.
  explicit pattern_reader(std::istream& in);

  // The header character; none for an empty file.
  std::optional<char> header() const { return header_; }
  // The title characters present, at most TITLE_WIDTH, blanks and line ends included.
  const std::string& title() const { return title_; }
  // False when the file ends before the title does; it then has no records.
  bool title_whole() const { return title_.size() == static_cast<std::size_t>(TITLE_WIDTH); }
  // The next record, or none from the first one that is not whole on.
  std::optional<pattern_record> next();
  // Where the reading stopped, in characters from the start of the file: the start of the
  // first field that holds no number, past the blanks before it but at its sign if it has
  // one; the end of the file when that field found the end. REQUIRES: next() gave none.
  std::size_t stopped_at() const { return stopped_at_; }

 private:
  bool read_field(int& value);
  int peek();
  void take();

  std::streambuf* in_;
  std::optional<char> header_;
  std::string title_;
  std::size_t taken_ = 0;  // characters read so far
  std::size_t stopped_at_ = 0;
  bool done_ = false;
};

// Builds a pattern file in memory, header and title first, then the records in the order
// they are added, and writes it in one go.
class pattern_writer {
 public:
  // For a file saved on that screen, which its header names. The title ends at a zero and
  // is cut to TITLE_WIDTH.
  pattern_writer(const pc::text_screen& saved_on, std::string_view title);

  void add(pattern_record r);
  // Writes the bytes and commits the file. True only when every byte was written and the
  // commit succeeded. Takes the file over: it is committed or discarded by the time this
  // returns; nullptr gives false.
  bool write_to(std::unique_ptr<file_replacement> file) const;
  // The same, for a file the caller keeps, to ask after a failed commit whether the name
  // was taken.
  bool write_to(file_replacement& file) const;

 private:
  std::string bytes_;
};

}  // namespace zolt
