#include "menus/main_menu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "console/keys.h"
#include "control/cycle_setup.h"
#include "menus/title_pages.h"
#include "tests/doubles/memory_file_system.h"
#include "tests/doubles/scripted_device.h"
#include "tests/support/headless_program.h"
#include "tests/support/screen_text.h"

namespace zolt {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::picture;
using testing::row_text;

// The main menu over the title screen, as a main cycle calls it.
struct menu_rig : testing::headless_program {
  std::string exit_message;

  explicit menu_rig(scripted_device::options o = {}) : headless_program(o) {
    testing::set_up_display(con, col, con.probe_display());
    show_title(con);
  }
  // The menu's answer, or the exit status when the program ends in it.
  struct outcome {
    std::optional<menu_choice> choice;
    std::optional<int> status;
  };
  outcome run() {
    try {
      return {main_menu(ctx), std::nullopt};
    } catch (const program_exit& e) {
      exit_message = e.message;
      return {std::nullopt, e.status};
    }
  }
  screen shown_while_waiting() {
    EXPECT_THROW(main_menu(ctx), script_exhausted);
    return *dev.shown();
  }
};

// The complete menu, rows 4 to 15 of the screen.
std::string menu_picture() {
  std::string rule;
  for (int i = 0; i < 18; ++i)
    rule += "═";
  std::string bottom;
  for (int i = 0; i < 50; ++i)
    bottom += "═";
  std::string out = "    ╔" + rule + " Options Menu " + rule + "╗";
  const char* rows[10] = {"",
                          " Select Option ==>",
                          "",
                          "      1. Load a Game From Disk",
                          "      2. Create a New Game",
                          "      3. Edit an Existing Game",
                          "      4. Display Instructions",
                          "      5. Terminate",
                          "",
                          ""};
  for (const char* row : rows) {
    std::string interior(row);
    interior.resize(50, ' ');
    out += "\n    ║" + interior + "║";
  }
  return out + "\n    ╚" + bottom + "╝";
}

TEST(main_menu, opens_over_the_title_with_the_cursor_after_the_prompt) {
  menu_rig r;
  const screen s = r.shown_while_waiting();
  EXPECT_EQ(s.lines(), 43);
  EXPECT_EQ(row_text(s, 1), std::string(28, ' ') + "THE GAME OF ZOLT");
  EXPECT_EQ(picture(s, 4, 15), menu_picture());
  EXPECT_EQ(s.at(4, 23).attr, 0x04);  // the title, in the border attribute
  EXPECT_EQ(s.at(5, 5).attr, 0x70);
  EXPECT_EQ(s.at(16, 4), (screen_cell{' ', 0x11}));
  EXPECT_EQ(s.cursor_row(), 6);
  EXPECT_EQ(s.cursor_col(), 24);
}

TEST(main_menu, every_key_erases_terminate_and_other_keys_ring_the_bell) {
  menu_rig r;
  r.dev.key('x').special_key(SCAN_UP);
  const screen s = r.shown_while_waiting();
  EXPECT_EQ(r.dev.bells(), 2);
  EXPECT_EQ(row_text(s, 12), "    \xBA" + std::string(50, ' ') + "\xBA");
  EXPECT_EQ(s.at(12, 47).attr, 0x70);
  EXPECT_EQ(s.cursor_row(), 12);
  EXPECT_EQ(s.cursor_col(), 48);
}

TEST(main_menu, terminate_ends_with_status_0_in_the_25_line_mode) {
  menu_rig r;
  r.dev.keys("x5");
  const auto out = r.run();
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(r.con.view().lines(), 25);
  EXPECT_EQ(row_text(r.con.view(), 1), "");
  EXPECT_EQ(r.kit.open_count(), 0u);
}

TEST(main_menu, create_leaves_the_title_screen_and_marks_the_list_stale) {
  menu_rig r;
  r.ctx.catalogue.list_stale = false;
  const screen before = r.con.view();
  r.dev.key('2');
  EXPECT_EQ(r.run().choice, menu_choice::create_game);
  EXPECT_TRUE(r.ctx.catalogue.list_stale);
  EXPECT_EQ(r.con.view(), before);
  EXPECT_EQ(r.kit.open_count(), 0u);
}

TEST(main_menu, the_instructions_come_back_to_a_complete_menu_without_the_title) {
  menu_rig r;
  r.dev.key('4');
  for (int page = 0; page < 3; ++page)
    r.dev.after(seconds(1)).key(' ');
  const screen s = r.shown_while_waiting();
  EXPECT_EQ(s.lines(), 43);
  EXPECT_EQ(row_text(s, 1), "");
  EXPECT_EQ(picture(s, 4, 15), menu_picture());
  EXPECT_EQ(s.at(1, 0), (screen_cell{' ', 0x11}));
  EXPECT_EQ(s.at(42, 79), (screen_cell{' ', 0x11}));
  EXPECT_EQ(s.cursor_row(), 6);
  EXPECT_EQ(s.cursor_col(), 24);
}

TEST(main_menu, load_and_edit_read_the_picked_file_into_the_grid) {
  struct choice_case {
    char key;
    menu_choice choice;
  };
  for (const choice_case c :
       {choice_case{'1', menu_choice::load_game}, choice_case{'3', menu_choice::edit_game}}) {
    const char key = c.key;
    SCOPED_TRACE(key);
    menu_rig r;
    // A blinker at screen row 10, columns 20 to 22, under a title of 7 characters.
    r.files.files["BLINK.ZOL"] = "E" + std::string(33, ' ') + "Blinker" + "102010211022";
    r.files.files["OTHER.ZOL"] = "C" + std::string(40, ' ');
    r.dev.key(static_cast<std::uint8_t>(key));
    r.click(5, 4);
    EXPECT_EQ(r.run().choice, c.choice);
    EXPECT_EQ(r.ctx.title_text, std::string(33, ' ') + "Blinker");
    EXPECT_EQ(r.col.live_count(), 3);
    EXPECT_EQ(r.con.view().lines(), 43);
    EXPECT_EQ(row_text(r.con.view(), 10), std::string(20, ' ') + "***");
    EXPECT_EQ(row_text(r.con.view(), 0), "");  // the title line is the main cycle's
    EXPECT_EQ(r.ctx.catalogue.pattern_count, 2u);
    // Edit leads to the editor and perhaps a save, so the list must be scanned again.
    EXPECT_EQ(r.ctx.catalogue.list_stale, key == '3');
    EXPECT_EQ(r.kit.open_count(), 0u);
  }
}

// The loaded pattern is drawn on a screen cleared in 0x11, even when the file has no
// record, and the mouse driver is reset with its text pointer defined but not shown.
TEST(main_menu, a_load_clears_the_screen_and_resets_the_mouse_driver) {
  for (const bool mouse : {true, false}) {
    for (const std::string& contents :
         {std::string(), "E" + std::string(40, ' '), "E" + std::string(39, ' ') + "m0101"}) {
      SCOPED_TRACE(::testing::Message()
                   << (mouse ? "driver, " : "no driver, ") << contents.size() << " bytes");
      menu_rig r({.tall_display = true, .mouse = mouse});
      r.files.files["P.ZOL"] = contents;
      r.dev.key('1');
      if (mouse)
        r.click(5, 4);
      else
        r.dev.key('\r');
      EXPECT_EQ(r.run().choice, menu_choice::load_game);
      EXPECT_EQ(r.con.mouse_present() != 0, mouse);
      const bool cell = contents.size() > 41;
      EXPECT_EQ(r.col.live_count(), cell ? 1 : 0);
      for (int line = 0; line < r.con.view().lines(); ++line)
        for (int c = 0; c < screen::COLUMNS; ++c) {
          const screen_cell want =
              cell && line == 1 && c == 1 ? screen_cell{'*', STREAM_ATTR} : screen_cell{' ', 0x11};
          ASSERT_EQ(r.con.view().at(line, c), want) << "line " << line << " col " << c;
        }
      r.con.present();
      EXPECT_FALSE(r.dev.shown_pointer().has_value());  // defined, not shown
    }
  }
}

TEST(main_menu, a_pick_that_cannot_be_opened_ends_with_status_1) {
  menu_rig r;  // no pattern file at all: the picker gives an empty name
  r.dev.key('1');
  r.click(5, 4);
  const auto out = r.run();
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(r.exit_message, "Error opening ");
  EXPECT_EQ(r.con.view().lines(), 43);  // the display mode stays
  EXPECT_EQ(row_text(r.con.view(), 1), "Error opening");
  EXPECT_EQ(r.con.view().cursor_row(), 2);
  EXPECT_EQ(r.con.view().cursor_col(), 0);
  EXPECT_EQ(r.kit.open_count(), 0u);
}

TEST(main_menu, the_list_is_scanned_when_stale_and_after_the_program_changed_the_folder) {
  struct counting_files : memory_file_system {
    int scans = 0;
    std::vector<std::string> list_files(
        const std::function<bool(std::string_view)>& wanted) override {
      ++scans;
      return memory_file_system::list_files(wanted);
    }
  };
  scripted_device dev;
  console con{dev};
  colony col{screen_writer(con)};
  window_kit kit{con};
  counting_files files;
  files.files["A.ZOL"] = "E" + std::string(40, ' ');
  play_context ctx{.con = con, .col = col, .kit = kit, .files = files};
  con.mode = display_mode::from_probe(1);
  const auto choose = [&](char key, bool pick) {
    col.init_grid(con.mode.row_limit);
    dev.key(static_cast<std::uint8_t>(key));
    if (pick) dev.after(milliseconds(50)).mouse(5, 4, 1).after(milliseconds(50)).mouse(5, 4, 0);
    return main_menu(ctx);
  };
  // What the play menu's save does after a Create or an Edit.
  const auto save = [&](const std::string& name) {
    auto file = files.replace(name);
    ASSERT_TRUE(file && file->write("E" + std::string(40, ' ')) && file->commit());
  };
  EXPECT_EQ(choose('1', true), menu_choice::load_game);  // the first pick of the run scans
  files.files["B.ZOL"] = "E" + std::string(40, ' ');     // made behind the program's back
  EXPECT_EQ(choose('1', true), menu_choice::load_game);  // a Load after a Load uses the list it has
  EXPECT_EQ(files.scans, 1);
  EXPECT_EQ(ctx.catalogue.pattern_count, 1u);
  EXPECT_EQ(choose('2', false), menu_choice::create_game);
  EXPECT_EQ(choose('1', true), menu_choice::load_game);  // after a Create it scans again
  EXPECT_EQ(files.scans, 2);
  EXPECT_EQ(ctx.catalogue.pattern_count, 2u);
  EXPECT_EQ(choose('3', true), menu_choice::edit_game);  // after an Edit, too
  EXPECT_EQ(choose('1', true), menu_choice::load_game);
  EXPECT_EQ(files.scans, 3);
  save("C.ZOL");  // a file the program made outside a Create or an Edit: an import
  EXPECT_EQ(choose('1', true), menu_choice::load_game);  // scans, though the list is not stale
  EXPECT_EQ(files.scans, 4);
  EXPECT_EQ(ctx.catalogue.pattern_list, (std::vector<std::string>{"A.ZOL", "B.ZOL", "C.ZOL"}));
  EXPECT_EQ(choose('1', true), menu_choice::load_game);
  EXPECT_EQ(files.scans, 4);
}

// With no pattern file, Load shows the list screen with no name in its first place: a pick
// there gives the empty name that a_pick_that_cannot_be_opened ends on.
TEST(main_menu, with_no_pattern_file_the_list_shows_no_name) {
  menu_rig r;
  r.dev.key('1');
  const screen s = r.shown_while_waiting();
  EXPECT_EQ(row_text(s, 0).substr(31, 13), "Games of Zolt");
  EXPECT_EQ(row_text(s, 4).substr(0, 13), "\xBA" + std::string(11, ' ') + "\xBA");
}

// A click on an item's line (screen rows 8 to 12) is that item's digit typed: the same
// outcome, the same erasure of "5. Terminate", and no bell.
TEST(main_menu, a_click_on_an_item_line_chooses_as_its_digit_does) {
  struct click_case {
    int row;
    std::optional<menu_choice> choice;
    std::optional<int> status;
  };
  for (const click_case c :
       {click_case{9, menu_choice::create_game, std::nullopt}, click_case{12, std::nullopt, 0}}) {
    SCOPED_TRACE(c.row);
    menu_rig r;
    r.click(40, c.row);
    const auto out = r.run();
    EXPECT_EQ(out.choice, c.choice);
    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(r.dev.bells(), 0);
    EXPECT_EQ(r.kit.open_count(), 0u);
  }
  // Instructions: the first page shows, as after "4".
  menu_rig r;
  r.click(12, 11);
  const screen s = r.shown_while_waiting();
  EXPECT_EQ(s.lines(), 25);
  EXPECT_EQ(r.kit.open_count(), 0u);
}

// A click off every item (the prompt, a blank row, the frame, beside the window) types
// nothing: no bell and "5. Terminate" still shows. Once a key has erased it, its line takes
// no click either, though the key 5 still ends the program.
TEST(main_menu, a_click_off_the_items_does_nothing) {
  menu_rig r;
  for (const auto& [col, row] : {std::pair{20, 6}, {20, 7}, {20, 13}, {4, 9}, {55, 9}, {60, 9}})
    r.click(col, row);
  const screen s = r.shown_while_waiting();
  EXPECT_EQ(r.dev.bells(), 0);
  EXPECT_EQ(picture(s, 4, 15), menu_picture());

  menu_rig erased;
  erased.dev.key('x');
  erased.click(12, 12);
  erased.dev.after(milliseconds(50)).key('5');
  EXPECT_EQ(erased.run().status, 0);
  EXPECT_EQ(erased.dev.bells(), 1);  // for the x alone
}

// Load by a click: the list screen that follows must not take the click's release as its
// pick. Down and Enter then pick the second name.
TEST(main_menu, a_click_that_chooses_load_is_no_pick_on_the_list) {
  for (const int row : {8, 10}) {
    SCOPED_TRACE(row);
    menu_rig r;
    r.files.files["A.ZOL"] = "E" + std::string(39, ' ') + "A";
    r.files.files["B.ZOL"] = "E" + std::string(39, ' ') + "B";
    r.click(20, row);
    r.dev.after(seconds(1)).special_key(SCAN_DOWN).after(milliseconds(50)).key('\r');
    EXPECT_EQ(r.run().choice, row == 8 ? menu_choice::load_game : menu_choice::edit_game);
    EXPECT_EQ(r.ctx.title_text, std::string(39, ' ') + "B");
  }
}

}  // namespace
}  // namespace zolt
