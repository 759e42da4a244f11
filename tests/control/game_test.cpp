// The game as both mains play it: what the device shows once the program has ended.
#include "control/game.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/doubles/memory_file_system.h"
#include "tests/doubles/scripted_device.h"
#include "tests/support/screen_text.h"

namespace zolt {
namespace {

using std::chrono::milliseconds;

// The last screen the program drew reaches the device before play_game returns: a page
// shows it under its end notice, so a menu that was closed must not stay on view there.
TEST(play_game, the_screen_left_at_the_end_is_shown) {
  struct end {
    const char* how;
    void (*script)(scripted_device&);
    int status;
  };
  const end ends[] = {
      {"Terminate on the main menu", [](scripted_device& d) { d.key('5'); }, 0},
      {"Terminate on the play menu",
       [](scripted_device& d) {
         d.key('2')
             .after(milliseconds(50))
             .mouse(40, 20, 2)
             .after(milliseconds(50))
             .mouse(40, 20, 0);
         d.after(milliseconds(200)).key('3');
       },
       0},
  };
  for (const end& e : ends) {
    SCOPED_TRACE(e.how);
    scripted_device dev;
    memory_file_system files;
    e.script(dev);
    EXPECT_EQ(play_game(dev, files).status, e.status);
    ASSERT_TRUE(dev.shown());
    EXPECT_EQ(dev.shown()->lines(), 25);
    for (int row = 0; row < 25; ++row)
      EXPECT_EQ(testing::row_text(*dev.shown(), row), "") << "row " << row;
  }
}

// A device that lets the main ask something of the game at its first wait, as the web page
// does between the program's waits.
struct asking_device : scripted_device {
  std::function<void()> ask;
  void wait_input(nanos deadline, input_sink& in) override {
    if (ask) std::exchange(ask, {})();
    scripted_device::wait_input(deadline, in);
  }
};

TEST(game, a_pattern_selected_is_where_the_next_pick_starts) {
  for (const bool while_playing : {false, true}) {
    SCOPED_TRACE(while_playing ? "asked while it plays" : "asked before it plays");
    asking_device dev;
    memory_file_system files;
    files.files["A.ZOL"] = "E" + std::string(39, ' ') + "A" + "2010";
    files.files["B.ZOL"] = "E" + std::string(39, ' ') + "B" + "2010";
    game g(dev, files);
    if (while_playing) {
      dev.ask = [&g] { g.select_pattern("B.ZOL"); };
    } else {
      g.select_pattern("B.ZOL");
    }
    // Load, Enter on the name the list starts on, stop the run; the script ends at the
    // question after it, the loaded title over the run.
    dev.keys("1\rx");
    EXPECT_THROW(g.play(), script_exhausted);
    ASSERT_TRUE(dev.shown());
    EXPECT_EQ(testing::row_text(*dev.shown(), 0).substr(0, 38), std::string(37, ' ') + "B");
  }
}

}  // namespace
}  // namespace zolt
