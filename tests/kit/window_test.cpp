#include "kit/window.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/printable.h"
#include "console/keys.h"
#include "tests/doubles/scripted_device.h"
#include "tests/support/screen_text.h"

namespace zolt {
namespace {

using namespace std::literals;
using testing::lines;
using testing::picture;
using testing::row_text;

struct window_fixture : ::testing::Test {
  scripted_device dev;
  console con{dev};
  window_kit kit{con};

  window_fixture() { con.clear_screen(0x11); }

  const screen& view() const { return con.view(); }
  // The characters of row from column first on, count of them, trailing blanks dropped.
  std::string text_at(int row, int first, int count) const {
    std::string text = row_text(view(), row).substr(first, count);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  void expect_cursor(int row, int col) const {
    EXPECT_EQ(view().cursor_row(), row);
    EXPECT_EQ(view().cursor_col(), col);
  }
  window open_main_menu() { return kit.wn_open(0, 4, 4, 50, 10, 0x70, 0x04); }
  window open_file_dialog() {
    window dialog = kit.wn_open(0, 6, 14, 40, 7, 0x60, 0x04);
    wn_title(dialog, " Specify File Name ");
    return dialog;
  }
};

TEST_F(window_fixture, open_draws_the_frame_over_a_blank_interior) {
  window w = open_main_menu();
  wn_title(w, " Options Menu ");
  EXPECT_EQ(picture(view(), 3, 16), lines(R"(

    ╔══════════════════ Options Menu ══════════════════╗
    ║                                                  ║
    ║                                                  ║
    ║                                                  ║
    ║                                                  ║
    ║                                                  ║
    ║                                                  ║
    ║                                                  ║
    ║                                                  ║
    ║                                                  ║
    ║                                                  ║
    ╚══════════════════════════════════════════════════╝
)"));
  // The frame and title in the border attribute, the interior in the text attribute, and
  // nothing around the window touched.
  for (int r = 3; r <= 16; ++r) {
    for (int c = 3; c <= 56; ++c) {
      SCOPED_TRACE(::testing::Message() << "row " << r << ", column " << c);
      const bool outside = r == 3 || r == 16 || c == 3 || c == 56;
      const bool frame = r == 4 || r == 15 || c == 4 || c == 55;
      EXPECT_EQ(view().at(r, c).attr, outside ? 0x11 : frame ? 0x04 : 0x70);
    }
  }
}

TEST_F(window_fixture, the_title_is_centred_on_the_top_frame_row) {
  struct title_case {
    int col;
    int width;
    std::string_view title;
    int first_col;
  };
  for (const title_case& t :
       {title_case{4, 50, " Options Menu ", 23}, title_case{4, 22, " Options Menu ", 9},
        title_case{14, 40, " Specify File Name ", 26}}) {
    SCOPED_TRACE(t.title);
    SCOPED_TRACE(t.width);
    window w = kit.wn_open(0, 4, t.col, t.width, 7, 0x70, 0x04);
    wn_title(w, t.title);
    const std::string top = row_text(view(), 4);
    EXPECT_EQ(top.find(t.title), static_cast<std::size_t>(t.first_col));
    EXPECT_EQ(static_cast<std::uint8_t>(top[t.first_col - 1]), 205);
    EXPECT_EQ(static_cast<std::uint8_t>(top[t.first_col + t.title.size()]), 205);
    EXPECT_EQ(view().at(4, t.first_col).attr, 0x04);
    wn_close(w);
  }
  // A title wider than the window stays between the corners, where close restores it.
  window narrow = kit.wn_open(0, 1, 10, 4, 1, 0x70, 0x04);
  wn_title(narrow, "abcdefgh");
  EXPECT_EQ(picture(view(), 1, 1), "          ╔cdef╗");
}

TEST_F(window_fixture, insrow_opens_a_blank_row_and_loses_the_last_one) {
  window w = kit.wn_open(0, 2, 2, 5, 4, 0x70, 0x04);
  wn_sync(w, true);
  wn_printf(w, "r0\nr1\nr2\nr3");
  expect_cursor(6, 5);
  wn_insrow(w, 1);
  expect_cursor(6, 5);
  EXPECT_EQ(picture(view(), 2, 7), lines(R"(
  ╔═════╗
  ║r0   ║
  ║     ║
  ║r1   ║
  ║r2   ║
  ╚═════╝)"));
  for (int c = 3; c <= 7; ++c)
    EXPECT_EQ(view().at(4, c), (screen_cell{' ', 0x70}));
  // The window's cursor did not move either: the next text lands where "r3" ended.
  wn_printf(w, "!");
  EXPECT_EQ(text_at(6, 3, 5), "r2!");
}

TEST_F(window_fixture, printf_drops_text_past_the_right_edge_and_scrolls_on_the_last_row) {
  window w = kit.wn_open(0, 1, 1, 6, 3, 0x70, 0x04);
  wn_printf(w, "abcdefgh\n%d\nxy\n%s", 12, "last");
  EXPECT_EQ(picture(view(), 1, 5), lines(R"(
 ╔══════╗
 ║12    ║
 ║xy    ║
 ║last  ║
 ╚══════╝)"));
  // The row scrolled in is blank in the text attribute.
  EXPECT_EQ(view().at(4, 7), (screen_cell{' ', 0x70}));
  // Control codes other than the new line are written as the glyphs they are.
  wn_printf(w, "\t\r\x01");
  EXPECT_EQ(text_at(4, 2, 6), "last\t\r");
}

TEST_F(window_fixture, the_main_menu_builds_its_layout_with_the_cursor_after_the_prompt) {
  window w = open_main_menu();
  wn_sync(w, true);
  wn_title(w, " Options Menu ");
  wn_insrow(w, 2);
  wn_printf(w, "\n Select Option ==> \n\n");
  const char* const items[] = {"1. Load a Game From Disk\n", "2. Create a New Game\n",
                               "3. Edit an Existing Game\n", "4. Display Instructions\n",
                               "5. Terminate"};
  for (int i = 0; i < 5; ++i) {
    wn_insrow(w, 3 + i);
    wn_printf(w, "      %s", items[i]);
  }
  wn_locate(w, 1, 19);
  EXPECT_EQ(picture(view(), 4, 15), lines(R"(
    ╔══════════════════ Options Menu ══════════════════╗
    ║                                                  ║
    ║ Select Option ==>                                ║
    ║                                                  ║
    ║      1. Load a Game From Disk                    ║
    ║      2. Create a New Game                        ║
    ║      3. Edit an Existing Game                    ║
    ║      4. Display Instructions                     ║
    ║      5. Terminate                                ║
    ║                                                  ║
    ║                                                  ║
    ╚══════════════════════════════════════════════════╝)"));
  expect_cursor(6, 24);

  // After each key the menu blanks its last item, leaving the cursor at the row's end.
  wn_locate(w, 7, 2);
  wn_printf(w, "%41s", "");
  EXPECT_EQ(text_at(12, 5, 50), "");
  EXPECT_EQ(picture(view(), 12, 12), "    ║                                                  ║");
  expect_cursor(12, 48);
}

TEST_F(window_fixture, closing_leaves_the_screen_exactly_as_it_was) {
  con.set_cursor(5, 10);
  con.print("title screen text under the windows");
  con.set_cursor(8, 60);
  con.write_char_attr('#', 0x4E, 30);
  con.set_cursor(20, 33);
  const screen before = view();

  // One window, synchronised so that it moves the cursor.
  window menu = open_main_menu();
  wn_sync(menu, true);
  wn_title(menu, " Options Menu ");
  wn_printf(menu, "\n Select Option ==> ");
  wn_close(menu);
  EXPECT_EQ(view(), before);
  EXPECT_FALSE(menu.is_open());

  // Two nested windows closed in order, each restoring what lay beneath it.
  menu = open_main_menu();
  wn_sync(menu, true);
  wn_printf(menu, "menu text");
  const screen with_menu = view();
  window dialog = open_file_dialog();
  wn_locate(dialog, 2, 2);
  wn_printf(dialog, "filename: ");
  wn_close(dialog);
  EXPECT_EQ(view(), with_menu);
  wn_close(menu);
  EXPECT_EQ(view(), before);

  // A handle that dies open closes its window, also when an exception unwinds through it;
  // one closed already (menu, dialog) changes nothing more as it dies.
  con.put_cell(7, 7, {'k', 0x11});
  const screen kept = view();
  EXPECT_THROW(
      {
        window moved = std::move(menu);
        window d = open_file_dialog();
        wn_gets(d, 35);  // the script holds no key
      },
      script_exhausted);
  EXPECT_EQ(view(), kept);
  EXPECT_EQ(kit.open_count(), 0u);
}

#ifdef NDEBUG
TEST_F(window_fixture, closing_a_window_under_another_keeps_both_screens_sound) {
  const screen before = view();
  window lower = kit.wn_open(0, 2, 2, 20, 5, 0x70, 0x04);
  wn_sync(lower, true);
  wn_printf(lower, "lower window");
  window upper = kit.wn_open(0, 4, 10, 20, 5, 0x60, 0x04);
  wn_printf(upper, "upper window");
  const screen both = view();

  wn_close(lower);  // out of order: the upper window stays as it was
  for (int r = 0; r < 12; ++r) {
    for (int c = 0; c < 40; ++c) {
      SCOPED_TRACE(::testing::Message() << "row " << r << ", column " << c);
      const bool in_upper = r >= 4 && r <= 10 && c >= 10 && c <= 31;
      EXPECT_EQ(view().at(r, c), in_upper ? both.at(r, c) : before.at(r, c));
    }
  }
  wn_close(upper);
  EXPECT_EQ(view(), before);
}
#else
using window_death_test = window_fixture;
TEST_F(window_death_test, closing_a_window_under_another_is_reported) {
  window lower = kit.wn_open(0, 2, 2, 20, 5, 0x70, 0x04);
  window upper = kit.wn_open(0, 4, 10, 20, 5, 0x60, 0x04);
  EXPECT_DEATH(wn_close(lower), "stack order");
  wn_close(upper);
  wn_close(lower);
}
#endif

TEST_F(window_fixture, only_a_synchronised_window_moves_the_hardware_cursor) {
  window w = kit.wn_open(0, 2, 2, 20, 3, 0x70, 0x04);
  wn_sync(w, true);
  wn_locate(w, 1, 4);
  expect_cursor(4, 7);

  wn_sync(w, false);
  dev.after(1s).keys("ab\b").after(1s).key('\r');
  wn_locate(w, 2, 0);
  wn_printf(w, "text\n\nmore");
  wn_insrow(w, 0);
  EXPECT_EQ(wn_gets(w, 10), "a");
  expect_cursor(4, 7);
  ASSERT_TRUE(dev.shown());  // and so it stood while the input waited, after the echo
  EXPECT_EQ(dev.shown()->cursor_row(), 4);
  EXPECT_EQ(dev.shown()->cursor_col(), 7);
}

TEST_F(window_fixture, gets_edits_the_line_and_echoes_it) {
  struct gets_case {
    std::string_view name;
    std::string_view keys;
    std::size_t capacity;
    std::string_view text;
    int bells;
  };
  const gets_case cases[] = {
      {"typed", "abc\r", 35, "abc", 0},
      {"backspace and delete",
       "abcd\b\x7f"
       "e\r",
       35, "abe", 0},
      {"esc ends like enter", "ab\x1b", 35, "ab", 0},
      {"ctrl-x, ctrl-u",
       "abc\x18"
       "de\x15"
       "h\r",
       35, "h", 0},
      {"editing an empty line", "\b\x7f\x18\x15\r", 35, "", 0},
      {"other control keys and keys without a character",
       "a\t\x01\x1a\0\x1c"
       "b\r"sv,
       35, "ab", 0},
      {"the capacity refuses with the bell", "abcd\bxy\r", 3, "abx", 2},
      {"no room at all", "ab\r", 0, "", 2},
  };
  for (const gets_case& g : cases) {
    SCOPED_TRACE(g.name);
    const int bells = dev.bells();
    window w = kit.wn_open(0, 1, 1, 20, 3, 0x70, 0x04);
    wn_printf(w, "name:");
    dev.keys(g.keys);
    EXPECT_EQ(wn_gets(w, g.capacity), g.text);
    EXPECT_EQ(dev.bells() - bells, g.bells);
    // The echo shows the text after the prompt, which editing never touches ...
    EXPECT_EQ(text_at(2, 2, 20), "name:" + std::string(g.text));
    EXPECT_EQ(view().at(2, 7 + static_cast<int>(g.text.size())), (screen_cell{' ', 0x70}));
    // ... and the window's cursor has gone to the start of the next row.
    wn_printf(w, "#");
    EXPECT_EQ(text_at(3, 2, 20), "#");
    wn_close(w);
  }

  // The Delete key has no character: the kit knows it by its scan code.
  window w = kit.wn_open(0, 1, 1, 20, 3, 0x70, 0x04);
  dev.keys("abc").special_key(SCAN_DEL).special_key(SCAN_LEFT).key('\r');
  EXPECT_EQ(wn_gets(w, 35), "ab");
  EXPECT_EQ(text_at(2, 2, 20), "ab");
  wn_close(w);
}

// Text pasted in one burst is read whole, however long; only the capacity limits it.
TEST_F(window_fixture, gets_takes_a_paste_whole) {
  window dialog = open_file_dialog();
  wn_locate(dialog, 2, 2);
  const std::string pasted = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  for (const char ch : pasted + "\r")
    dev.key(static_cast<std::uint8_t>(ch));
  EXPECT_EQ(wn_gets(dialog, 50), pasted);
  for (const char ch : pasted + "\r")
    dev.key(static_cast<std::uint8_t>(ch));
  EXPECT_EQ(wn_gets(dialog, 35), pasted.substr(0, 35));
  EXPECT_EQ(dev.bells(), 5);  // one for each character past the capacity
  wn_close(dialog);
}

// Ctrl-C removes the whole text, as Ctrl-X does; on an empty field it ends the program, so
// that a field that waits for a name is never a trap.
TEST_F(window_fixture, gets_clears_on_ctrl_c_and_ends_on_an_empty_field) {
  window dialog = open_file_dialog();
  wn_locate(dialog, 2, 2);
  wn_printf(dialog, "filename: ");
  dev.keys("LONGNAME").key(KEY_CTRL_C).keys("OK\r");
  EXPECT_EQ(wn_gets(dialog, 35), "OK");
  EXPECT_EQ(text_at(9, 15, 40), "  filename: OK");
  wn_close(dialog);
  for (const std::string_view keys : {"\x03"sv, "ab\b\b\x03"sv, "ab\x03\x03"sv}) {
    SCOPED_TRACE(printable(keys));
    scripted_device d;
    console c{d};
    window_kit k{c};
    window w = k.wn_open(0, 6, 14, 40, 7, 0x60, 0x04);
    d.keys(keys).keys("never read\r");
    try {
      wn_gets(w, 35);
      ADD_FAILURE() << "Ctrl-C on the empty field did not end the program";
    } catch (const program_exit& e) {
      EXPECT_EQ(e.status, 130);
    }
  }
}

TEST_F(window_fixture, gets_keeps_text_longer_than_its_echo) {
  con.set_cursor(6, 24);  // where the play menu leaves it
  window dialog = open_file_dialog();
  const std::string typed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz";

  // A 36th character does not fit the 35 of a file name; 28 of them show.
  wn_locate(dialog, 2, 2);
  wn_printf(dialog, "filename: ");
  dev.keys(typed.substr(0, 36)).key('\r');
  EXPECT_EQ(wn_gets(dialog, 35), typed.substr(0, 35));
  EXPECT_EQ(dev.bells(), 1);
  EXPECT_EQ(row_text(view(), 9).substr(14), "\xBA  filename: " + typed.substr(0, 28) + "\xBA");

  // Removing characters beyond the echo blanks nothing; the next one removed was shown.
  wn_locate(dialog, 3, 2);
  wn_printf(dialog, "title: ");
  dev.keys(typed.substr(0, 33)).keys("\b\b\b\r");
  EXPECT_EQ(wn_gets(dialog, 39), typed.substr(0, 30));
  EXPECT_EQ(row_text(view(), 10).substr(14), "\xBA  title: " + typed.substr(0, 30) + " \xBA");
  EXPECT_EQ(view().at(10, 15 + 9 + 30), (screen_cell{' ', 0x60}));

  // Ctrl-U then blanks exactly what shows.
  wn_locate(dialog, 4, 2);
  dev.keys(typed.substr(0, 45)).key(21).keys("ok\r");
  EXPECT_EQ(wn_gets(dialog, 50), "ok");
  EXPECT_EQ(row_text(view(), 11).substr(14), "\xBA  ok" + std::string(36, ' ') + "\xBA");

  expect_cursor(6, 24);  // the dialog is not synchronised
  wn_close(dialog);
}

// A window like the play menu, whose lines 3 and 4 show items and whose line 5 was erased.
struct click_fixture : window_fixture {
  window menu = kit.wn_open(0, 4, 4, 22, 7, 0x70, 0x04);
  const std::array<window_line, 3> items = {window_line{3, "1. Play Game", '1'},
                                            window_line{4, "2. Save Game", '2'},
                                            window_line{5, "3. Terminate", '3'}};
  click_fixture() {
    wn_locate(menu, 3, 6);
    wn_printf(menu, "1. Play Game\n      2. Save Game");
  }
  ~click_fixture() override { wn_close(menu); }
  struct report {
    int col, row;
    std::uint16_t buttons;
  };
  void script(std::initializer_list<report> reports) {
    for (const report& m : reports)
      dev.after(std::chrono::milliseconds(50)).mouse(m.col, m.row, m.buttons);
  }
};

// The lines are screen rows 8 and 9 (row 10 erased), between the sides at columns 4 and 27.
TEST_F(click_fixture, a_click_on_a_shown_line_types_its_key_and_any_other_does_nothing) {
  struct click_case {
    const char* what;
    std::initializer_list<report> reports;
    std::uint8_t key;  // 'k', the key typed after the reports, when the click does nothing
  };
  for (const click_case& c : {
           click_case{"on the item's text", {{10, 8, 1}, {10, 8, 0}}, '1'},
           click_case{"from one side of the line to the other", {{5, 9, 1}, {26, 9, 0}}, '2'},
           click_case{"pressed on a line, released on the next", {{10, 8, 1}, {10, 9, 0}}, 'k'},
           click_case{"pressed above the lines, released on one", {{10, 7, 1}, {10, 8, 0}}, 'k'},
           click_case{"on the frame", {{4, 8, 1}, {4, 8, 0}, {27, 9, 1}, {27, 9, 0}}, 'k'},
           click_case{"beside the window", {{40, 8, 1}, {40, 8, 0}}, 'k'},
           click_case{"on a line that no longer shows its item", {{10, 10, 1}, {10, 10, 0}}, 'k'},
           click_case{"with the right button", {{10, 8, 2}, {10, 8, 0}}, 'k'},
       }) {
    SCOPED_TRACE(c.what);
    script(c.reports);
    dev.after(std::chrono::milliseconds(50)).key('k');
    EXPECT_EQ(kit.read_key(menu, items), c.key);
    if (c.key != 'k') {
      EXPECT_EQ(kit.read_key(), 'k');
    }
    EXPECT_EQ(dev.bells(), 0);
    EXPECT_TRUE(dev.script_done());
  }
}

TEST_F(click_fixture, a_click_comes_in_its_turn_among_the_typed_keys) {
  dev.keys("x");
  script({{10, 9, 1}, {10, 9, 0}});
  dev.after(std::chrono::milliseconds(50)).key('y');
  EXPECT_EQ(kit.read_key(menu, items), 'x');
  EXPECT_EQ(kit.read_key(menu, items), '2');
  EXPECT_EQ(kit.read_key(menu, items), 'y');
}

// A press taken in by anything but a read that takes clicks (a poll, a plain read) starts
// no click: the button held down on another screen and let go on a line types nothing.
TEST_F(click_fixture, a_press_before_the_read_starts_no_click) {
  script({{10, 8, 1}});
  dev.advance(std::chrono::seconds(1));
  EXPECT_EQ(con.key_waiting(), 0);
  script({{10, 8, 0}});
  dev.after(std::chrono::milliseconds(50)).key('k');
  EXPECT_EQ(kit.read_key(menu, items), 'k');
}

}  // namespace
}  // namespace zolt
