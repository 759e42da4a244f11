// The argument and environment lists that exec and posix_spawn take, made from strings, for
// the test helpers that start programs.
#pragma once

#include <string>
#include <vector>

namespace zolt::testing {

// Pointers into `strings`, then the null pointer that ends the list. The strings must stay
// alive and unchanged while the list is in use; nothing is copied, so a caller about to fork
// makes the list first.
inline std::vector<char*> exec_arguments(const std::vector<std::string>& strings) {
  std::vector<char*> list;
  list.reserve(strings.size() + 1);
  for (const auto& s : strings)
    list.push_back(const_cast<char*>(s.c_str()));
  list.push_back(nullptr);
  return list;
}

}  // namespace zolt::testing
