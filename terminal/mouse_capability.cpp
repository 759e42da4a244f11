#include "terminal/mouse_capability.h"

namespace zolt::term {

bool reports_mouse(std::string_view type, bool names_mouse_key) {
  // The Linux console names a mouse key but reports nothing without a mouse server.
  if (type.starts_with("linux")) return false;
  for (const std::string_view family : {"xterm", "tmux", "screen", "rxvt"}) {
    if (type.starts_with(family)) return true;
  }
  return names_mouse_key;
}

}  // namespace zolt::term
