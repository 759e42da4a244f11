/*
 * Sorts the program's arguments into one action and builds the texts that tell a user how to start
 * and play. The arguments are read once, left to right, and a mistake among them comes back as a
 * usage_error value with its message rather than as an exception. The help text sets the key list
 * between its own parts, and both it and the hint for an empty list take their wording of the
 * library's place from library_place. That wording turns on whether a library path is passed in,
 * such as installed_library finds.
 */
#include "control/command_line.h"

#include <system_error>

namespace zolt {

command_line parse_command_line(const std::vector<std::string>& args) {
  command_line cl;
  bool options_done = false;
  for (const std::string& a : args) {
    // Only the first -- is swallowed here; a second one fails the options_done test and is taken
    // as a directory of that name.
    if (!options_done && a == "--") {
      options_done = true;
    } else if (!options_done && (a == "--help" || a == "-h")) {
      // Changes the action only while it is still play, so of --help and --version the first given
      // wins. The loop goes on, and an unknown option or a second directory later still ends in a
      // usage error.
      if (cl.what == command_line::action::play) cl.what = command_line::action::help;
    } else if (!options_done && (a == "--version" || a == "-V")) {
      if (cl.what == command_line::action::play) cl.what = command_line::action::version;
    } else if (!options_done && a == "--home") {
      cl.home = true;
    } else if (!options_done && a.size() > 1 && a[0] == '-') {
      // A lone - is too short to reach this branch and is taken as a directory, as is an empty
      // argument.
      return {command_line::action::usage_error, std::nullopt, false, "unknown option '" + a + "'"};
    } else if (cl.directory) {
      return {command_line::action::usage_error, std::nullopt, false, "one directory at most"};
    } else {
      cl.directory = a;
    }
  }
  // Tested after the loop so that the clash is caught in either order, and so that --home
  // DIRECTORY --help still gives the help.
  if (cl.home && cl.directory && cl.what == command_line::action::play)
    return {command_line::action::usage_error, std::nullopt, false,
            "--home or a directory, not both"};
  // Asking for help or the version never plays, whatever else is given.
  if (cl.what != command_line::action::play) {
    cl.directory.reset();
    cl.home = false;
  }
  return cl;
}

std::string keys_text() {
  return "Keys:\n"
         "  main menu    1 load a game, 2 create one, 3 edit one, 4 instructions, 5 end\n"
         "  list screen  the mouse points and clicks; or the arrows, Home and End move\n"
         "               and Enter picks; Esc goes back to the menu\n"
         "  drawing      a left click flips a cell, the right button ends drawing; or the\n"
         "               arrows move the cursor (by 8 with Shift or Ctrl, or PgUp, PgDn,\n"
         "               Home, End), Space flips the cell, Enter or Esc ends drawing\n"
         "  play menu    1 play, 2 save (a file name, then a title), 3 end; in a\n"
         "               field Ctrl-X, Ctrl-U or Ctrl-C clears what was typed; an\n"
         "               empty name (or blanks) gets the bell and is asked for again:\n"
         "               saved as .ZOL it would be a hidden file the list never shows\n"
         "  running      > or . slows down, < or , speeds up, holding the left button\n"
         "               speeds up; any other key or the right button stops the run;\n"
         "               the first < from the starting pace takes the pause to 0; >\n"
         "               lengthens it again\n";
}

namespace {

// Where the library's two sets are: beside this zolt, or where an install will put them.
// before_once goes before "once ZOLT is installed".
std::string library_place(const std::optional<std::filesystem::path>& library,
                          const char* before_once = " ") {
  if (library) return (*library / "43").string() + " and " + (*library / "25").string();
  // This zolt runs from outside an install (the build tree): the path it will have.
  const std::string installed = ZOLT_INSTALLED_LIBRARY;
  // Only this path uses before_once: usage_text passes a line break and indent to wrap the
  // sentence, while library_hint keeps the default space and so stays on one line.
  return installed + "/43 and " + installed + "/25" + before_once + "once ZOLT is installed";
}

}  // namespace

std::string usage_text(const std::optional<std::filesystem::path>& library) {
  std::string text =
      "Usage: zolt [DIRECTORY]\n"
      "       zolt --home\n"
      "       zolt --help | --version\n"
      "\n"
      "ZOLT grows a colony of cells on an 80-column colour text screen: draw a\n"
      "starting pattern or load one from a pattern file, watch it evolve under a\n"
      "generation counter, and run it again. It plays in DIRECTORY, or else in the\n"
      "current directory: the pattern files there (*.ZOL) are listed, and saves go\n"
      "there. The screen has 43 lines on a terminal of at least 80 x 43, else 25.\n"
      "\n"
      "  --home       play in a folder of your own, $XDG_DATA_HOME/zolt/43 or /25\n"
      "               (~/.local/share/zolt/... without XDG_DATA_HOME) by the\n"
      "               terminal's size at the start, made the first time with a copy\n"
      "               of the pattern library; files already there are kept\n"
      "\n";
  text += keys_text();
  // The literals on both sides can be joined with + only because library_place returns a
  // std::string between them.
  text +=
      "  everywhere   Ctrl-C ends ZOLT at once (in a field, once it is empty)\n"
      "\n"
      "A library of classic patterns comes with ZOLT, one set for each screen size:\n"
      "  " +
      library_place(library, "\n  ") +
      "\n"
      "Play it with zolt --home, or copy one to a directory of your own and play it\n"
      "there: zolt DIRECTORY.\n"
      "Pattern files in other formats are converted by zolt-convert(6).\n";
  return text;
}

std::string library_hint(const std::optional<std::filesystem::path>& library) {
  return "no pattern file to load here; the pattern library is in " + library_place(library) +
         ": play it with zolt --home, or copy one to a directory and play zolt DIRECTORY";
}

std::optional<std::filesystem::path> installed_library(
    const std::optional<std::filesystem::path>& self) {
  if (!self) return std::nullopt;
  // The library is looked for relative to the folder that holds the program, so an install tree
  // can be moved as a whole and still be found.
  const std::filesystem::path library = self->parent_path() / ZOLT_LIBRARY_FROM_BINARY;
  std::error_code ec;
  // With ec passed, a path that cannot be examined gives false instead of throwing, and so counts
  // as no library.
  if (!std::filesystem::is_directory(library, ec)) return std::nullopt;
  // Folds steps such as bin/.. away by text alone, which makes the path shorter to print; symbolic
  // links are not followed in doing so.
  return library.lexically_normal();
}

}  // namespace zolt
