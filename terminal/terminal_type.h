// Whether the terminal type in TERM can show ZOLT at all. Kept apart from the device because
// the terminfo header defines every capability's name as a macro.
#pragma once

#include <string>

namespace zolt {

// True when the terminal type (TERM's value; nullptr when TERM is not set) can place the
// cursor; otherwise false with one line for the user in error. Reads the terminfo entry for
// the terminal on fd and writes nothing to it.
bool can_place_cursor(const char* type, int fd, std::string& error);

}  // namespace zolt
