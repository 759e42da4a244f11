// The guess whether a terminal reports the mouse when asked, from what little a program can
// learn of it: the terminal type and its terminfo entry. Kept apart from the device so that
// the rule can be read, and tested, without a terminal.
#pragma once

#include <string_view>

namespace zolt::term {

// True for the terminal families known to report the mouse (xterm, tmux, screen, rxvt and
// the types named after them) and for any type whose terminfo entry names a mouse key
// (kmous); false for the Linux console whatever its entry says.
bool reports_mouse(std::string_view type, bool names_mouse_key);

}  // namespace zolt::term
