// ZOLT in a web page: the program as the terminal plays it, over the web device, in a
// working directory that storage.js keeps in the browser's IndexedDB.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "control/command_line.h"
#include "control/game.h"
#include "patterns/catalogue.h"
#include "patterns/file_system.h"
#include "pc/display_mode.h"
#include "web/import.h"
#include "web/link.h"
#include "web/web_device.h"
#include "web/web_files.h"

namespace {

// Where page.js keeps the saved folders, and where the build puts the library.
constexpr const char* SAVED_ROOT = "/zolt";
constexpr const char* LIBRARY_ROOT = "/library";

EM_JS(int, js_tall_display, (), { return Module.zolt.tallDisplay ? 1 : 0; });
// The keys of every screen, as zolt --help lists them, for the page's help.
EM_JS(void, js_set_keys_help, (const char* text), { Module.zolt.keysHelp = UTF8ToString(text); });
EM_JS(void, js_ended, (int status, const char* message),
      { Module.zolt.ended(status, UTF8ToString(message)); });
// The working directory is ready: the page lists its patterns for download.
EM_JS(void, js_folder_ready, (), { Module.zolt.folderReady(); });
EM_JS(void, js_link_rle, (int ok, const char* text),
      { Module.zolt.linkRle = {ok : ok != 0, text : UTF8ToString(text)}; });

// The browser's storage, in storage.js; each call waits for IndexedDB, the program's stack
// set aside meanwhile.
// clang-format off
EM_ASYNC_JS(void, js_seed_folder, (const char* library, const char* folder), {
  await Module.zolt.storage.seed(UTF8ToString(library), UTF8ToString(folder));
});
EM_ASYNC_JS(void, js_pull_all, (), { await Module.zolt.storage.pullAll(); });
EM_ASYNC_JS(void, js_pull, (const char* name), {
  await Module.zolt.storage.pull(UTF8ToString(name));
});
// 0 stored, 1 the name taken, 2 failed.
EM_ASYNC_JS(int, js_store, (const char* name, const char* bytes, int size, int only_if_new), {
  const data = HEAPU8.slice(bytes, bytes + size);
  return await Module.zolt.storage.store(UTF8ToString(name), data, only_if_new != 0);
});
// clang-format on

class browser_storage : public zolt::web::page_storage {
 public:
  void pull_all() override { js_pull_all(); }
  void pull(const std::string& name) override { js_pull(name.c_str()); }
  stored store(const std::string& name, std::string_view bytes, bool only_if_new) override {
    switch (js_store(name.c_str(), bytes.data(), static_cast<int>(bytes.size()), only_if_new)) {
      case 0:
        return stored::ok;
      case 1:
        return stored::name_taken;
      default:
        return stored::failed;
    }
  }
};

// The working directory for the screen, named for its lines as the library's folders are;
// the first time, the library is stored in it (storage.js copies it once, keeping any file of
// the same name already there).
std::string prepare_directory(const zolt::pc::text_screen& screen, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(SAVED_ROOT) / std::to_string(screen.lines);
  const fs::path library = fs::path(LIBRARY_ROOT) / std::to_string(screen.lines);
  std::error_code ec;
  fs::create_directories(dir, ec);
  js_seed_folder(library.c_str(), dir.c_str());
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

// For links.js: the RLE of a pattern file of the working directory, by the converter, or why
// there is none; handed to the page as Module.zolt.linkRle before this returns.
extern "C" EMSCRIPTEN_KEEPALIVE void zolt_pattern_rle(const char* name) {
  zolt::posix_file_system disk;
  const zolt::web::link_rle r = zolt::web::pattern_rle(name, disk);
  js_link_rle(r.ok ? 1 : 0, r.ok ? r.rle.c_str() : r.message.c_str());
}

int main() {
  js_set_keys_help(zolt::keys_text().c_str());
  const zolt::pc::text_screen& screen = zolt::pc::screen_for(js_tall_display() != 0);
  std::string error;
  prepare_directory(screen, error);
  if (!error.empty()) {
    js_ended(1, error.c_str());
    return 1;
  }
  js_folder_ready();
  // One file system for the game and the imports: the pattern list is scanned again once
  // its count of changes has moved, whichever of the two made the file.
  zolt::posix_file_system memory;
  browser_storage storage;
  zolt::web::persisting_file_system files(memory, storage);
  // The game plays on the device that imports for it: made once the device is, the game is
  // asked from there to select a link's pattern.
  std::optional<zolt::game> game;
  zolt::web::web_device dev(
      screen, [&](const std::string& path, const std::string& original, bool select) {
        const zolt::web::import_result r = zolt::web::import_pattern(path, original, screen, files);
        if (r.ok && select && game) game->select_pattern(r.saved_as);
        return r.ok ? "Imported as " + r.saved_as + ".\n" + r.message : r.message;
      });
  game.emplace(dev, files);
  const zolt::game_result r = game->play();
  game.reset();
  js_ended(r.status, r.message.c_str());
  return r.status;
}
