// gzip input through zlib; see gzip.h.
#include "convert/gzip.h"

#include <zlib.h>

#include <array>
#include <climits>

#include "convert/life_pattern.h"

namespace zolt::convert {

std::string gunzip(std::string_view bytes, std::size_t limit) {
  z_stream z{};
  // 16 + MAX_WBITS: a gzip wrapper, not a bare zlib stream.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
    throw input_error(0, "cannot unpack: out of memory");
  std::string out;
  std::array<unsigned char, 65536> chunk;
  // The input is within the command's limit, far below what zlib's counters hold.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(bytes.size(), UINT_MAX));
  int status = Z_OK;
  bool foreign_tail = false;
  while (true) {
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&z, Z_NO_FLUSH);
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - z.avail_out);
    if (out.size() > limit) break;
    if (status == Z_STREAM_END) {
      // Members may follow one another; each is unpacked in turn. Zero bytes after the
      // last pad the file out to a block, as tape and some archivers leave it; gzip takes
      // them, and so does Golly. Anything else after a member must be another member.
      const std::string_view tail(reinterpret_cast<const char*>(z.next_in), z.avail_in);
      if (tail.find_first_not_of('\0') == std::string_view::npos) break;
      const bool member_begins = static_cast<unsigned char>(tail.front()) == 0x1F &&
                                 (tail.size() < 2 || static_cast<unsigned char>(tail[1]) == 0x8B);
      if (!member_begins) {
        foreign_tail = true;
        break;
      }
      if (inflateReset(&z) != Z_OK) break;
      continue;
    }
    if (status != Z_OK) break;
  }
  inflateEnd(&z);
  if (out.size() > limit)
    throw input_error(
        0, "too large for a pattern once unpacked (over " + std::to_string(limit >> 20) + " MiB)");
  if (foreign_tail) throw input_error(0, "the gzip stream is followed by bytes that are not gzip");
  if (status != Z_STREAM_END)
    throw input_error(
        0, status == Z_BUF_ERROR ? "the gzip stream is cut short" : "the gzip stream is damaged");
  return out;
}

}  // namespace zolt::convert
