// ZOLT in a web page: the program as the terminal plays it, over the web device, in a
// working directory that page.js keeps in the browser's IndexedDB.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "control/command_line.h"
#include "control/game.h"
#include "patterns/catalogue.h"
#include "patterns/file_system.h"
#include "web/import.h"
#include "web/web_device.h"
#include "web/web_files.h"

namespace {

// Where page.js mounts the persisted directory, and where the build puts the library.
constexpr const char* SAVED_ROOT = "/zolt";
constexpr const char* LIBRARY_ROOT = "/library";
// Left in a working directory once the library has been copied into it, so that the
// library is copied only the first time: patterns the user replaced stay as saved.
constexpr const char* SEEDED_MARK = ".seeded";

EM_JS(int, js_tall_display, (), { return Module.zolt.tallDisplay ? 1 : 0; });
EM_JS(void, js_persist, (), { Module.zolt.persist(); });
// The keys of every screen, as zolt --help lists them, for the page's help.
EM_JS(void, js_set_keys_help, (const char* text), { Module.zolt.keysHelp = UTF8ToString(text); });
EM_JS(void, js_ended, (int status, const char* message),
      { Module.zolt.ended(status, UTF8ToString(message)); });

// The working directory for a screen of lines, filled with the library the first time.
std::string prepare_directory(int lines, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(SAVED_ROOT) / std::to_string(lines);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::exists(dir / SEEDED_MARK, ec)) {
    for (const auto& entry :
         fs::directory_iterator(fs::path(LIBRARY_ROOT) / std::to_string(lines), ec)) {
      const fs::path to = dir / entry.path().filename();
      if (!fs::exists(to, ec)) fs::copy_file(entry.path(), to, ec);
    }
    std::FILE* mark = std::fopen((dir / SEEDED_MARK).c_str(), "w");
    if (mark) std::fclose(mark);
    js_persist();
  }
  fs::current_path(dir, ec);
  if (ec) error = "cannot use the saved games' folder " + dir.string() + ": " + ec.message();
  return dir.string();
}

}  // namespace

// For page.js: whether a file of the working directory is a pattern the list shows, so that
// the page offers for download just what the list offers.
extern "C" EMSCRIPTEN_KEEPALIVE int zolt_is_listed_pattern(const char* name) {
  return zolt::is_listed_pattern(name) ? 1 : 0;
}

int main() {
  js_set_keys_help(zolt::keys_text().c_str());
  const bool tall = js_tall_display() != 0;
  const int lines = tall ? 43 : 25;
  std::string error;
  prepare_directory(lines, error);
  if (!error.empty()) {
    js_ended(1, error.c_str());
    return 1;
  }
  // One file system for the game and the imports: the pattern list is scanned again once
  // its count of changes has moved, whichever of the two made the file.
  zolt::posix_file_system disk;
  zolt::web::persisting_file_system files(disk, [] { js_persist(); });
  zolt::web::web_device dev(tall, [&](const std::string& path, const std::string& original) {
    const zolt::web::import_result r = zolt::web::import_pattern(path, original, lines, files);
    return r.ok ? "Imported as " + r.saved_as + ".\n" + r.message : r.message;
  });
  const zolt::game_result r = zolt::play_game(dev, files);
  js_ended(r.status, r.message.c_str());
  return r.status;
}
