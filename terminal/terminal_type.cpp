#include "terminal/terminal_type.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace zolt {

// Everything ZOLT draws is placed by moving the cursor. A terminal type that cannot (dumb,
// or none given) is refused before anything reaches the terminal, with what is wrong.
bool can_place_cursor(const char* type, int fd, std::string& error) {
  constexpr const char* NEED = "ZOLT needs a terminal that can place the cursor";
  if (!type) {
    error = std::string("TERM is not set; ") + NEED;
    return false;
  }
  if (!*type) {
    error = std::string("TERM is empty; ") + NEED;
    return false;
  }
  int status = 0;
  if (setupterm(type, fd, &status) != OK) {
    error = std::string("unknown terminal type '") + type + "' (TERM)";
    return false;
  }
  const char* cup = tigetstr("cup");
  const bool can = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!can) {
    error = std::string("TERM=") + type +
            " cannot place the cursor, which ZOLT needs (try xterm-256color)";
  }
  return can;
}

}  // namespace zolt
