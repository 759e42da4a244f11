// Fuzzes the window kit's line input. Input: the capacity, a flags byte, the window's row,
// column, width and height, the cursor's row and column in it, then the keys (0xE0 makes the
// next byte the scan code of a key without a character). The text read must be what the keys
// spell within the capacity, the echo must show it, nothing outside the window may change, and
// closing the window must give back the screen as it was. Ctrl-C clears the text, and on an
// empty text ends the program with status 130.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/keys.h"
#include "kit/window.h"
#include "tests/doubles/scripted_device.h"

namespace {

using zolt::screen;
using zolt::screen_cell;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr std::size_t HEADER = 8;
constexpr std::uint8_t EXTENDED = 0xE0;

struct geometry {
  int top, left, width, height;
  bool covers(int r, int c) const {
    return r >= top && r <= top + height + 1 && c >= left && c <= left + width + 1;
  }
};

// What the keys should give: the text and the number of characters refused with the bell,
// or the end of the program.
struct expectation {
  std::string text;
  int bells = 0;
  bool exits = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zolt;
  if (size < HEADER) return 0;
  const std::size_t capacity = data[0] % 51;
  const std::uint8_t flags = data[1];
  // Mostly the save dialog; bit 0 gives any window that fits the top-left corner on the
  // screen, which may run past its right and bottom edges.
  const geometry g = (flags & 1) == 0
                         ? geometry{6, 14, 40, 7}
                         : geometry{data[2] % screen::MAX_LINES, data[3] % screen::COLUMNS,
                                    1 + data[4] % screen::COLUMNS, 1 + data[5] % 41};
  const bool synced = (flags & 2) != 0;
  // The display probe's answer: 1 when the display shows 43 lines.
  const std::int16_t is_ega = (flags & 4) != 0 ? 1 : 0;
  constexpr std::uint8_t TEXT_ATTR = 0x60, BORDER_ATTR = 0x04;

  scripted_device dev;
  console con{dev};
  con.mode = display_mode::from_probe(is_ega);
  con.set_text_mode();
  con.set_tall_mode();
  // A screen where every cell differs from its neighbours, so that any cell written or
  // restored in the wrong place shows.
  for (int r = 0; r < screen::MAX_LINES; ++r)
    for (int c = 0; c < screen::COLUMNS; ++c)
      con.put_cell(r, c,
                   {static_cast<std::uint8_t>(r * 7 + c), static_cast<std::uint8_t>(r + c * 3)});
  con.set_cursor(6, 24);
  const screen before = con.view();

  expectation want;
  bool ended = false;
  for (std::size_t i = HEADER; i < size; ++i) {
    key_event k{data[i], 0};
    if (data[i] == EXTENDED && i + 1 < size) k = {0, data[++i]};
    if (k.ch == 0) {
      dev.special_key(k.scan);
    } else {
      dev.key(k.ch);
    }
    // Typed one at a time: all at once, the keyboard buffer would refuse the sixteenth.
    dev.after(std::chrono::nanoseconds(1));
    if (ended) continue;
    const std::uint8_t key = k.ch == 0 && k.scan == zolt::SCAN_DEL ? zolt::KEY_DEL : k.ch;
    if (key == zolt::KEY_ENTER || key == zolt::KEY_ESC) {
      ended = true;
    } else if (key >= 32 && key <= 126) {
      if (want.text.size() < capacity) {
        want.text += static_cast<char>(key);
      } else {
        ++want.bells;
      }
    } else if (key == zolt::KEY_BACKSPACE || key == zolt::KEY_DEL) {
      if (!want.text.empty()) want.text.pop_back();
    } else if (key == zolt::KEY_CTRL_X || key == zolt::KEY_CTRL_U) {
      want.text.clear();
    } else if (key == zolt::KEY_CTRL_C) {
      want.exits = want.text.empty();
      ended = want.exits;
      want.text.clear();
    }
  }
  dev.key('\r');

  window_kit kit{con};
  window w = kit.wn_open(0, g.top, g.left, g.width, g.height, TEXT_ATTR, BORDER_ATTR);
  wn_title(w, " Specify File Name ");
  wn_sync(w, synced);
  wn_locate(w, data[6] % g.height, data[7] % (g.width + 1));
  const int start_row = data[6] % g.height;
  const int start_col = data[7] % (g.width + 1);
  const screen opened = con.view();

  std::string text;
  try {
    text = wn_gets(w, capacity);
    check(!want.exits);
  } catch (const program_exit& e) {
    check(want.exits && e.status == 130);
    check(dev.bells() == want.bells);
    wn_close(w);
    check(con.view() == before);
    return 0;
  }
  check(text.size() <= capacity);
  for (const char ch : text)
    check(ch >= 32 && ch <= 126);
  check(text == want.text);
  check(dev.bells() == want.bells);

  // The echo shows the first characters of the text, as many as fit from the starting
  // column; the rest of the interior is blank. Ending on the last row scrolls it up one.
  // That holds only for a window wholly on the screen model: a scroll pulls up what lies
  // off it, which the console reads as blanks in 0x07.
  const screen& view = con.view();
  const bool on_model =
      g.top + g.height + 1 < screen::MAX_LINES && g.left + g.width + 1 < screen::COLUMNS;
  const int echo_row = start_row + 1 < g.height ? start_row : start_row - 1;
  const std::size_t room = static_cast<std::size_t>(g.width - start_col);
  for (int r = 0; r < screen::MAX_LINES; ++r) {
    for (int c = 0; c < screen::COLUMNS; ++c) {
      if (!g.covers(r, c)) {
        check(view.at(r, c) == before.at(r, c));
        continue;
      }
      const int ir = r - g.top - 1;
      const int ic = c - g.left - 1;
      if (ir < 0 || ir >= g.height || ic < 0 || ic >= g.width) {
        check(view.at(r, c) == opened.at(r, c));  // the frame and its title
        continue;
      }
      if (!on_model) continue;
      std::uint8_t ch = ' ';
      const auto i = static_cast<std::size_t>(ic - start_col);
      if (ir == echo_row && ic >= start_col && i < std::min(text.size(), room)) ch = text[i];
      check(view.at(r, c) == (screen_cell{ch, TEXT_ATTR}));
    }
  }
  check(view.lines() == before.lines());
  if (synced) {
    check(view.cursor_row() == g.top + 1 + std::min(start_row + 1, g.height - 1));
    check(view.cursor_col() == g.left + 1);
  } else {
    check(view.cursor_row() == before.cursor_row() && view.cursor_col() == before.cursor_col());
  }

  wn_close(w);
  check(con.view() == before);
  check(kit.open_count() == 0);
  return 0;
}
