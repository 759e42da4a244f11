#include "web/link.h"

#include "web/import.h"

namespace zolt::web {

link_rle pattern_rle(const std::string& name, file_system& files) {
  // After "--" a name that begins with a dash is still a file.
  const conversion c = convert_in_page({"--to", "rle", "--", name, "-"}, files);
  link_rle r;
  r.ok = c.ok;
  if (r.ok) r.rle = c.out;
  r.message = c.err;
  return r;
}

}  // namespace zolt::web
