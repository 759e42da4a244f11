// The game as both mains play it: what the device shows once the program has ended.
#include "control/game.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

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

}  // namespace
}  // namespace zolt
