#include "menus/play_menu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "tests/doubles/memory_file_system.h"
#include "tests/doubles/scripted_device.h"
#include "tests/support/headless_program.h"
#include "tests/support/screen_text.h"

namespace zolt {
namespace {

using testing::lines;
using testing::picture;
using testing::row_text;

// The play menu over a scripted device and memory files, on the 43-line screen with a
// small pattern drawn, as the editor leaves it.
struct play_rig : testing::headless_program {
  play_rig() {
    testing::set_up_display(con, col);
    col.toggle_cell(7, 11);  // screen row 5, column 10, under the menu
    col.toggle_cell(30, 61);
  }

  // Runs the menu on the scripted keys; the exit status when the program ends in it.
  std::optional<int> run(std::int16_t new_game) {
    try {
      play_menu(ctx, new_game);
    } catch (const program_exit& e) {
      last_exit_message = e.message;
      return e.status;
    }
    return std::nullopt;
  }
  // Runs the menu until it waits for a key the script does not hold, and gives the screen
  // shown then.
  screen shown_while_waiting(std::int16_t new_game) {
    EXPECT_THROW(play_menu(ctx, new_game), script_exhausted);
    return *dev.shown();
  }
  // Save Game with a name and a title, each ended by Enter.
  scripted_device& save(std::string_view name, std::string_view title) {
    return dev.key('2').keys(name).key('\r').keys(title).key('\r');
  }
  // The bytes of a pattern file holding this rig's two cells on the 43-line screen.
  static std::string pattern_bytes(std::string_view title) {
    return "E" + std::string(40 - title.size(), ' ') + std::string(title) + "0510" + "2860";
  }

  std::string last_exit_message;
};

TEST(play_menu, shows_its_options_and_waits_after_the_prompt) {
  play_rig r;
  const screen s = r.shown_while_waiting(1);
  EXPECT_EQ(picture(s, 4, 12), lines(R"(
    ╔════ Options Menu ════╗
    ║                      ║
    ║ Select Option ==>    ║
    ║                      ║
    ║      1. Play Game    ║
    ║      2. Save Game    ║
    ║      3. Terminate    ║
    ║                      ║
    ╚══════════════════════╝)"));
  EXPECT_EQ(s.at(4, 4).attr, 0x04);
  EXPECT_EQ(s.at(4, 10).attr, 0x04);  // the title
  EXPECT_EQ(s.at(6, 6).attr, 0x70);
  EXPECT_EQ(s.cursor_row(), 6);
  EXPECT_EQ(s.cursor_col(), 24);
}

TEST(play_menu, play_game_closes_the_menu_over_the_unchanged_pattern) {
  play_rig r;
  const screen before = r.con.view();
  // Keys that are no choice ring the bell and change nothing.
  r.dev.keys("x4\r").special_key(SCAN_UP).key('1');
  EXPECT_EQ(r.run(1), std::nullopt);
  EXPECT_EQ(r.dev.bells(), 4);
  EXPECT_EQ(r.con.view(), before);
  EXPECT_EQ(r.kit.open_count(), 0u);
  EXPECT_TRUE(r.dev.script_done());
}

TEST(play_menu, terminate_ends_with_status_0_on_the_blank_25_line_screen) {
  play_rig r;
  r.dev.key('3');
  EXPECT_EQ(r.run(1), 0);
  EXPECT_EQ(r.con.view().lines(), 25);
  EXPECT_EQ(row_text(r.con.view(), 5), "");
  EXPECT_EQ(r.kit.open_count(), 0u);
}

TEST(play_menu, the_save_dialog_asks_for_a_name_and_a_title) {
  play_rig r;
  r.dev.key('2').keys("LIFE");
  const screen s = r.shown_while_waiting(1);
  const std::string blank(40, ' ');
  std::string edge;
  for (int i = 0; i < 40; ++i)
    edge += "═";
  EXPECT_EQ(
      picture(s, 6, 14), lines(R"(
    ║ Select O╔═══════════ Specify File Name ══════════╗
    ║         ║)") + blank + "║\n" +
                             "    ║      1. ║" + blank + "║\n" + "    ║      2. ║  filename: LIFE" +
                             std::string(24, ' ') + "║\n" + "    ║      3. ║" + blank + "║\n" +
                             "    ║         ║" + blank + "║\n" + "    ╚═════════║" + blank + "║\n" +
                             "              ║" + blank + "║\n" + "              ╚" + edge + "╝");
  EXPECT_EQ(s.at(9, 30).attr, 0x60);
  EXPECT_EQ(s.at(6, 26).attr, 0x04);
  // The dialog is not synchronised: the cursor stays where the menu left it.
  EXPECT_EQ(s.cursor_row(), 6);
  EXPECT_EQ(s.cursor_col(), 24);
}

TEST(play_menu, saving_writes_the_grid_under_the_typed_name) {
  struct name_case {
    std::string_view typed;  // ended by the key below
    char end;
    std::string stored;
    int bells = 0;
  };
  const std::string long_name(35, 'N');
  const name_case cases[] = {
      {"ABC", '\r', "ABC.ZOL"},
      {"ABC.X", '\r', "ABC.X"},
      // DOS names have one case: what is typed is stored in capitals, only a to z folded.
      {"abc", '\x1b', "ABC.ZOL"},  // Esc ends the field like Enter
      {"gl-1.zol", '\r', "GL-1.ZOL"},
      // No name, or only blanks, would make a hidden ".ZOL": the bell, and a name is waited
      // for.
      {"\r   \x1b"
       "ABC",
       '\r', "ABC.ZOL", 2},
      {long_name, '\r', long_name + ".ZOL"},  // stored whole, though 28 show
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.stored);
    play_rig r;
    r.dev.key('2').keys(c.typed).key(c.end).keys("Blinker").key(c.end).key('1');
    EXPECT_EQ(r.run(1), std::nullopt);
    ASSERT_EQ(r.files.files.size(), 1u);
    EXPECT_EQ(r.files.files.count(c.stored), 1u);
    EXPECT_EQ(r.files.files[c.stored], play_rig::pattern_bytes("Blinker"));
    EXPECT_EQ(r.dev.bells(), c.bells);
  }
}

TEST(play_menu, the_fields_refuse_what_their_buffers_cannot_hold) {
  play_rig r;
  const std::string name(36, 'n');
  const std::string title(40, 't');
  r.save(name, title).key('1');
  EXPECT_EQ(r.run(1), std::nullopt);
  EXPECT_EQ(r.dev.bells(), 2);  // the 36th character of the name, the 40th of the title
  const std::string stored = std::string(35, 'N') + ".ZOL";
  ASSERT_EQ(r.files.files.count(stored), 1u);
  EXPECT_EQ(r.files.files[stored], play_rig::pattern_bytes(title.substr(0, 39)));
}

TEST(play_menu, after_a_save_the_menu_waits_again_and_fields_start_empty) {
  play_rig r;
  r.save("ONE", "first");
  r.save("TWO", "second");
  const screen s = r.shown_while_waiting(1);
  EXPECT_EQ(r.files.files["ONE.ZOL"], play_rig::pattern_bytes("first"));
  EXPECT_EQ(r.files.files["TWO.ZOL"], play_rig::pattern_bytes("second"));
  EXPECT_EQ(row_text(s, 6).substr(4), "\xBA Select Option ==>    \xBA");
  EXPECT_EQ(s.at(6, 24), (screen_cell{' ', 0x70}));
  EXPECT_EQ(s.cursor_row(), 6);
  EXPECT_EQ(s.cursor_col(), 24);
}

TEST(play_menu, a_new_pattern_asks_before_overwriting_a_file) {
  {
    play_rig r;
    r.files.files["OLD.ZOL"] = "old";
    r.save("OLD", "t");
    const screen s = r.shown_while_waiting(1);
    const std::string_view question = "OLD.ZOL already exits!  Do you wish to overwrite this file?";
    EXPECT_EQ(row_text(s, 11).substr(9, 2 + question.size()), "  " + std::string(question));
    EXPECT_EQ(s.at(8, 8), (screen_cell{201, 0x00}));  // a frame that does not show
    EXPECT_EQ(s.at(11, 10).attr, 0x70);
    EXPECT_EQ(s.cursor_row(), 6);
    EXPECT_EQ(s.cursor_col(), 24);
    EXPECT_EQ(r.dev.bells(), 1);  // rung before the first key is read
  }
  struct answer_case {
    std::string_view keys;  // the keys at the question
    std::optional<int> exit_status;
    int bells;
  };
  const answer_case cases[] = {
      {"y", std::nullopt, 1}, {"Y", std::nullopt, 1}, {"x\rY", std::nullopt, 3}, {"n", 0, 1},
      {"qN", 0, 2},
  };
  for (const answer_case& c : cases) {
    SCOPED_TRACE(c.keys);
    play_rig r;
    r.files.files["OLD.ZOL"] = "old";
    // An arrow key first: at the question it counts as neither answer.
    r.save("OLD", "t").special_key(SCAN_UP).keys(c.keys);
    if (!c.exit_status) r.dev.key('1');
    EXPECT_EQ(r.run(1), c.exit_status);
    EXPECT_EQ(r.dev.bells(), c.bells + 1);
    EXPECT_EQ(r.files.files["OLD.ZOL"], c.exit_status ? "old" : play_rig::pattern_bytes("t"));
    EXPECT_EQ(r.files.files.size(), 1u);
    EXPECT_EQ(r.kit.open_count(), 0u);
    if (c.exit_status) {
      EXPECT_EQ(r.con.view().lines(), 25);
    }
  }
}

// A name typed in lower case is the same DOS name as the one stored in capitals: it is asked
// about, under the name as it is saved.
TEST(play_menu, a_name_in_lower_case_asks_over_the_file_in_capitals) {
  play_rig r;
  r.files.files["GLIDER.ZOL"] = "old";
  r.save("glider", "t");
  const screen s = r.shown_while_waiting(1);
  EXPECT_NE(row_text(s, 11).find("GLIDER.ZOL already exits!  Do you wish to overwrite this file?"),
            std::string::npos)
      << row_text(s, 11);
  EXPECT_EQ(r.files.files.size(), 1u);
}

// Another program saves under the new name after the check found it free: the save does not
// replace that file but asks, as for a file there from the start. After Y, or after Edit an
// Existing Game, a file made meanwhile is replaced as any other.
TEST(play_menu, a_name_taken_while_a_new_pattern_is_saved_is_asked_about) {
  {
    play_rig r;
    r.files.fail.made_meanwhile = {{"NEW.ZOL", "theirs"}};
    r.save("NEW", "t");
    const screen s = r.shown_while_waiting(1);
    EXPECT_NE(row_text(s, 11).find("NEW.ZOL already exits!  Do you wish to overwrite this file?"),
              std::string::npos);
    EXPECT_EQ(r.files.files, (std::map<std::string, std::string>{{"NEW.ZOL", "theirs"}}));
    EXPECT_EQ(r.dev.bells(), 1);
  }
  struct race_case {
    const char* name;
    std::int16_t new_game;
    bool there_before;        // the check found the file, and Y was answered
    std::string_view answer;  // at the question the race raises
    std::optional<int> exit_status;
    bool ours_kept;
    int bells;
  };
  const race_case cases[] = {
      {"Y replaces theirs", 1, false, "y", std::nullopt, true, 1},
      {"N keeps theirs and ends", 1, false, "n", 0, false, 1},
      {"after Y to a file there before, no second question", 1, true, "", std::nullopt, true, 1},
      {"an edited pattern asks nothing", 0, false, "", std::nullopt, true, 0},
  };
  for (const race_case& c : cases) {
    SCOPED_TRACE(c.name);
    play_rig r;
    if (c.there_before) r.files.files["NEW.ZOL"] = "old";
    r.files.fail.made_meanwhile = {{"NEW.ZOL", "theirs"}};
    r.save("NEW", "t").keys(c.there_before ? "y" : "").keys(c.answer);
    if (!c.exit_status) r.dev.key('1');
    EXPECT_EQ(r.run(c.new_game), c.exit_status);
    EXPECT_EQ(r.files.files,
              (std::map<std::string, std::string>{
                  {"NEW.ZOL", c.ours_kept ? play_rig::pattern_bytes("t") : "theirs"}}));
    EXPECT_EQ(r.dev.bells(), c.bells);
    EXPECT_EQ(r.kit.open_count(), 0u);
    EXPECT_TRUE(r.dev.script_done());
  }
}

TEST(play_menu, a_file_that_may_not_be_read_is_still_asked_about) {
  play_rig r;
  r.files.files["SECRET.ZOL"] = "old";
  r.files.fail.unreadable = {"SECRET.ZOL"};
  r.save("SECRET", "t").key('n');
  EXPECT_EQ(r.run(1), 0);
  EXPECT_EQ(r.files.files["SECRET.ZOL"], "old");
}

TEST(play_menu, an_edited_pattern_overwrites_without_asking) {
  play_rig r;
  r.files.files["OLD.ZOL"] = "old";
  r.save("OLD", "t").key('1');
  EXPECT_EQ(r.run(0), std::nullopt);
  EXPECT_EQ(r.files.files["OLD.ZOL"], play_rig::pattern_bytes("t"));
  EXPECT_EQ(r.dev.bells(), 0);
}

TEST(play_menu, a_failed_save_keeps_the_old_file_and_ends_with_status_1) {
  struct fault_case {
    std::string_view name;
    memory_file_system::faults fail;
    std::string_view message;
  };
  const fault_case cases[] = {
      {"cannot create", {.cannot_create = true}, "*** OLD.ZOL could not be opened."},
      {"disk full", {.disk_space = 20}, "*** OLD.ZOL could not be written."},
      {"rename fails", {.commit_fails = true}, "*** OLD.ZOL could not be written."},
  };
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.name);
    play_rig r;
    r.files.files["OLD.ZOL"] = "old";
    r.files.fail = c.fail;
    r.save("OLD", "t");
    EXPECT_EQ(r.run(0), 1);
    EXPECT_EQ(r.last_exit_message, c.message);
    EXPECT_EQ(r.files.files.size(), 1u);  // no stray temporary
    EXPECT_EQ(r.files.files["OLD.ZOL"], "old");
    EXPECT_EQ(r.kit.open_count(), 0u);
    EXPECT_EQ(r.con.view().lines(), 25);
  }
}

// Ctrl-C in the save dialog removes what was typed and the dialog goes on; on the empty field
// it ends the program with 130, the way out that works in every state.
TEST(play_menu, ctrl_c_in_the_save_dialog_clears_the_field_then_ends_the_program) {
  {
    play_rig r;
    r.dev.key('2').keys("WRONGNAME").key(KEY_CTRL_C);
    const screen s = r.shown_while_waiting(1);
    EXPECT_NE(row_text(s, 9).find("filename: "), std::string::npos);
    EXPECT_EQ(row_text(s, 9).find("WRONG"), std::string::npos);
  }
  play_rig r;
  r.dev.key('2').keys("WRONGNAME").key(KEY_CTRL_C).keys("KEPT\rtitle\r");
  r.dev.key('2').key(KEY_CTRL_C).keys("never read\r");
  EXPECT_EQ(r.run(1), 130);
  ASSERT_EQ(r.files.files.size(), 1u);
  EXPECT_EQ(r.files.files["KEPT.ZOL"], play_rig::pattern_bytes("title"));
  EXPECT_EQ(r.kit.open_count(), 0u);
}

// The items' lines are screen rows 8 to 10: a click there is the item's digit typed. Save
// Game by a click, then Play Game by a click, saves and returns; Terminate ends with 0.
TEST(play_menu, a_click_on_an_item_line_chooses_as_its_digit_does) {
  {
    play_rig r;
    r.click(20, 9);
    r.dev.after(std::chrono::seconds(1)).keys("NEW\rt\r");
    r.click(6, 8);
    EXPECT_EQ(r.run(1), std::nullopt);
    EXPECT_EQ(r.files.files["NEW.ZOL"], play_rig::pattern_bytes("t"));
    EXPECT_EQ(r.dev.bells(), 0);
    EXPECT_EQ(r.kit.open_count(), 0u);
  }
  play_rig r;
  r.click(26, 10);
  EXPECT_EQ(r.run(1), 0);
  EXPECT_EQ(r.con.view().lines(), 25);
}

// The overwrite question shows no answer to point at: a click anywhere on it, the text
// and either half of the window included, answers nothing and rings no bell; the keys do.
TEST(play_menu, a_click_does_not_answer_the_overwrite_question) {
  play_rig r;
  r.files.files["OLD.ZOL"] = "old";
  r.save("OLD", "t");
  for (const int col : {12, 20, 40, 70, 76})
    r.click(col, 11);
  r.click(12, 9).click(20, 8);  // where the play menu's items lie beneath
  r.dev.after(std::chrono::seconds(1)).key('y').after(std::chrono::seconds(1)).key('1');
  EXPECT_EQ(r.run(1), std::nullopt);
  EXPECT_EQ(r.dev.bells(), 1);
  EXPECT_EQ(r.files.files["OLD.ZOL"], play_rig::pattern_bytes("t"));
}

}  // namespace
}  // namespace zolt
