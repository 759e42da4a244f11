#include "editor/editor.h"

#include <algorithm>
#include <optional>

#include "console/keys.h"
#include "console/mouse_functions.h"
#include "pc/attribute.h"

namespace zolt {

namespace {

// The pointer's rows, in driver units (see below).
constexpr std::uint16_t POINTER_TOP = FIRST_COLONY_LINE * MOUSE_UNITS_PER_CELL;
constexpr std::uint16_t POINTER_BOTTOM = 341;
// Where the pointer starts, in driver units: line 1 (the top of its range), column 0.
constexpr std::uint16_t POINTER_START = 4;
// How far PgUp, PgDn, Home and End move the cursor.
constexpr int LONG_STEP = 8;

struct cell_at {
  int line, column;
};

enum class key_action { none, move, flip, end };

// What a key does to the cursor at `at` on a screen whose colony ends on last_line; the
// place it moves to for a move. Keys the editor does not use do nothing: they are dropped.
key_action editing_key(const key_event& k, cell_at& at, int last_line) {
  if (k.ch == KEY_ENTER || k.ch == KEY_ESC) return key_action::end;
  if (k.ch == ' ') return key_action::flip;
  if (k.ch != 0) return key_action::none;
  int down = 0, right = 0;
  switch (k.scan) {
    case SCAN_UP:
      down = -1;
      break;
    case SCAN_DOWN:
      down = 1;
      break;
    case SCAN_LEFT:
      right = -1;
      break;
    case SCAN_RIGHT:
      right = 1;
      break;
    case SCAN_PGUP:
      down = -LONG_STEP;
      break;
    case SCAN_PGDN:
      down = LONG_STEP;
      break;
    case SCAN_HOME:
      right = -LONG_STEP;
      break;
    case SCAN_END:
      right = LONG_STEP;
      break;
    default:
      return key_action::none;
  }
  at = {std::clamp(at.line + down, FIRST_COLONY_LINE, last_line),
        std::clamp(at.column + right, 0, screen::COLUMNS - 1)};
  return key_action::move;
}

void flip(colony& col, cell_at at) {
  col.toggle_cell(static_cast<std::int16_t>(grid_row(at.line)),
                  static_cast<std::int16_t>(grid_col(at.column)));
}

// The pointer's look, for the cursor drawn without a driver: the screen mask keeps the
// character and the colours without their bright bits, the cursor mask inverts the colours.
screen_cell inverted(screen_cell c) {
  const auto attr = static_cast<std::uint8_t>(
      ((c.attr & (POINTER_SCREEN_MASK >> 8)) ^ (POINTER_CURSOR_MASK >> 8)));
  return {c.ch, attr};
}

// Without a mouse driver the keys alone draw, the cursor starting where the pointer would.
void edit_with_keys(console& con, colony& col) {
  const int last_line = last_colony_line(con.mode.row_limit);
  cell_at at{FIRST_COLONY_LINE, 0};
  screen_cell under{};
  const auto show = [&] {
    under = con.get_cell(at.line, at.column);
    con.put_cell(at.line, at.column, inverted(under));
  };
  const auto hide = [&] { con.put_cell(at.line, at.column, under); };
  show();
  while (true) {
    const key_event k = con.read_keystroke();
    cell_at to = at;
    switch (editing_key(k, to, last_line)) {
      case key_action::end:
        hide();
        return;
      case key_action::flip:
        hide();
        flip(col, at);
        show();
        break;
      case key_action::move:
        hide();
        at = to;
        show();
        break;
      case key_action::none:
        break;
    }
  }
}

// A key typed while drawing with the mouse: the pointer is the cursor. True when it ends
// drawing.
bool take_key(console& con, colony& col, const mouse_regs& pointer) {
  const int last_line = last_colony_line(con.mode.row_limit);
  cell_at at{pointer.dx / MOUSE_UNITS_PER_CELL, pointer.cx / MOUSE_UNITS_PER_CELL};
  switch (editing_key(con.read_keystroke(), at, last_line)) {
    case key_action::end:
      return true;
    case key_action::flip:
      con.mouse_call(MOUSE_HIDE_POINTER);
      flip(col, at);
      con.mouse_call(MOUSE_SHOW_POINTER);
      break;
    case key_action::move:
      con.mouse_call(MOUSE_SET_POSITION, 0,
                     static_cast<std::uint16_t>(at.column * MOUSE_UNITS_PER_CELL),
                     static_cast<std::uint16_t>(at.line * MOUSE_UNITS_PER_CELL));
      break;
    case key_action::none:
      break;
  }
  return false;
}

}  // namespace

void edit_pattern(console& con, colony& col, bool clear_first) {
  if (clear_first) con.clear_screen(pc::SCREEN_FILL);
  if (con.mouse_call(MOUSE_RESET).ax == 0) {
    edit_with_keys(con, col);
    return;
  }

  const console::key_reader reads_keys(con);
  // A software pointer that inverts the cell under it, kept off the status line and above
  // line 43, starting at line 1, column 0.
  con.mouse_call(MOUSE_SET_TEXT_POINTER, 0, POINTER_SCREEN_MASK, POINTER_CURSOR_MASK);
  con.mouse_call(MOUSE_SHOW_POINTER);
  con.mouse_call(MOUSE_SET_Y_RANGE, 0, POINTER_TOP, POINTER_BOTTOM);
  con.mouse_call(MOUSE_SET_POSITION, 0, POINTER_START, POINTER_START);

  std::uint16_t press_row = 0, press_col = 0;
  std::uint8_t watching = 0;
  // A click dragged off its cell stays abandoned until the button comes up: a button still
  // held is not a new press on the cell it was dragged to.
  std::uint8_t abandoned = 0;
  while (true) {
    const mouse_regs state = con.mouse_call(MOUSE_GET_STATE);
    // The right button is tested first: with both down, drawing ends.
    if (state.bx & MOUSE_RIGHT) break;
    // The poll has taken in what was typed meanwhile.
    if (con.key_in_buffer()) {
      if (take_key(con, col, state)) break;
      continue;
    }
    if (!(state.bx & MOUSE_LEFT)) {
      abandoned = 0;
      continue;
    }
    if (abandoned) continue;
    press_row = state.dx / MOUSE_UNITS_PER_CELL;
    press_col = state.cx / MOUSE_UNITS_PER_CELL;
    watching = 1;
    // A click flips its cell once the button is up, a pass has seen no new release, and
    // the pointer is still on the cell it was pressed on; leaving the cell abandons it.
    while (watching) {
      const mouse_regs release = con.mouse_call(MOUSE_GET_RELEASES, 0);
      const mouse_regs now = con.mouse_call(MOUSE_GET_STATE);
      const bool on_press_cell =
          now.dx / MOUSE_UNITS_PER_CELL == press_row && now.cx / MOUSE_UNITS_PER_CELL == press_col;
      if ((release.ax & MOUSE_LEFT) || release.bx != 0) {
        if (!on_press_cell) {
          watching = 0;
          abandoned = 1;
        }
      } else {
        if (on_press_cell) {
          con.mouse_call(MOUSE_HIDE_POINTER);
          flip(col, {press_row, press_col});
          con.mouse_call(MOUSE_SHOW_POINTER);
        }
        watching = 0;
      }
    }
  }
  con.mouse_call(MOUSE_RESET);
}

}  // namespace zolt
