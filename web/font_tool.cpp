// font_tool: writes the web page's code page 437 font (web/console_font.h), made from a Linux
// console font file.
//
// Usage: font_tool [-v] FONT.psf OUT.bin
// Quiet unless -v (--verbose) asks it to tell what it made.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/console_font.h"

// Loads the whole font file into memory, parses it with read_psf, maps it with make_cp437_font and
// writes the bare bitmaps, with no header. Exits with 2 on a wrong argument count, 1 when reading,
// parsing or writing fails, else 0.
int main(int argc, char** argv) {
  const bool verbose =
      argc > 1 && (std::string_view(argv[1]) == "-v" || std::string_view(argv[1]) == "--verbose");
  if (verbose) {
    // Skips the flag so that FONT is argv[1] and OUT argv[2] either way: with -v, argc goes from 4
    // to 3.
    --argc;
    ++argv;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: font_tool [-v] FONT.psf OUT.bin\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  // A failed open shows here; the iterators read the buffer directly and leave the stream's state
  // alone.
  if (!in.eof() && !in) {
    std::fprintf(stderr, "font_tool: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string error;
  const std::optional<zolt::web::console_font> font = zolt::web::read_psf(data, error);
  if (!font) {
    std::fprintf(stderr, "font_tool: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const zolt::web::cp437_font out = zolt::web::make_cp437_font(*font);
  std::ofstream o(argv[2], std::ios::binary | std::ios::trunc);
  o.write(reinterpret_cast<const char*>(out.bitmaps.data()),
          static_cast<std::streamsize>(out.bitmaps.size()));
  // Closing flushes the buffer, so the check below also sees late write errors, such as a full
  // disk.
  o.close();
  if (!o) {
    std::fprintf(stderr, "font_tool: cannot write %s\n", argv[2]);
    return 1;
  }
  if (verbose)
    std::fprintf(stderr,
                 "font_tool: %s: the 256 characters of code page 437 in 8 x %d pixels; %d of "
                 "them are not in %s and are drawn by rule or as a look-alike\n",
                 argv[2], font->height, out.stood_in, argv[1]);
  return 0;
}
