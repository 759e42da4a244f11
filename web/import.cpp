#include "web/import.h"

#include <optional>

#include "base/printable.h"
#include "convert/command.h"
#include "convert/conversion.h"

namespace zolt::web {

std::string imported_name(std::string_view original) {
  const std::size_t slash = original.find_last_of("/\\");
  if (slash != std::string_view::npos) original.remove_prefix(slash + 1);
  std::string stem;
  for (char c : original.substr(0, original.find('.'))) {
    if (stem.size() == 8) break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) stem += c;
  }
  return (stem.empty() ? std::string("IMPORT") : stem) + ".ZOL";
}

namespace {

// The imported name, or, when a pattern file has it, the first free one of the same stem
// with a number in its last places (GLIDER2.ZOL, ... GLIDE123.ZOL): the page has no way to
// delete or rename a file, so refusing would leave the user stuck. Empty when none is free.
std::string free_name(const std::string& name, file_system& files) {
  if (!files.exists(name)) return name;
  const std::string stem = name.substr(0, name.size() - 4);
  for (int n = 2; n < 1000; ++n) {
    const std::string number = std::to_string(n);
    const std::string candidate = stem.substr(0, 8 - number.size()) + number + ".ZOL";
    if (!files.exists(candidate)) return candidate;
  }
  return "";
}

}  // namespace

import_result import_pattern(const std::string& path, std::string_view original,
                             const pc::text_screen& screen, file_system& files) {
  import_result r;
  r.saved_as = free_name(imported_name(original), files);
  if (r.saved_as.empty()) {
    r.message = "Every name for " + imported_name(original) + " is taken.\n";
    return r;
  }
  // The temporary copy is told by the user's own file name, and titled by it.
  convert::request asked{.file = path, .name = std::string(original), .screen = screen};
  const auto exists = [&files](const std::string& name) { return files.exists(name); };
  std::string bytes;
  if (const std::optional<std::string> unread =
          convert::read_input_file(files, path, exists, bytes)) {
    r.message = convert::said(convert::shown_input(asked), {0, *unread});
    r.saved_as.clear();
    return r;
  }
  asked.input = bytes;
  const convert::result c = convert::convert(asked);
  r.message = convert::said(asked, c);
  if (c.ok()) {
    if (const std::optional<std::string> unwritten =
            convert::write_output_file(files, r.saved_as, c.output, false)) {
      r.message += convert::said(printable(r.saved_as), {0, *unwritten});
    } else {
      r.ok = true;
    }
  }
  if (!r.ok) r.saved_as.clear();
  return r;
}

}  // namespace zolt::web
