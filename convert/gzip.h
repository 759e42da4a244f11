// gzip-compressed input, which many published pattern collections use, recognised by its
// magic bytes whatever the file's name, and unpacked through zlib.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zolt::convert {

// Whether bytes begin as a gzip stream does.
inline bool is_gzip(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
         static_cast<unsigned char>(bytes[1]) == 0x8B;
}

// The unpacked contents of every gzip member in bytes; zero bytes after the last member
// are padding. Throws input_error (no line) for a damaged or cut stream, for other bytes
// after a member, or for contents of more than limit bytes.
std::string gunzip(std::string_view bytes, std::size_t limit);

}  // namespace zolt::convert
