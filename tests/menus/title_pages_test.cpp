// The title and the three instruction pages, each compared whole with its picture: rows 0 to
// 24 of the screen, trailing blanks dropped.
#include "menus/title_pages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/doubles/scripted_device.h"
#include "tests/support/screen_text.h"

namespace zolt {
namespace {

using std::chrono::seconds;
using testing::lines;
using testing::picture;
using testing::row_text;

struct page_rig {
  scripted_device dev;
  console con{dev};

  explicit page_rig(int is_ega = 1) {
    con.mode = display_mode::from_probe(static_cast<std::int16_t>(is_ega));
    con.set_text_mode();
  }
  // The screen of the given page (1 to 3) as it waits for its key: each earlier page is
  // turned by a key that comes after its prompt showed.
  screen page(int n) {
    for (int i = 1; i < n; ++i)
      dev.after(seconds(1)).key('a');
    EXPECT_THROW(show_instructions(con), script_exhausted);
    return *dev.shown();
  }
};

// The first page names the world of the display: 80 by 43 on the tall screen, 80 by 25 else.
std::string first_page(int world_rows) {
  return "\nZOLT simulates the growth of a colony of animalcules in a \"80 by " +
         std::to_string(world_rows) + " World\".\n" + lines(R"(

Whether a cell is born, lives or dies depends on the number of living
animalcules near by.  If a cell is empty and has exactly 3 neighbors, it
will be born in the next generation.  If it is alive and has 2 or 3
neighbors, it will stay alive.  Otherwise, it either dies of loneliness
or suffocates from overcrowding.














(* any key continues *)

)");
}

const std::string EXAMPLES_PAGE = lines(R"(

Here are some examples

                                            *
                       ***   becomes        *         the next generation
                                            *


                                            *
                       ***                 * *
                       ***   becomes      *   *      the next generation
                       ***                 * *
                                            *


                       **    becomes                 the next generation






(* any key continues *)

)");

const std::string MOUSE_PAGE = lines(R"(

                 Entering cells into the pattern

The Microsoft mouse is used to locate the desired cell. Pressing and
releasing the left button will place a cell in a vacant position, or
erase a cell from an occupied one.  When the pattern is complete,
press and release the right button to start the program.















(* any key continues *)

)");

TEST(title_pages, the_title_stands_on_row_1_from_column_28) {
  page_rig r;
  show_title(r.con);
  EXPECT_EQ(picture(r.con.view(), 0, 24), lines(R"(

                            THE GAME OF ZOLT






















)"));
  EXPECT_EQ(r.con.view().at(1, 28).attr, STREAM_ATTR);
  EXPECT_EQ(r.con.view().at(2, 0), (screen_cell{' ', 0x11}));
  EXPECT_EQ(r.con.view().cursor_row(), 3);
  EXPECT_EQ(r.con.view().cursor_col(), 0);
}

TEST(title_pages, each_page_stands_whole_at_its_prompt) {
  struct page_case {
    int page;
    int is_ega;
    std::string picture;
  };
  const page_case cases[] = {
      {1, 1, first_page(43)},
      {1, 0, first_page(25)},
      {2, 1, EXAMPLES_PAGE},
      {3, 1, MOUSE_PAGE},
  };
  for (const page_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "page " << c.page << ", is_ega " << c.is_ega);
    page_rig r(c.is_ega);
    const screen s = r.page(c.page);
    EXPECT_EQ(s.lines(), 25);
    EXPECT_EQ(picture(s, 0, 24), c.picture);
    EXPECT_EQ(s.cursor_row(), 22);
    EXPECT_EQ(s.cursor_col(), 24);
  }
}

TEST(title_pages, a_key_typed_ahead_is_dropped_and_the_page_key_echoed) {
  page_rig r;
  // Two keys before the first prompt: the first is dropped, the second turns the page. A
  // key without a character turns the second; its scan code (F1's 0x3B, ";") is the keystroke
  // the third page drops, echoed like any other, and "z" turns the third.
  r.dev.keys("qw").after(seconds(1)).special_key(SCAN_F1).after(seconds(1)).key('z');
  show_instructions(r.con);
  EXPECT_TRUE(r.dev.script_done());
  EXPECT_EQ(row_text(r.con.view(), 1), std::string(17, ' ') + "Entering cells into the pattern");
  EXPECT_EQ(row_text(r.con.view(), 22), "(* any key continues *) ;z");
}

}  // namespace
}  // namespace zolt
