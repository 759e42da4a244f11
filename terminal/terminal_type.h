// Whether the terminal type in TERM can show ZOLT at all. Kept apart from the device because
// the terminfo header defines every capability's name as a macro.
#pragma once

#include <string>

namespace zolt {

// True when the terminal type (TERM's value; nullptr when TERM is not set) can place the
// cursor; otherwise false with one line for the user in error. Reads the terminfo entry for
// the terminal on fd and writes nothing to it.
bool can_place_cursor(const char* type, int fd, std::string& error);

// What the terminal says of itself beyond its type, from the environment.
struct terminal_claims {
  std::string colorterm;  // COLORTERM: "truecolor" or "24bit" where it shows any RGB colour
  // XTERM_VERSION or MLTERM is set: xterm or mlterm itself, both with 256 colours, not some
  // other relative using xterm's type.
  bool xterm = false;
};

// The terminal type curses draws with: type itself, or where the terminal shows more colours
// than type's entry has, the entry of the same terminal that has them, when it is installed.
std::string drawing_type(const std::string& type, const terminal_claims& claims, int fd);

}  // namespace zolt
