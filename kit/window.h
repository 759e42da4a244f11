// Framed text windows over the screen model, for the menus and dialogs: a window saves the
// cells it covers and the cursor, draws a double-line frame, shows a title on it, prints
// clipped text, reads a line of input, and puts everything back when it closes. Windows
// open and close in stack order; the stack belongs to a window_kit, the windows to callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace zolt {

// Geometry, attributes, cursor and saved cells of one open window; only the kit sees inside.
struct window_state;

// A line of a window that a click answers with a key, as a menu's item is: its interior row,
// the text that shows the line is there, and the key.
struct window_line {
  int row = 0;
  std::string_view text;
  std::uint8_t key = 0;
};

// A handle to one open window, owned by the caller and moved, never copied. A window still
// open when its handle dies is closed then, so an exception unwinding through a menu still
// restores the screen; the menus call wn_close where the program closes a window.
class [[nodiscard]] window {
 public:
  // A handle to no window.
  window();
  window(window&& other) noexcept;
  // Closes this window if it is open, then takes over other's.
  window& operator=(window&& other) noexcept;
  ~window();

  // True from the open until the window is closed.
  bool is_open() const;

 private:
  friend class window_kit;
  friend void wn_sync(window& w, bool on);
  friend void wn_title(window& w, std::string_view text);
  friend void wn_insrow(window& w, int row);
  friend void wn_printf(window& w, const char* format, ...);
  friend void wn_locate(window& w, int row, int col);
  friend void wn_close(window& w);
  friend std::string wn_gets(window& w, std::size_t capacity);

  explicit window(std::unique_ptr<window_state> state);
  void close();

  std::unique_ptr<window_state> state_;
};

// The stack of open windows over one console.
// REQUIRES: the kit outlives every window opened with it, and the console outlives the kit.
class window_kit {
 public:
  explicit window_kit(console& con) : con_(con) {}
  window_kit(const window_kit&) = delete;
  window_kit& operator=(const window_kit&) = delete;
  ~window_kit();

  // Opens a window on top of the stack: the frame's top-left corner at screen (row, col),
  // an interior of width x height, so it covers height + 2 rows and width + 2 columns.
  // Saves the cells it covers and the hardware cursor, draws the double-line frame in
  // border_attr, blanks the interior in text_attr; the window's cursor stands at interior
  // (0, 0) and the window is not synchronised. There is one display page: page is ignored.
  // REQUIRES: width >= 1, height >= 1.
  window wn_open(int page, int row, int col, int width, int height, std::uint8_t text_attr,
                 std::uint8_t border_attr);

  // Waits for a keystroke, no echo: its character code, 0 for a key without one.
  std::uint8_t read_key();
  // The same read, in which a click of the left button on one of the lines of w types the
  // line's key: press and release anywhere on the line between the frame's sides, while the
  // row shows the line's text (a line erased from the window takes no click). A click
  // elsewhere does nothing. REQUIRES: w is open.
  std::uint8_t read_key(const window& w, std::span<const window_line> lines);

  // The number of windows open.
  std::size_t open_count() const { return stack_.size(); }

 private:
  friend class window;
  // Takes s off the stack and restores what it covered and the cursor.
  void close(window_state& s);

  console& con_;
  std::vector<window_state*> stack_;  // bottom first; each points into a window's handle
};

// The operations below require an open window; on a closed one they do nothing (and
// assert in debug builds). Rows and columns are interior positions, counted from 0.

// Synchronised (on), every wn_locate and every character written moves the hardware cursor
// to the window's cursor; unsynchronised, the window never moves the hardware cursor.
void wn_sync(window& w, bool on);

// Writes text on the top frame row in the border attribute, from screen column
// left + (width + 2) / 2 - length / 2; what falls outside the corners is dropped.
void wn_title(window& w, std::string_view text);

// Moves interior rows row and below one row down, losing the last; row becomes blank in
// the text attribute. The window's cursor stays. REQUIRES: 0 <= row < height.
void wn_insrow(window& w, int row);

// Writes the formatted text at the window's cursor in the text attribute, advancing it.
// "\n" goes to column 0 of the next row, scrolling the interior up one row from the last
// row; characters past the right edge are dropped, never wrapped. Other control codes
// are written as the glyphs they are.
void wn_printf(window& w, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Moves the window's cursor to (row, col), clamped to the interior (col may be width,
// just past the right edge).
void wn_locate(window& w, int row, int col);

// Closes the window: the saved cells are written back and the cursor returns to where it
// stood at the open. REQUIRES: w is the top of its kit's stack.
void wn_close(window& w);

// Reads a line at the window's cursor until Enter or Esc (which does not cancel) and
// returns it; then the window's cursor goes to column 0 of the next row, as "\n" does.
// Characters 32-126 are appended, and echoed while the echo stays inside the interior;
// one that would make the text longer than capacity is refused with the bell.
// Backspace and Delete remove the last character, Ctrl-X, Ctrl-U and Ctrl-C the whole
// text, each blanking the echo of what it removed; other keys are ignored. Ctrl-C with no
// text ends the program with status 130, as it does everywhere else.
std::string wn_gets(window& w, std::size_t capacity);

}  // namespace zolt
