#include "control/game.h"

#include "colony/colony.h"
#include "console/console.h"
#include "control/cycle_setup.h"
#include "control/main_cycle.h"
#include "kit/window.h"
#include "menus/play_context.h"

namespace zolt {

game_result play_game(device& dev, file_system& files, const colony_kernel& kernel) {
  return play_game(
      dev, files, [](pattern_catalogue&) {}, kernel);
}

game_result play_game(device& dev, file_system& files,
                      const std::function<void(pattern_catalogue&)>& share,
                      const colony_kernel& kernel) {
  game_result result;
  console con(dev);
  try {
    colony col(screen_writer(con), SHORT_ROW_LIMIT, kernel);
    window_kit kit(con);
    play_context ctx{.con = con, .col = col, .kit = kit, .files = files};
    share(ctx.catalogue);
    result.status = main_cycle(ctx);
  } catch (const program_exit& e) {
    result.status = e.status;
    result.message = e.message;
  }
  // The screen as the program left it (blanked by Terminate, the question gone after N).
  if (dev.keeps_screen_after_end()) con.present();
  return result;
}

}  // namespace zolt
