// The program's side of the page: the calls into page.js and the waits that yield to it.
#include "web/web_device.h"

#include "pc/attribute.h"
#include "pc/cp437.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <utility>

namespace zolt::web {
namespace {

// A run at pause 0 never waits; it still lets the browser paint and take input this often.
constexpr nanos YIELD_INTERVAL = std::chrono::milliseconds(15);

// What the page queues for the program, by kind; page.js's INPUT_KIND gives the same numbers.
enum class page_input : int { none = 0, key = 1, mouse = 2, import_file = 3 };

// The page's next input into out, and its kind: a key (the key's name in name, out[0] Ctrl,
// out[1] Alt), a mouse report (out[0] column, out[1] row, out[2] buttons), a file to import
// (its id in out[0], 1 in out[1] when it is to be selected, its path and its original name
// in name, on two lines), or none.
// The bodies below are JavaScript, which clang-format would break.
// clang-format off
EM_JS(int, js_next_input, (int* out, char* name, int name_size), {
  const kind = Module.zolt.INPUT_KIND;
  const e = Module.zolt.takeInput();
  if (!e) return kind.NONE;
  if (e.kind == kind.IMPORT) {
    HEAP32[(out >> 2)] = e.id;
    HEAP32[(out >> 2) + 1] = e.select ? 1 : 0;
    stringToUTF8(e.path + "\n" + e.name, name, name_size);
  } else if (e.kind == kind.KEY) {
    stringToUTF8(e.key, name, name_size);
    HEAP32[(out >> 2)] = e.ctrl ? 1 : 0;
    HEAP32[(out >> 2) + 1] = e.alt ? 1 : 0;
  } else {
    HEAP32[(out >> 2)] = e.col;
    HEAP32[(out >> 2) + 1] = e.row;
    HEAP32[(out >> 2) + 2] = e.buttons;
  }
  return e.kind;
});

// Hands the page what import number id said.
EM_JS(void, js_imported, (int id, const char* text), {
  Module.zolt.imported(id, UTF8ToString(text));
});

// Resolves when input arrives or after ms milliseconds; never by time when ms < 0.
EM_ASYNC_JS(void, js_wait_input, (double ms), { await Module.zolt.waitInput(ms); });

EM_JS(void, js_show,
      (const std::uint8_t* cells, int lines, int cursor_row, int cursor_col, int cursor_visible),
      { Module.zolt.show(cells, lines, cursor_row, cursor_col, cursor_visible); });

EM_JS(void, js_bell, (), { Module.zolt.bell(); });

// A page without touch.js has no text field to offer.
EM_JS(void, js_line_input, (int waiting, int capacity), {
  if (Module.zolt.lineInput) Module.zolt.lineInput(waiting != 0, capacity);
});

// Gives the page the Unicode form of every code, for what it reads back as text.
EM_JS(void, js_set_glyphs, (const char32_t* table), {
  const codes = HEAPU32.subarray(table >> 2, (table >> 2) + 256);
  Module.zolt.setGlyphs(Array.from(codes, function(u) { return String.fromCodePoint(u); }));
});

// Gives the page the look of every attribute: its foreground and background as 0xRRGGBB,
// and whether its character blinks.
EM_JS(void, js_set_palette,
      (const std::uint32_t* fg, const std::uint32_t* bg, const std::uint8_t* blinks), {
  const colours = function(p) { return Array.from(HEAPU32.subarray(p >> 2, (p >> 2) + 256)); };
  const blink = Array.from(HEAPU8.subarray(blinks, blinks + 256), function(b) { return b != 0; });
  Module.zolt.setPalette(colours(fg), colours(bg), blink);
});

// clang-format on

}  // namespace

web_device::web_device(const pc::text_screen& screen, import_handler on_import)
    : screen_(screen), on_import_(std::move(on_import)), start_ms_(emscripten_get_now()) {
  std::array<char32_t, 256> glyphs{};
  for (int c = 0; c < 256; ++c)
    glyphs[static_cast<std::size_t>(c)] =
        c == 0 ? U' ' : pc::cp437_to_unicode(static_cast<std::uint8_t>(c));
  js_set_glyphs(glyphs.data());
  std::array<std::uint32_t, 256> fg{}, bg{};
  std::array<std::uint8_t, 256> blinks{};
  for (std::size_t a = 0; a < 256; ++a) {
    const auto attr = static_cast<std::uint8_t>(a);
    fg[a] = pc::TEXT_PALETTE[static_cast<std::size_t>(pc::foreground(attr))];
    bg[a] = pc::TEXT_PALETTE[static_cast<std::size_t>(pc::background(attr))];
    blinks[a] = pc::blinks(attr) ? 1 : 0;
  }
  js_set_palette(fg.data(), bg.data(), blinks.data());
}

nanos web_device::now() {
  const double ms = emscripten_get_now() - start_ms_;
  return std::chrono::duration_cast<nanos>(std::chrono::duration<double, std::milli>(ms));
}

bool web_device::take_arrived(input_sink& in) {
  int values[3] = {};
  char name[1024];
  bool any = false;
  while (true) {
    const auto kind = static_cast<page_input>(js_next_input(values, name, sizeof name));
    if (kind == page_input::none) return any;
    if (kind == page_input::import_file) {
      const std::string request(name);
      const std::size_t nl = request.find('\n');
      js_imported(
          values[0],
          on_import_(request.substr(0, nl), request.substr(nl + 1), values[1] != 0).c_str());
    } else if (kind == page_input::key) {
      if (auto k = browser_key(name, values[0] != 0, values[1] != 0)) {
        any = true;
        in.arrive(*k);
      }
    } else if (kind == page_input::mouse) {
      any = true;
      in.arrive(mouse_event{values[0], values[1], static_cast<std::uint16_t>(values[2] & 7)});
    }
  }
}

bool web_device::sleep_until(nanos deadline, input_sink& in) {
  const nanos left = deadline - now();
  js_wait_input(deadline == NO_DEADLINE
                    ? -1.0
                    : std::max(0.0, std::chrono::duration<double, std::milli>(left).count()));
  last_yield_ = now();
  return take_arrived(in);
}

void web_device::wait_input(nanos deadline, input_sink& in) {
  if (take_arrived(in)) return;
  if (deadline <= now()) {
    // A call that must not wait still gives the browser its turn now and then.
    if (now() - last_yield_ >= YIELD_INTERVAL) sleep_until(now(), in);
  } else {
    while (now() < deadline && !sleep_until(deadline, in)) {
    }
  }
}

void web_device::show(const screen& model, const std::optional<pointer_overlay>& pointer,
                      input_sink& /*in*/) {
  compose_frame(model, pointer, frame_);
  js_show(frame_.cells.data(), frame_.lines, frame_.cursor_row, frame_.cursor_col,
          frame_.cursor_visible ? 1 : 0);
}

void web_device::bell() {
  js_bell();
}

void web_device::line_input(bool waiting, std::size_t capacity) {
  js_line_input(waiting ? 1 : 0, static_cast<int>(std::min<std::size_t>(capacity, 1024)));
}

}  // namespace zolt::web
