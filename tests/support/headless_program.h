// The program's parts wired together over a scripted device and files held in memory, as
// the real program wires them over the terminal and the disk, for tests that drive menus,
// the editor or whole cycles headless.
#pragma once

#include <chrono>
#include <cstdint>

#include "colony/colony.h"
#include "console/console.h"
#include "control/cycle_setup.h"
#include "kit/window.h"
#include "menus/play_context.h"
#include "tests/doubles/memory_file_system.h"
#include "tests/doubles/scripted_device.h"

namespace zolt::testing {

// Sets up the display and an empty colony as the start of a main cycle does.
inline void set_up_display(console& con, colony& col, int is_ega = 1) {
  prepare_cycle(con, col, static_cast<std::int16_t>(is_ega));
  con.clear_screen(0x11);
}

inline constexpr std::uint16_t LEFT_BUTTON = 1;
inline constexpr std::uint16_t RIGHT_BUTTON = 2;

struct headless_program {
  scripted_device dev;
  console con{dev};
  colony col{screen_writer(con)};
  window_kit kit{con};
  memory_file_system files;
  play_context ctx{.con = con, .col = col, .kit = kit, .files = files};

  explicit headless_program(scripted_device::options o = {}) : dev(o) {}

  // A mouse report a user's moment after the previous input, so that the program's polls
  // see each report on its own.
  headless_program& mouse(int col_, int row, std::uint16_t buttons) {
    dev.after(std::chrono::milliseconds(50)).mouse(col_, row, buttons);
    return *this;
  }
  headless_program& click(int col_, int row) {
    return mouse(col_, row, LEFT_BUTTON).mouse(col_, row, 0);
  }
};

}  // namespace zolt::testing
