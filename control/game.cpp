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
  bool list_empty = false;
  try {
    colony col(screen_writer(con), SHORT_ROW_LIMIT, kernel_);
    window_kit kit(con);
    play_context ctx{.con = con, .col = col, .kit = kit, .files = files_};
    ctx.catalogue.next_pick = std::exchange(selected_, {});
    playing_ = &ctx;
    // Cleared however the cycle ends: a request after play waits for the next one.
    // The list as the game ends, for an end on a pick from it.
    struct end_of_play {
      game& g;
      bool& list_empty;
      ~end_of_play() {
        const pattern_catalogue& cat = g.playing_->catalogue;
        list_empty = cat.scanned_at.has_value() && !cat.list_stale && cat.pattern_count == 0;
        g.playing_ = nullptr;
      }
    } end{*this, list_empty};
    result.status = main_cycle(ctx);
  } catch (const program_exit& e) {
    result.status = e.status;
    result.message = e.message;
    // Only a failed pick ends the game with 1 and a message while the list is empty and not
    // stale: a save that fails comes after a Create or an Edit, which make it stale.
    result.picked_from_empty_list = list_empty && e.status == 1 && !e.message.empty();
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
