// The generation run loop with its pacing and stop rules, and the question asked after
// every run.
#pragma once

#include <cstdint>
#include <string_view>

#include "colony/colony.h"
#include "console/console.h"

namespace zolt {

struct run_state {
  // The generation being computed; it counts on past 32,767 and never wraps.
  std::uint32_t generation = 0;
  // The pause after each generation in timer ticks, 0 to 255.
  std::int16_t pause_ticks = 10;
  bool stop = false;
};

inline constexpr std::int16_t PAUSE_STEP = 16;
inline constexpr std::int16_t PAUSE_MAX = 255;

// Runs generations until the colony dies out or stops changing, or the user stops it with a
// key or the right button; '>' or '.' lengthen the pause, '<', ',' or the left button
// shorten it. The last generation stays on screen. Returns how the run ended.
run_state run_colony(console& con, colony& col);

// The run loop's generations between two looks at pause 0 (run_loop.cpp): a function the
// web page's build names, to leave it out of what lets a wait give the browser its turn.
class look_pacer;
bool run_quietly(colony& col, look_pacer& pacer, run_state& run);

// Writes prompt and " Y/N " at the cursor, drops one key typed ahead, and reads echoed keys
// until one is y, Y, n or N. True for yes.
bool ask_yes_no(console& con, std::string_view prompt);

// After a run: says so when the colony has died out, then asks whether to run again.
bool end_of_run(console& con, const colony& col);

}  // namespace zolt
