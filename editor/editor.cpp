#include "editor/editor.h"

namespace zolt {

namespace {

mouse_regs mouse(console& con, std::uint16_t function, std::uint16_t bx = 0, std::uint16_t cx = 0,
                 std::uint16_t dx = 0) {
  mouse_regs r{function, bx, cx, dx};
  con.mouse_call(r);
  return r;
}

constexpr std::uint16_t LEFT = 1;
constexpr std::uint16_t RIGHT = 2;

}  // namespace

void edit_pattern(play_context& ctx, std::int16_t clear_first) {
  console& con = ctx.con;
  if (clear_first) con.clear_screen(0x11);
  if (mouse(con, 0).ax == 0) return;

  // A software pointer that inverts the cell under it, kept off the status line and above
  // line 43, starting at line 1, column 0.
  mouse(con, 10, 0, 0x77FF, 0x7700);
  mouse(con, 1);
  mouse(con, 8, 0, 8, 341);
  mouse(con, 4, 0, 4, 4);

  std::uint16_t press_row = 0, press_col = 0;
  std::uint8_t watching = 0;
  // A click dragged off its cell stays abandoned until the button comes up: a button still
  // held is not a new press on the cell it was dragged to.
  std::uint8_t abandoned = 0;
  while (true) {
    const mouse_regs state = mouse(con, 3);
    // The right button is tested first: with both down, drawing ends.
    if (state.bx & RIGHT) break;
    if (!(state.bx & LEFT)) {
      abandoned = 0;
      continue;
    }
    if (abandoned) continue;
    press_row = state.dx / 8;
    press_col = state.cx / 8;
    watching = 1;
    // A click flips its cell once the button is up, a pass has seen no new release, and
    // the pointer is still on the cell it was pressed on; leaving the cell abandons it.
    while (watching) {
      const mouse_regs release = mouse(con, 6, 0);
      const mouse_regs now = mouse(con, 3);
      const bool on_press_cell = now.dx / 8 == press_row && now.cx / 8 == press_col;
      if ((release.ax & LEFT) || release.bx != 0) {
        if (!on_press_cell) {
          watching = 0;
          abandoned = 1;
        }
      } else {
        if (on_press_cell) {
          mouse(con, 2);
          ctx.col.toggle_cell(static_cast<std::int16_t>(press_row + 2),
                              static_cast<std::int16_t>(press_col + 1));
          mouse(con, 1);
        }
        watching = 0;
      }
    }
  }
  mouse(con, 0);
  play_menu(ctx, clear_first);
}

}  // namespace zolt
