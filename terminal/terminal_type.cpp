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

namespace {

bool entry_exists(const std::string& type, int fd) {
  int status = 0;
  if (setupterm(type.c_str(), fd, &status) != OK) return false;
  del_curterm(cur_term);
  return true;
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string drawing_type(const std::string& type, const terminal_claims& claims, int fd) {
  int status = 0;
  if (setupterm(type.c_str(), fd, &status) != OK) return type;
  const int colours = tigetnum("colors");
  const bool has_rgb = tigetflag("RGB") > 0 || tigetnum("RGB") > 0;
  const bool says_tc = tigetflag("Tc") > 0;
  del_curterm(cur_term);

  // xterm and mlterm, under the type they start their program with, have 256 colours
  // (Debian builds xterm so); drawn as xterm-256color, the bright colours are colours rather
  // than bold and the PC's own colours show.
  std::string wanted = type;
  if (type == "xterm" && claims.xterm && entry_exists("xterm-256color", fd))
    wanted = "xterm-256color";

  // A terminal that says it shows RGB colours, under a type without them: ncurses' entry for
  // the same terminal with direct colour, such as xterm-direct for xterm-256color. GNU
  // screen passes COLORTERM on from the terminal around it but shows no RGB colour itself.
  const bool says_rgb = says_tc || claims.colorterm == "truecolor" || claims.colorterm == "24bit";
  if (!has_rgb && says_rgb && colours >= 256 && type.rfind("screen", 0) != 0) {
    std::string base = wanted;
    if (ends_with(base, "-256color")) base.resize(base.size() - 9);
    if (base == "xterm-kitty") base = "kitty";
    if (entry_exists(base + "-direct", fd)) wanted = base + "-direct";
  }
  return wanted;
}

}  // namespace zolt
