// Whole-program scenarios on the scripted device, from the first screen to the exit status.
#include "control/main_cycle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "console/keys.h"
#include "tests/doubles/scripted_device.h"
#include "tests/support/headless_program.h"
#include "tests/support/screen_text.h"

namespace zolt {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::row_text;

constexpr std::uint16_t LEFT = testing::LEFT_BUTTON;
constexpr std::uint16_t RIGHT = testing::RIGHT_BUTTON;
const std::string AGAIN = "     Would you like to run ZOLT again? Y/N";

struct program_rig : testing::headless_program {
  std::string exit_message;

  explicit program_rig(scripted_device::options o = {}) : headless_program(o) {}

  // The exit status, or nothing when the script ran out first (the screen shown at that
  // wait is then dev.shown()).
  std::optional<int> run() {
    try {
      return main_cycle(ctx);
    } catch (const program_exit& e) {
      exit_message = e.message;
      return e.status;
    } catch (const script_exhausted&) {
      return std::nullopt;
    }
  }
  // Script steps. Mouse reports and keys for a question come a moment after what came
  // before, as a user's would; keys for the menus may be typed ahead.
  program_rig& keys(std::string_view k) {
    dev.keys(k);
    return *this;
  }
  program_rig& later(std::string_view k) {
    dev.after(seconds(1)).keys(k);
    return *this;
  }
  program_rig& mouse(int c, int row, std::uint16_t buttons) {
    headless_program::mouse(c, row, buttons);
    return *this;
  }
  program_rig& click(int c, int row) { return mouse(c, row, LEFT).mouse(c, row, 0); }
  program_rig& right_click() { return mouse(40, 20, RIGHT).mouse(40, 20, 0); }
  std::string shown_row(int row) const { return row_text(*dev.shown(), row); }
};

// Create, draw a blinker, save it as BLINK (stored as BLINK.ZOL), play, stop it with a key,
// run again, load it, run it and stop it. The stop key comes once the list is gone: keys
// typed on the list screen are the list's.
void typical_road(program_rig& r) {
  r.keys("2").click(20, 10).click(21, 10).click(22, 10).right_click();
  r.keys("2BLINK\rBlinker\r1x");
  r.later("y").keys("1").click(5, 4).keys("x");
}

TEST(main_cycle, the_typical_road) {
  const std::string saved = "E" + std::string(33, ' ') + "Blinker" + "102010211022";
  {
    program_rig r;
    typical_road(r);
    r.later("n");
    EXPECT_EQ(r.run(), 0);
    EXPECT_EQ(r.files.files, (std::map<std::string, std::string>{{"BLINK.ZOL", saved}}));
    EXPECT_EQ(r.con.view().lines(), 25);
    EXPECT_EQ(r.kit.open_count(), 0u);
  }
  {
    // The screen at the second question: the loaded blinker after one generation under its
    // centred title, the counter, the stop key's echo and the prompt.
    program_rig r;
    typical_road(r);
    EXPECT_EQ(r.run(), std::nullopt);
    EXPECT_EQ(r.dev.shown()->lines(), 43);
    EXPECT_EQ(r.shown_row(0),
              std::string(34, ' ') + "Blinker" + std::string(29, ' ') + "Gen.    1");
    EXPECT_EQ(r.shown_row(1), " x");
    EXPECT_EQ(r.shown_row(9), std::string(21, ' ') + "*");
    EXPECT_EQ(r.shown_row(10), std::string(21, ' ') + "*");
    EXPECT_EQ(r.shown_row(11), std::string(21, ' ') + "*");
    EXPECT_EQ(r.shown_row(41), "");  // it lives: no message
    EXPECT_EQ(r.shown_row(42), AGAIN);
  }
}

TEST(main_cycle, edit_changes_a_loaded_pattern_and_saves_over_it_without_asking) {
  program_rig r;
  r.files.files["ROW.ZOL"] = "E" + std::string(37, ' ') + "Row" + "05100511";
  r.keys("3").click(5, 4);
  // The loaded pair and its title are on the screen; a third cell makes it a blinker.
  r.click(12, 5).right_click();
  r.keys("2ROW\rRow of three\r1x").later("n");
  EXPECT_EQ(r.run(), 0);
  EXPECT_EQ(r.dev.bells(), 0);  // no overwrite question
  EXPECT_EQ(r.files.files["ROW.ZOL"], "E" + std::string(28, ' ') + "Row of three" + "051005110512");
}

TEST(main_cycle, a_new_pattern_asks_before_it_overwrites) {
  program_rig r;
  r.files.files["ROW.ZOL"] = "old";
  r.keys("2").click(30, 30).right_click();
  r.keys("2ROW\rnew\r").later("n");
  EXPECT_EQ(r.run(), 0);
  EXPECT_EQ(r.files.files["ROW.ZOL"], "old");
  EXPECT_EQ(r.dev.bells(), 1);
}

TEST(main_cycle, a_key_typed_while_drawing_is_dropped) {
  program_rig r;
  r.keys("2x").click(30, 30).right_click();
  r.keys("1").later("n");
  EXPECT_EQ(r.run(), 0);
  EXPECT_EQ(r.dev.bells(), 0);  // the "x" never reaches the play menu
  EXPECT_EQ(r.kit.open_count(), 0u);
}

TEST(main_cycle, instructions_then_terminate) {
  program_rig r;
  r.keys("4").later(" ").later(" ").later(" ").keys("5");
  EXPECT_EQ(r.run(), 0);
  EXPECT_EQ(r.con.view().lines(), 25);
  EXPECT_EQ(row_text(r.con.view(), 1), "");
}

TEST(main_cycle, a_load_with_no_pattern_file_ends_with_status_1) {
  program_rig r;
  r.keys("1").click(5, 4);
  EXPECT_EQ(r.run(), 1);
  EXPECT_EQ(r.exit_message, "Error opening ");
  EXPECT_EQ(row_text(r.con.view(), 1), "Error opening");
}

TEST(main_cycle, a_pattern_saved_while_creating_is_listed_at_the_next_load) {
  program_rig r;
  r.files.files["A.ZOL"] = "E" + std::string(40, ' ');
  // Load A (the list is scanned), run; Create and save B; Load again: B is listed second.
  r.keys("1x").click(5, 4).later("y");
  r.keys("2").click(30, 30).right_click().keys("2B\r\r1x").later("y");
  r.keys("1x").mouse(5, 5, 0).click(5, 5);
  EXPECT_EQ(r.run(), std::nullopt);
  EXPECT_EQ(r.ctx.catalogue.pattern_count, 2u);
  EXPECT_EQ(r.ctx.catalogue.pattern_list[1], "B.ZOL");
  // B's one cell died in its first generation.
  EXPECT_EQ(r.shown_row(41), "     This colony has died out.");
}

// Without a mouse the keys draw: Enter ends drawing at once and the play menu runs the
// empty grid, which has died out; then Load is worked with the keys.
TEST(main_cycle, without_a_mouse_create_draws_with_the_keys_and_load_uses_them) {
  program_rig r({.tall_display = false, .mouse = false});
  r.files.files["A.ZOL"] = "C" + std::string(40, ' ');
  r.files.files["B.ZOL"] = "C" + std::string(39, ' ') + "B" + "0510";
  r.keys("2\r1").later("y");
  r.keys("1");
  r.dev.special_key(SCAN_DOWN);
  r.keys("\rx");
  EXPECT_EQ(r.run(), std::nullopt);
  // B was loaded and ran one generation (its single cell died) on the 25-line screen.
  EXPECT_EQ(r.dev.shown()->lines(), 25);
  EXPECT_EQ(r.shown_row(0), std::string(37, ' ') + "B" + std::string(32, ' ') + "Gen.    1");
  EXPECT_EQ(r.shown_row(23), "     This colony has died out.");
  EXPECT_EQ(r.shown_row(24), AGAIN);
  EXPECT_EQ(r.dev.bells(), 0);
}

TEST(main_cycle, the_title_line_is_centred_clear_of_the_counter) {
  struct title_case {
    std::string title;
    int col;  // -1: nothing shown
  };
  const title_case cases[] = {
      {std::string(40, 'T'), 17},
      {std::string(30, ' ') + "0123456789", 32},
      {std::string(39, ' ') + "X", 37},
      {std::string(40, ' '), -1},
  };
  for (const title_case& c : cases) {
    SCOPED_TRACE(c.title);
    scripted_device dev;
    console con(dev);
    con.mode = display_mode::from_probe(1);
    con.clear_screen(0x11);
    show_title_line(con, c.title);
    const std::string row = row_text(con.view(), 0);
    if (c.col < 0) {
      EXPECT_EQ(row, "");
    } else {
      EXPECT_EQ(static_cast<int>(row.find_first_not_of(' ')), c.col);
    }
  }
}

}  // namespace
}  // namespace zolt
