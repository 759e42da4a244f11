#include "menus/play_menu.h"

#include <array>
#include <string>

#include "menus/options_menu.h"
#include "patterns/pattern_file.h"

namespace zolt {

namespace {

// The longest name the dialog takes leaves room for the ".ZOL" that may be appended in a
// 40-byte name buffer.
constexpr std::size_t NAME_CAPACITY = 35;

constexpr std::array<const char*, 3> MENU_ITEMS = {"1. Play Game", "2. Save Game", "3. Terminate"};

// A failed save: the message shows where the menu's cursor stood, then the program ends.
// Ending with success after losing the user's save would hide the failure, so the status
// is 1.
[[noreturn]] void save_failed(play_context& ctx, window& menu, const char* format,
                              const std::string& file_name) {
  char text[128];
  std::snprintf(text, sizeof text, format, file_name.c_str());
  ctx.con.print(text);
  std::string message = text;
  if (!message.empty() && message.back() == '\n') message.pop_back();
  wn_close(menu);
  end_in_text_mode(ctx.con, 1, message);
}

// The overwrite question: returns on Y; on N nothing is saved and the program ends, with 0
// since it is the user's choice, not a failure.
void confirm_overwrite(play_context& ctx, window& menu, const std::string& file_name) {
  window question = ctx.kit.wn_open(0, 8, 8, 68, 5, 0x70, 0x00);
  wn_locate(question, 2, 2);
  wn_printf(question, "%s already exits!  Do you wish to overwrite this file?\n",
            file_name.c_str());
  std::uint8_t key;
  do {
    ctx.con.ring_bell();
    key = ctx.kit.read_key();
    if (key >= 'a' && key <= 'z') key = static_cast<std::uint8_t>(key - 'a' + 'A');
  } while (key != 'Y' && key != 'N');
  wn_close(question);
  if (key == 'N') {
    wn_close(menu);
    end_in_text_mode(ctx.con, 0);
  }
}

}  // namespace

void play_menu(play_context& ctx, bool new_game) {
  window menu = open_options_menu(ctx.kit, 22, 7, MENU_ITEMS);

  while (true) {
    switch (read_option_key(ctx.kit, menu, MENU_ITEMS)) {
      case '1':
        wn_close(menu);
        return;
      case '2':
        save_pattern(ctx, menu, new_game);
        break;
      case '3':
        wn_close(menu);
        end_in_text_mode(ctx.con, 0);
      default:
        ctx.con.ring_bell();
        break;
    }
  }
}

void save_pattern(play_context& ctx, window& menu, bool new_game) {
  window dialog = ctx.kit.wn_open(0, 6, 14, 40, 7, 0x60, 0x04);
  wn_title(dialog, " Specify File Name ");
  std::string file_name;
  while (true) {
    wn_locate(dialog, 2, 2);
    wn_printf(dialog, "filename: ");
    file_name = wn_gets(dialog, NAME_CAPACITY);
    // An empty name (or one of blanks) would be saved as a hidden ".ZOL", which the list
    // never shows: the bell, and the field waits for a name. A name of blanks echoed only
    // blanks, so the field is clear again.
    if (file_name.find_first_not_of(' ') != std::string::npos) break;
    ctx.con.ring_bell();
  }
  wn_locate(dialog, 3, 2);
  wn_printf(dialog, "title: ");
  const std::string typed_title = wn_gets(dialog, SAVED_TITLE_LENGTH);
  wn_close(dialog);

  // DOS kept names in one case: the typed name is stored in capitals, so "glider" is the
  // GLIDER.ZOL already there, asked about, not a second file beside it. DOS folded only the
  // letters a to z of a name.
  for (char& c : file_name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (file_name.find('.') == std::string::npos) file_name += ".ZOL";

  // A new pattern replaces a file only after a Y. Whether the name is taken, not whether the
  // file can be read: a file that may be written but not read is as much the user's as any.
  bool may_replace = !new_game;
  if (!may_replace && ctx.files.exists(file_name)) {
    confirm_overwrite(ctx, menu, file_name);
    may_replace = true;
  }
  while (true) {
    // Until the user said Y, the file is created only if the name is still free when it is
    // put in place: another program may have saved under it since the check.
    const std::unique_ptr<file_replacement> file =
        may_replace ? ctx.files.replace(file_name) : ctx.files.create(file_name);
    if (!file) save_failed(ctx, menu, "*** %s could not be opened.\n", file_name);
    if (write_pattern(*file, ctx.col, ctx.con.mode.is_ega, typed_title)) break;
    if (may_replace || !file->found_name_taken())
      save_failed(ctx, menu, "*** %s could not be written.\n", file_name);
    confirm_overwrite(ctx, menu, file_name);
    may_replace = true;
  }

  wn_locate(menu, 1, 19);
  wn_printf(menu, " ");
  wn_locate(menu, 1, 19);
}

}  // namespace zolt
