/*
 * Filters the directory's names by suffix and leading dot, sorts what is left and stores it with
 * its count in the caller's catalogue. Refreshing decides whether that scan is needed, from the
 * stale flag and the file system's change count.
 */
#include "patterns/catalogue.h"

#include <algorithm>

namespace zolt {
namespace {

constexpr std::string_view PATTERN_SUFFIX = ".zol";

}  // namespace

// Only the name's tail is lowered, so the suffix constant must stay lower case. "A.ZOL" passes,
// and so does a bare ".zol", which is_listed_pattern then drops for its dot.
bool is_pattern_name(std::string_view name) {
  if (name.size() < PATTERN_SUFFIX.size()) return false;
  const std::string_view tail = name.substr(name.size() - PATTERN_SUFFIX.size());
  return std::equal(tail.begin(), tail.end(), PATTERN_SUFFIX.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

bool is_listed_pattern(std::string_view name) {
  return !name.starts_with('.') && is_pattern_name(name);
}

std::size_t build_pattern_list(pattern_catalogue& cat, file_system& files) {
  cat.pattern_list = files.list_files(is_listed_pattern);
  // std::string compares as memcmp does: byte by byte as unsigned values, a name that
  // begins a longer one first.
  std::sort(cat.pattern_list.begin(), cat.pattern_list.end());
  return cat.pattern_list.size();
}

bool refresh_pattern_list(pattern_catalogue& cat, file_system& files) {
  const std::size_t changes = files.changes();
  const bool stale = cat.list_stale || cat.scanned_at != changes;
  cat.list_stale = false;
  if (!stale) return false;
  cat.pattern_count = build_pattern_list(cat, files);
  cat.scanned_at = changes;
  return true;
}

}  // namespace zolt
