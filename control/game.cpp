#include "control/game.h"

#include <utility>

#include "colony/colony.h"
#include "console/console.h"
#include "control/cycle_setup.h"
#include "control/main_cycle.h"
#include "kit/window.h"
#include "menus/play_context.h"

namespace zolt {

game_result play_game(device& dev, file_system& files, const colony_kernel& kernel) {
  return game(dev, files, kernel).play();
}

game_result game::play() {
  game_result result;
  console con(dev_);
  try {
    colony col(screen_writer(con), SHORT_ROW_LIMIT, kernel_);
    window_kit kit(con);
    play_context ctx{.con = con, .col = col, .kit = kit, .files = files_};
    ctx.catalogue.next_pick = std::exchange(selected_, {});
    playing_ = &ctx;
    // Cleared however the cycle ends: a request after play waits for the next one.
    struct end_of_play {
      game& g;
      ~end_of_play() { g.playing_ = nullptr; }
    } end{*this};
    result.status = main_cycle(ctx);
  } catch (const program_exit& e) {
    result.status = e.status;
    result.message = e.message;
  }
  // The screen as the program left it (blanked by Terminate, the question gone after N).
  if (dev_.keeps_screen_after_end()) con.present();
  return result;
}

void game::select_pattern(std::string name) {
  if (playing_) {
    playing_->catalogue.next_pick = std::move(name);
  } else {
    selected_ = std::move(name);
  }
}

}  // namespace zolt
