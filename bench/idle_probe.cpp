// Sits idle in a real terminal the way the program does, for zolt_idle_bench to measure
// its CPU use: "read_key" blocks in a keyboard read, "mouse_poll" polls the mouse in the
// editor's tight loop with no pause of its own. It runs until it is killed.
//
//   zolt_idle_probe read_key|mouse_poll

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/mouse_functions.h"
#include "terminal/terminal_device.h"

namespace {

// Exit statuses the bench reports.
constexpr int USAGE = 2;
constexpr int NO_TERMINAL = 3;
constexpr int NO_MOUSE = 4;

[[noreturn]] void read_keys(zolt::console& con) {
  while (true)
    con.read_key();
}

int poll_mouse(zolt::console& con) {
  // Without a driver the calls return at once and this loop would only spin.
  if (con.mouse_call(zolt::MOUSE_RESET).ax == 0) return NO_MOUSE;
  while (true) {
    const zolt::mouse_regs state = con.mouse_call(zolt::MOUSE_GET_STATE);
    const zolt::mouse_regs released = con.mouse_call(zolt::MOUSE_GET_RELEASES, 0);
    // A left click marks the cell under the pointer, as the editor plants one there.
    if ((state.bx & zolt::MOUSE_LEFT) != 0 || released.bx != 0) {
      con.set_cursor(state.dx / zolt::MOUSE_UNITS_PER_CELL, state.cx / zolt::MOUSE_UNITS_PER_CELL);
      con.put_char('*');
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc == 2 ? argv[1] : "";
  if (mode != "read_key" && mode != "mouse_poll") {
    std::fprintf(stderr, "usage: zolt_idle_probe read_key|mouse_poll\n");
    return USAGE;
  }
  std::setlocale(LC_ALL, "");
  std::string error;
  std::unique_ptr<zolt::terminal_device> dev = zolt::terminal_device::open({}, error);
  if (!dev) {
    std::fprintf(stderr, "zolt_idle_probe: %s\n", error.c_str());
    return NO_TERMINAL;
  }
  int status = 0;
  try {
    zolt::console con(*dev);
    con.mode = zolt::display_mode::from_probe(con.probe_display());
    con.set_text_mode();
    con.set_tall_mode();
    con.clear_screen(0x11);
    if (mode == "read_key") read_keys(con);
    status = poll_mouse(con);
  } catch (const zolt::program_exit& e) {
    status = e.status;
  }
  return status;
}
