#include "menus/pattern_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/mouse_functions.h"
#include "pc/attribute.h"
#include "tests/doubles/memory_file_system.h"
#include "tests/doubles/scripted_device.h"
#include "tests/support/screen_text.h"

namespace zolt {
namespace {

using std::chrono::milliseconds;

constexpr std::uint16_t LEFT = 1;

std::vector<std::string> numbered_names(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%03d.ZOL", i);
    names.emplace_back(name);
  }
  return names;
}

// The list screen as the main menu sets it up, over a scripted device.
struct list_rig {
  scripted_device dev;
  console con{dev};
  memory_file_system files;
  pattern_catalogue cat;

  explicit list_rig(const std::vector<std::string>& names, scripted_device::options o = {})
      : dev(o) {
    for (const std::string& n : names)
      files.files[n] = "C";
    cat.pattern_count = build_pattern_list(cat, files);
    con.mode = display_mode::from_probe(1);
    con.set_text_mode();
    con.clear_screen(pc::LIST_FILL);
    draw_pattern_list(con, cat);
    con.set_cursor(26, 1);
  }
  const screen& view() const { return con.view(); }
  std::string cells(int row, int col, int count) const {
    return testing::row_text(view(), row).append(80, ' ').substr(col, count);
  }
  // The pointer moves (in cells; the driver keeps it within the picker's ranges) a moment
  // after the previous report.
  list_rig& mouse(int col, int row, std::uint16_t buttons = 0) {
    dev.after(milliseconds(50)).mouse(col, row, buttons);
    return *this;
  }
  list_rig& click(int col, int row) { return mouse(col, row, LEFT).mouse(col, row, 0); }
  // "<back>" when the user went back with Esc.
  std::string pick() { return pick_pattern(con, cat, cat.pattern_count).value_or("<back>"); }
};

TEST(pattern_list, the_list_screen_frames_the_names) {
  list_rig r({"GUN.ZOL"});
  const screen& s = r.view();
  EXPECT_EQ(s.lines(), 25);
  EXPECT_EQ(r.cells(0, 31, 13), "Games of Zolt");
  EXPECT_EQ(s.at(0, 31).attr, LIST_FRAME_ATTR);
  EXPECT_EQ(s.at(0, 30), (screen_cell{' ', pc::LIST_FILL}));
  for (int c = 0; c < 80; ++c)
    EXPECT_EQ(s.at(3, c), (screen_cell{0xCD, LIST_FRAME_ATTR})) << c;
  for (int row = 4; row <= 24; ++row)
    for (int c : {0, 12, 25, 38, 51, 64, 79})
      EXPECT_EQ(s.at(row, c), (screen_cell{0xBA, LIST_FRAME_ATTR})) << row << "," << c;
  // The only name, highlighted and padded to 8 cells; everything else as cleared.
  EXPECT_EQ(r.cells(4, 3, 8), "GUN     ");
  for (int c = 3; c < 11; ++c)
    EXPECT_EQ(s.at(4, c).attr, LIST_HIGHLIGHT_ATTR);
  EXPECT_EQ(s.at(4, 11), (screen_cell{' ', pc::LIST_FILL}));
  EXPECT_EQ(s.at(5, 3), (screen_cell{' ', pc::LIST_FILL}));
  EXPECT_EQ(s.at(1, 0), (screen_cell{' ', pc::LIST_FILL}));
  EXPECT_EQ(s.cursor_row(), 26);
}

TEST(pattern_list, names_fill_six_bands_of_21) {
  struct place {
    int count;
    int index;
    int row;
    int col;
  };
  for (const place& p : {place{21, 20, 24, 3}, place{22, 21, 4, 14}, place{126, 62, 24, 27},
                         place{126, 125, 24, 66}}) {
    SCOPED_TRACE(::testing::Message() << p.count << " names, number " << p.index);
    list_rig r(numbered_names(p.count));
    char base[8];
    std::snprintf(base, sizeof base, "P%03d", p.index);
    EXPECT_EQ(r.cells(p.row, p.col, 8), std::string(base) + "    ");
    EXPECT_EQ(r.view().at(p.row, p.col).attr, LIST_NAME_ATTR);
  }
  // A 127th name is counted but not drawn: the screen is that of 126.
  list_rig full(numbered_names(126));
  list_rig over(numbered_names(127));
  EXPECT_EQ(over.cat.pattern_count, 127u);
  EXPECT_EQ(over.view(), full.view());
}

TEST(pattern_list, an_entry_shows_the_base_name_in_8_cells) {
  list_rig r({});
  struct entry_case {
    std::string_view name;
    std::string_view shown;
  };
  for (const entry_case& e :
       {entry_case{"ABCDEFGHIJ.ZOL", "ABCDEFGH"}, entry_case{"A.B.ZOL", "A       "},
        entry_case{".ZOL", "        "}, entry_case{"\x1b[2J.zol", "\x1b[2J    "}}) {
    draw_list_entry(r.con, 0, e.name, LIST_NAME_ATTR);
    EXPECT_EQ(r.cells(4, 3, 8), e.shown);
    EXPECT_EQ(r.view().at(4, 10).attr, LIST_NAME_ATTR);
    EXPECT_EQ(r.view().at(4, 11).attr, pc::LIST_FILL);
  }
}

TEST(picker, the_highlight_follows_the_pointer_and_a_release_picks) {
  list_rig r(numbered_names(30));
  // Down band 0, then onto the bar at column 12, which belongs to band 1.
  r.mouse(5, 6).mouse(12, 5);
  r.click(12, 5);
  EXPECT_EQ(r.pick(), "P022.ZOL");
  EXPECT_EQ(r.cells(4, 3, 8), "P000    ");
  EXPECT_EQ(r.view().at(4, 3).attr, LIST_NAME_ATTR);
  EXPECT_EQ(r.view().at(6, 3).attr, LIST_NAME_ATTR);  // hovered, then left
  EXPECT_EQ(r.view().at(5, 14).attr, LIST_HIGHLIGHT_ATTR);
  EXPECT_EQ(r.view().cursor_row(), 26);
  EXPECT_EQ(r.view().cursor_col(), 1);
}

TEST(picker, places_that_hold_no_name_change_nothing) {
  {
    // With 21 names the pointer reaches band 1, which is empty: the last name hovered in
    // band 0 stays and is picked.
    list_rig r(numbered_names(21));
    r.mouse(5, 10).mouse(20, 7);
    r.click(25, 7);
    EXPECT_EQ(r.pick(), "P006.ZOL");
  }
  {
    // With fewer than 21 the pointer reaches one row below the last name, which is none.
    list_rig r(numbered_names(3));
    r.mouse(5, 5).mouse(5, 24);
    r.click(5, 24);
    EXPECT_EQ(r.pick(), "P001.ZOL");
  }
  {
    // Column 79, the last bar, chooses no band even when all six are full.
    list_rig r(numbered_names(126));
    r.mouse(70, 9).mouse(79, 4);
    r.click(79, 4);
    EXPECT_EQ(r.pick(), "P110.ZOL");
  }
}

TEST(picker, releases_before_the_list_appeared_do_not_pick) {
  list_rig r(numbered_names(5));
  // A click during the run before the list screen, counted by the driver.
  r.dev.mouse(0, 0, LEFT).mouse(0, 0, 0);
  r.con.wait_ticks(1);
  r.con.mouse_call(MOUSE_GET_STATE);
  r.mouse(5, 7);
  r.click(5, 7);
  EXPECT_EQ(r.pick(), "P003.ZOL");
}

TEST(picker, an_empty_list_gives_an_empty_name) {
  list_rig r({});
  r.click(5, 4);
  EXPECT_EQ(r.pick(), "");
}

TEST(picker, without_a_mouse_the_arrow_keys_move_the_highlight) {
  struct key_case {
    std::string_view name;
    std::vector<std::uint8_t> scans;
    std::string picked;
    int bells;
  };
  const key_case cases[] = {
      {"enter at once", {}, "P000.ZOL", 0},
      {"down and up", {SCAN_DOWN, SCAN_DOWN, SCAN_DOWN, SCAN_UP}, "P002.ZOL", 0},
      {"up at the top stays", {SCAN_UP}, "P000.ZOL", 0},
      {"right and left", {SCAN_RIGHT, SCAN_DOWN, SCAN_LEFT}, "P001.ZOL", 0},
      {"down stops at the band's end", std::vector<std::uint8_t>(25, SCAN_DOWN), "P020.ZOL", 0},
      {"right into a short band takes its last name",
       {SCAN_DOWN, SCAN_DOWN, SCAN_DOWN, SCAN_RIGHT},
       "P024.ZOL",
       0},
      {"right past the last band stays", {SCAN_RIGHT, SCAN_RIGHT}, "P021.ZOL", 0},
      {"down past the last name stays",
       {SCAN_RIGHT, SCAN_DOWN, SCAN_DOWN, SCAN_DOWN, SCAN_DOWN},
       "P024.ZOL",
       0},
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.name);
    list_rig r(numbered_names(25), {.tall_display = true, .mouse = false});
    for (std::uint8_t scan : c.scans)
      r.dev.special_key(scan).after(nanos{1});  // typed one after the other
    r.dev.keys("x\r");                          // another key rings the bell and changes nothing
    EXPECT_EQ(r.pick(), c.picked);
    EXPECT_EQ(r.dev.bells(), c.bells + 1);
  }
  // The highlight is drawn as it moves.
  list_rig r(numbered_names(25), {.tall_display = true, .mouse = false});
  r.dev.special_key(SCAN_DOWN).key('\r');
  EXPECT_EQ(r.pick(), "P001.ZOL");
  EXPECT_EQ(r.view().at(4, 3).attr, LIST_NAME_ATTR);
  EXPECT_EQ(r.view().at(5, 3).attr, LIST_HIGHLIGHT_ATTR);
}

// The list reads keys while it polls the mouse: a burst typed at once (a key held down, a
// paste) is taken whole, past the keyboard buffer's 15, and no key of it is refused.
TEST(picker, with_a_mouse_a_burst_of_keys_is_taken_whole) {
  struct burst_case {
    std::string_view name;
    std::vector<std::uint8_t> scans;
    std::string picked;
  };
  const burst_case cases[] = {
      {"20 downs, to the band's last name", std::vector<std::uint8_t>(20, SCAN_DOWN), "P020.ZOL"},
      {"25 downs stop at the band's end", std::vector<std::uint8_t>(25, SCAN_DOWN), "P020.ZOL"},
      {"18 downs and 2 rights",
       [] {
         std::vector<std::uint8_t> s(20, SCAN_DOWN);
         s[18] = s[19] = SCAN_RIGHT;
         return s;
       }(),
       "P060.ZOL"},
  };
  for (const burst_case& c : cases) {
    SCOPED_TRACE(c.name);
    list_rig r(numbered_names(70));
    r.dev.after(milliseconds(50));
    for (std::uint8_t scan : c.scans)
      r.dev.special_key(scan);  // all in one read of the terminal
    r.dev.key('\r');
    EXPECT_EQ(r.pick(), c.picked);
    EXPECT_EQ(r.dev.bells(), 0);
  }
}

TEST(picker, starts_on_the_name_set_for_the_next_pick_and_clears_it) {
  struct start_case {
    std::string_view name;
    int count;
    std::string next_pick;
    bool mouse;
    std::string picked;
  };
  const start_case cases[] = {
      {"a name in the third band", 60, "P045.ZOL", false, "P045.ZOL"},
      {"the same with the mouse", 60, "P045.ZOL", true, "P045.ZOL"},
      {"a name not on the list", 60, "GONE.ZOL", true, "P000.ZOL"},
      {"the 127th name, counted but not shown", 127, "P126.ZOL", false, "P000.ZOL"},
  };
  for (const start_case& c : cases) {
    SCOPED_TRACE(c.name);
    list_rig r(numbered_names(c.count), {.tall_display = true, .mouse = c.mouse});
    r.cat.next_pick = c.next_pick;
    r.dev.key('\r');
    EXPECT_EQ(r.pick(), c.picked);
    EXPECT_EQ(r.cat.next_pick, "");
    const bool moved = c.picked != "P000.ZOL";
    EXPECT_EQ(r.view().at(4, 3).attr, moved ? LIST_NAME_ATTR : LIST_HIGHLIGHT_ATTR);
    // P045.ZOL: band 2, row 3.
    EXPECT_EQ(r.view().at(7, 27).attr, moved ? LIST_HIGHLIGHT_ATTR : LIST_NAME_ATTR);
  }
  // The keys move on from where it started; the pick after starts on the first again.
  list_rig r(numbered_names(60), {.tall_display = true, .mouse = false});
  r.cat.next_pick = "P045.ZOL";
  r.dev.special_key(SCAN_DOWN).key('\r');
  EXPECT_EQ(r.pick(), "P046.ZOL");
  r.dev.key('\r');
  EXPECT_EQ(r.pick(), "P000.ZOL");
  // With the mouse, the pointer takes the highlight once it moves to a name.
  list_rig m(numbered_names(60));
  m.cat.next_pick = "P045.ZOL";
  m.mouse(5, 6);
  m.click(5, 6);
  EXPECT_EQ(m.pick(), "P002.ZOL");
}

}  // namespace
}  // namespace zolt
