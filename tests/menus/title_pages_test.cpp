#include "menus/title_pages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/doubles/scripted_device.h"
#include "tests/support/screen_text.h"

namespace zolt {
namespace {

using std::chrono::seconds;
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

TEST(title_pages, the_title_stands_on_row_1_from_column_28) {
  page_rig r;
  show_title(r.con);
  EXPECT_EQ(row_text(r.con.view(), 1), std::string(28, ' ') + "THE GAME OF ZOLT");
  EXPECT_EQ(r.con.view().at(1, 28).attr, STREAM_ATTR);
  EXPECT_EQ(r.con.view().at(2, 0), (screen_cell{' ', 0x11}));
  EXPECT_EQ(r.con.view().cursor_row(), 3);
  EXPECT_EQ(r.con.view().cursor_col(), 0);
}

TEST(title_pages, the_first_page_names_the_world_of_the_display) {
  for (int is_ega : {1, 0}) {
    SCOPED_TRACE(is_ega);
    page_rig r(is_ega);
    const screen s = r.page(1);
    EXPECT_EQ(s.lines(), 25);
    EXPECT_EQ(row_text(s, 1),
              std::string("ZOLT simulates the growth of a colony of animalcules in a \"80 by ") +
                  (is_ega ? "43" : "25") + " World\".");
    EXPECT_EQ(row_text(s, 2), "");
    EXPECT_EQ(row_text(s, 3),
              "Whether a cell is born, lives or dies depends on the number of living");
    EXPECT_EQ(row_text(s, 7), "or suffocates from overcrowding.");
    EXPECT_EQ(row_text(s, 8), "");
    EXPECT_EQ(row_text(s, 22), "(* any key continues *)");
    EXPECT_EQ(s.cursor_row(), 22);
    EXPECT_EQ(s.cursor_col(), 24);
  }
}

TEST(title_pages, the_examples_and_the_mouse_pages) {
  page_rig two;
  const screen s2 = two.page(2);
  EXPECT_EQ(row_text(s2, 1), "Here are some examples");
  EXPECT_EQ(row_text(s2, 3), std::string(44, ' ') + "*");
  EXPECT_EQ(row_text(s2, 4),
            std::string(23, ' ') + "***   becomes        *         the next generation");
  EXPECT_EQ(row_text(s2, 6), "");
  EXPECT_EQ(row_text(s2, 10),
            std::string(23, ' ') + "***   becomes      *   *      the next generation");
  EXPECT_EQ(row_text(s2, 13), "");
  EXPECT_EQ(row_text(s2, 15),
            std::string(23, ' ') + "**    becomes                 the next generation");
  EXPECT_EQ(row_text(s2, 22), "(* any key continues *)");

  page_rig three;
  const screen s3 = three.page(3);
  EXPECT_EQ(row_text(s3, 1), std::string(17, ' ') + "Entering cells into the pattern");
  EXPECT_EQ(row_text(s3, 3),
            "The Microsoft mouse is used to locate the desired cell. Pressing and");
  EXPECT_EQ(row_text(s3, 6), "press and release the right button to start the program.");
  EXPECT_EQ(row_text(s3, 22), "(* any key continues *)");
}

TEST(title_pages, a_key_typed_ahead_is_dropped_and_the_page_key_echoed) {
  page_rig r;
  // Two keys before the first prompt: the first is dropped, the second turns the page. A
  // key without a character turns the second; its scan code (0x3B, ";") is the keystroke
  // the third page drops, echoed like any other, and "z" turns the third.
  r.dev.keys("qw").after(seconds(1)).special_key(0x3B).after(seconds(1)).key('z');
  show_instructions(r.con);
  EXPECT_TRUE(r.dev.script_done());
  EXPECT_EQ(row_text(r.con.view(), 1), std::string(17, ' ') + "Entering cells into the pattern");
  EXPECT_EQ(row_text(r.con.view(), 22), "(* any key continues *) ;z");
}

}  // namespace
}  // namespace zolt
