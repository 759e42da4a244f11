// The lines of a pattern file, for the readers and their messages: LF, CR LF and a CR alone
// (old Mac files) each end a line, as they do for Golly. Lines are taken one at a time and
// nothing is kept, so that a file of blank lines or comments costs no memory.
#pragma once

#include <cstddef>
#include <string_view>

namespace zolt::convert {

class line_reader {
 public:
  explicit line_reader(std::string_view text) : rest_(text) {}

  // The next line without its line end; false after the last. A last line without a line
  // end counts; an empty file has no line.
  bool next(std::string_view& line) {
    if (rest_.empty()) return false;
    ++number_;
    const std::size_t end = rest_.find_first_of("\r\n");
    line = rest_.substr(0, end);
    if (end == std::string_view::npos) {
      rest_ = {};
    } else {
      rest_.remove_prefix(end + (rest_.substr(end, 2) == "\r\n" ? 2 : 1));
    }
    return true;
  }
  // The 1-based number of the line next() gave last; 0 before the first.
  int number() const { return number_; }

 private:
  std::string_view rest_;
  int number_ = 0;
};

// The 1-based number of the line that holds the byte at offset, or that a file ends on
// when offset is its size.
inline int line_number_at(std::string_view text, std::size_t offset) {
  int number = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
      ++number;
  return number;
}

}  // namespace zolt::convert
