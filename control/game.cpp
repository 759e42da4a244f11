#include "control/game.h"

#include "colony/colony.h"
#include "console/console.h"
#include "control/main_cycle.h"
#include "kit/window.h"
#include "menus/play_context.h"

namespace zolt {

game_result play_game(device& dev, file_system& files) {
  return play_game(dev, files, [](pattern_catalogue&) {});
}

game_result play_game(device& dev, file_system& files,
                      const std::function<void(pattern_catalogue&)>& share) {
  game_result result;
  try {
    console con(dev);
    colony col(con);
    window_kit kit(con);
    play_context ctx{.con = con, .col = col, .kit = kit, .files = files};
    share(ctx.catalogue);
    result.status = main_cycle(ctx);
  } catch (const program_exit& e) {
    result.status = e.status;
    result.message = e.message;
  }
  return result;
}

}  // namespace zolt
