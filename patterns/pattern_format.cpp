#include "patterns/pattern_format.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace zolt {
namespace {

// Each number takes FIELD_WIDTH characters ("%02d": a leading zero, or a minus sign for a
// row or column of the hidden margin).
constexpr int FIELD_WIDTH = 2;

using traits = std::istream::traits_type;

// Writes value as "%02d" does. Every position a grid holds (-2 to 79) takes the short way:
// a file of a full grid has 7,290 fields.
void append_field(std::string& out, int value) {
  static_assert(FIELD_WIDTH == 2);
  if (value >= 0 && value <= 99) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
  } else if (value >= -9 && value < 0) {
    out += '-';
    out += static_cast<char>('0' - value);
  } else {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", FIELD_WIDTH, value);
    out += text;
  }
}

// White space as isspace knows it in the "C" locale, whatever locale the program runs in.
bool is_blank(int c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

pattern_reader::pattern_reader(std::istream& in) : in_(in.rdbuf()) {
  // The stream's buffer is read directly: a sentry for each of the thousands of characters
  // of a full grid cost more than the rest of the load. A buffer that throws is a damaged
  // file, and the reading ends there, as the stream would have ended it.
  try {
    const int header = in_ ? in_->sbumpc() : traits::eof();
    if (header == traits::eof()) {
      done_ = true;
      return;
    }
    header_ = traits::to_char_type(header);
    ++taken_;
    // Exactly TITLE_WIDTH characters, blanks and line ends included, as "%40c" takes them.
    while (!title_whole()) {
      const int c = in_->sbumpc();
      if (c == traits::eof()) break;
      ++taken_;
      title_ += traits::to_char_type(c);
    }
  } catch (const std::exception&) {
  }
  if (!title_whole()) {
    done_ = true;
    stopped_at_ = taken_;
  }
}

int pattern_reader::peek() {
  return in_->sgetc();
}

void pattern_reader::take() {
  in_->sbumpc();
  ++taken_;
}

// Reads one number as "%2d" does: blanks skipped, then at most FIELD_WIDTH characters, an
// optional sign and digits. False when no digit stands there.
bool pattern_reader::read_field(int& value) {
  int c = peek();
  while (c != traits::eof() && is_blank(c)) {
    take();
    c = peek();
  }
  stopped_at_ = taken_;
  int width = FIELD_WIDTH;
  const bool negative = c == '-';
  if (c == '-' || c == '+') {
    take();
    --width;
    c = peek();
  }
  int digits = 0;
  value = 0;
  for (; width > 0 && c >= '0' && c <= '9'; --width, ++digits) {
    value = value * 10 + (c - '0');
    take();
    c = peek();
  }
  if (negative) value = -value;
  return digits > 0;
}

std::optional<pattern_record> pattern_reader::next() {
  pattern_record r;
  try {
    if (!done_ && read_field(r.row) && read_field(r.column)) return r;
  } catch (const std::exception&) {
  }
  done_ = true;
  return std::nullopt;
}

pattern_writer::pattern_writer(const pc::text_screen& saved_on, std::string_view title) {
  // The title field is "%40s" of a C string: it ends at a zero, and it never grows past 40.
  title = title.substr(0, std::min(title.find('\0'), static_cast<std::size_t>(TITLE_WIDTH)));
  bytes_.assign(1, saved_on.header);
  bytes_.append(TITLE_WIDTH - title.size(), ' ');
  bytes_ += title;
}

void pattern_writer::add(pattern_record r) {
  append_field(bytes_, r.row);
  append_field(bytes_, r.column);
}

bool pattern_writer::write_to(std::unique_ptr<file_replacement> file) const {
  return file && write_to(*file);
}

bool pattern_writer::write_to(file_replacement& file) const {
  return file.write(bytes_) && file.commit();
}

}  // namespace zolt
