#include "editor/editor.h"

#include "console/mouse_functions.h"

namespace zolt {

namespace {

// The pointer's rows, in driver units (see below).
constexpr std::uint16_t POINTER_TOP = FIRST_COLONY_LINE * MOUSE_UNITS_PER_CELL;
constexpr std::uint16_t POINTER_BOTTOM = 341;

}  // namespace

bool edit_pattern(console& con, colony& col, bool clear_first) {
  if (clear_first) con.clear_screen(0x11);
  if (con.mouse_call(MOUSE_RESET).ax == 0) return false;

  // A software pointer that inverts the cell under it, kept off the status line and above
  // line 43, starting at line 1, column 0.
  con.mouse_call(MOUSE_SET_TEXT_POINTER, 0, POINTER_SCREEN_MASK, POINTER_CURSOR_MASK);
  con.mouse_call(MOUSE_SHOW_POINTER);
  con.mouse_call(MOUSE_SET_Y_RANGE, 0, POINTER_TOP, POINTER_BOTTOM);
  con.mouse_call(MOUSE_SET_POSITION, 0, 4, 4);

  std::uint16_t press_row = 0, press_col = 0;
  std::uint8_t watching = 0;
  // A click dragged off its cell stays abandoned until the button comes up: a button still
  // held is not a new press on the cell it was dragged to.
  std::uint8_t abandoned = 0;
  while (true) {
    const mouse_regs state = con.mouse_call(MOUSE_GET_STATE);
    // The right button is tested first: with both down, drawing ends.
    if (state.bx & MOUSE_RIGHT) break;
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
          col.toggle_cell(static_cast<std::int16_t>(grid_row(press_row)),
                          static_cast<std::int16_t>(grid_col(press_col)));
          con.mouse_call(MOUSE_SHOW_POINTER);
        }
        watching = 0;
      }
    }
  }
  con.mouse_call(MOUSE_RESET);
  return true;
}

}  // namespace zolt
