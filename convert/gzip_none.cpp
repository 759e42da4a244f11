// gzip input where zlib is not at hand (Emscripten's own copy is not in Debian's package):
// compressed files are recognised and refused with a clear message; see gzip.h.
#include "convert/gzip.h"

#include "convert/life_pattern.h"

namespace zolt::convert {

std::string gunzip(std::string_view, std::size_t) {
  throw input_error(0,
                    "the file is gzip-compressed, which this build cannot unpack: "
                    "unpack it first (gunzip)");
}

}  // namespace zolt::convert
