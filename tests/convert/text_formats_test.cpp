// The readers and writers of RLE, plaintext and Life 1.06: what each reads from the forms
// the formats allow, and what the writers make. Faults in the input are in command_test.cpp,
// with the messages the command shows for them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "convert/life_pattern.h"

namespace zolt::convert {
namespace {

// Every row goes through one reader and then write_cells, so a wrong result can come from either
// side. In the blank-after-count row, "3 o2\n$o!" loses its 3 to the blank and gives one cell; the
// 2 survives the line end and joins the $, so the next cell lands two rows down: "O\n.\nO\n".
TEST(text_formats, read_the_forms_each_format_allows) {
  struct row {
    const char* name;
    // A plain function pointer, so the three readers must keep this same signature to share the
    // table.
    life_pattern (*read)(std::string_view);
    // Owned text rather than a literal, because one row builds lines of 1,500,000 dead cells at
    // run time.
    std::string text;
    std::string as_cells;  // the pattern read, written as plaintext: name, box and cells
  };
  // The expected box fits the live cells, not the header or the origin. The second row declares 5
  // by 4 and starts with a blank row, yet comes out 4 wide and 3 high. In the first Life 1.05 row
  // the blocks begin at row -1, then at row 1 below it, then at row 0, column 0, which makes three
  // rows of five columns.
  const row rows[] = {
      {"rle: comments, name, header without a rule", read_rle,
       "#C a glider\n#N Glider\n#O someone\n#N second name\nx = 3, y = 3\nbob$2bo$3o!\n",
       "!Name: Glider\n.O.\n..O\nOOO\n"},
      {"rle: runs over lines, blank rows, blanks, a box larger than the cells, CR LF", read_rle,
       "x=5 ,y= 4, rule = B3/S23\r\n$2o\r\nb o 2$\r\n\r\n 3o!", "OO.O\n....\nOOO.\n"},
      {"rle: the lower-case and the old notation of the rule, text after the end", read_rle,
       "x = 2, y = 1, rule = b3/s23\n2o! trailing words\n$$ oo", "OO\n"},
      {"rle: the rule as survival/birth", read_rle, "x = 1, y = 1, rule = 23/3\no!", "O\n"},
      {"rle: an empty pattern", read_rle, "x = 0, y = 0\n!\n", ""},
      {"rle: CR line ends", read_rle, "#N Glider\rx = 3, y = 3, rule = B3/S23\rbo$2bo$\r3o!\r",
       "!Name: Glider\n.O.\n..O\nOOO\n"},
      {"rle: a blank after a run count cancels it, a line end does not", read_rle,
       "x = 3, y = 3\n3 o2\n$o!", "O\n.\nO\n"},
      {"rle: cells two million rows down keep their places", read_rle,
       "x = 1, y = 2\n999999$999999$o$o!", "O\nO\n"},
      {"rle: dead cells past a million columns, a header past a million", read_rle,
       "x = 1214233, y = 2\n2000000bo$1999999b2o!", ".O\nOO\n"},
      {"cells: name with its blanks after, comments, '*', rows of unequal length, empty rows kept "
       "inside",
       read_cells, "!Name: Beacon-ish \r\n!comment\n\nOO\n*\n\n..OO\n! late comment\n..O.\n\n\n",
       "!Name: Beacon-ish \nOO..\nO...\n....\n..OO\n..O.\n"},
      {"cells: dead cells around the live ones do not count", read_cells, "....\n.O\n....\n",
       "O\n"},
      {"life 1.06: negative coordinates, blanks, a repeated cell, comments", read_life,
       "#Life 1.06\r\n#D glider\n0 -1\n1  0 \n-1 1\n0 1\n1 1\n1\t0\n\n", ".O.\n..O\nOOO\n"},
      {"life 1.06: a line that begins with a blank or '+' is skipped, as Golly skips it", read_life,
       "#Life 1.06\n0 0\n 3 0\n+3 0\n\t-2 0\n 1 x\n1 1\n", "O.\n.O\n"},
      {"life 1.05: a bare #P goes on below the block before it, at its left", read_life,
       "#Life 1.05\n#P 2 -1\n**\n*.\n#P\n***\n#P 0 0\n*\n", "..OO.\nO.O..\n..OOO\n"},
      {"life 1.05: blank lines inside and between blocks are not rows", read_life,
       "#Life 1.05\n\n#P 0 0\n**\n\n \t\n*.*\n\n#P 0 3\n.*\n\n", "OO.\nO.O\n...\n.O.\n"},
      {"life 1.06: no cells", read_life, "#Life 1.06\n", ""},
      {"life 1.06: CR line ends, coordinates past a million", read_life,
       "#Life 1.06\r2000000 -3000000\r2000001 -2999999\r", "O.\n.O\n"},
      {"cells: CR line ends, and CR CR LF as two", read_cells, "!Name: Glider\r.O.\r\r\n..O\rOOO\r",
       "!Name: Glider\n.O.\n...\n..O\nOOO\n"},
      {"cells: a live cell past a million columns", read_cells,
       std::string(1'500'000, '.') + "O\n" + std::string(1'500'000, '.') + "O", "O\nO\n"},
      {"life 1.05: CR line ends, a block past a million", read_life,
       "#Life 1.05\r#D Blinker\r#P 2000000 -3000000\r***\r", "!Name: Blinker\nOOO\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Comparing the written text checks name, box and cells at once, but only relative places: a
    // shift of the whole pattern does not show here.
    EXPECT_EQ(write_cells(r.read(r.text)), r.as_cells);
  }
}

TEST(text_formats, the_writers_give_the_formats_exactly) {
  // Rows 0 and 3 of a box 80 wide, a long run, gaps of blank rows; the name's line end and
  // tab become blanks.
  life_pattern p;
  // Row 4 holds no cells, so the y = 5 expected below can only come from this field.
  p.rows = 5;
  p.columns = 80;
  // A line end left in the name would end the #N line early and leave "lines" to be read as
  // something else.
  p.name = "Two\nlines\t";
  // Cells are added by row, then by column; the round trips below compare them in order, so this
  // order matters.
  for (int c = 0; c < 80; c += 2)
    p.cells.push_back({0, c});
  for (int c = 10; c < 30; ++c)
    p.cells.push_back({3, c});
  // Row 0 has 40 live cells: 35 "ob" pairs fill the first line's 70 characters and five cells go
  // on the next. The dead column 79 is not written, and "3$" steps from row 0 to row 3.
  EXPECT_EQ(write_rle(p),
            "#N Two lines \n"
            "x = 80, y = 5, rule = B3/S23\n"
            "obobobobobobobobobobobobobobobobobobobobobobobobobobobobobobobobobobob\n"
            "obobobobo3$10b20o!\n");
  life_pattern glider;
  glider.rows = glider.columns = 3;
  glider.cells = {{0, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};
  EXPECT_EQ(write_rle(glider), "x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n");
  // Life 1.06 puts the column first, so the cell at row 0, column 1 becomes "1 0".
  EXPECT_EQ(write_life106(glider), "#Life 1.06\n1 0\n2 1\n0 2\n1 2\n2 2\n");
  // A pattern without cells still gets its header and the closing "!".
  EXPECT_EQ(write_rle(life_pattern{}), "x = 0, y = 0, rule = B3/S23\n!\n");

  // Each reader takes back what its writer made.
  p.name = "Two lines";
  // Both patterns have live cells in row 0 and in column 0, so a reader that counts places from
  // the cells' own corner still returns the same numbers.
  for (const life_pattern& q : {p, glider}) {
    const life_pattern rle = read_rle(write_rle(q));
    EXPECT_EQ(rle.cells, q.cells);
    // The glider has no name and its RLE no #N line, so this also checks that a missing line reads
    // back as an empty name.
    EXPECT_EQ(rle.name, q.name);
    EXPECT_EQ(read_cells(write_cells(q)).cells, q.cells);
    EXPECT_EQ(read_life(write_life106(q)).cells, q.cells);
  }
  // The size a plaintext file is checked against is the size written, its name line too.
  for (const life_pattern& q : {p, glider, life_pattern{}})
    EXPECT_EQ(cells_size(q), write_cells(q).size());
}

// The comment must match as a whole: other line counts or trailing words give no place. Negative
// rows and columns are kept, since a pattern's corner may lie off the screen.
TEST(text_formats, an_rle_records_the_screen_a_place_is_on_and_takes_only_the_two_screens) {
  const std::string glider = "x = 3, y = 3\nbo$2bo$3o!\n";
  struct row {
    const char* comment;
    std::optional<screen_place> place;
  } rows[] = {
      {"#C ZOLT: 25-line screen, top-left cell at row 3, column 7",
       screen_place{pc::SHORT_SCREEN, 3, 7}},
      {"#C ZOLT: 43-line screen, top-left cell at row -2, column -1",
       screen_place{pc::TALL_SCREEN, -2, -1}},
      {"#C ZOLT: 30-line screen, top-left cell at row 3, column 7", std::nullopt},
      {"#C ZOLT: 26-line screen, top-left cell at row 3, column 7", std::nullopt},
      {"#C ZOLT: 25-line screen, top-left cell at row 3, column 7 or so", std::nullopt},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.comment);
    const life_pattern read = read_rle(std::string(r.comment) + "\n" + glider);
    // A comment that gives no place must not stop the read either; the pattern after it is still
    // taken.
    EXPECT_EQ(read.place, r.place);
    // What write_rle records, read_rle takes back.
    if (r.place) {
      EXPECT_EQ(read_rle(write_rle(read)).place, r.place);
    }
  }
}

}  // namespace
}  // namespace zolt::convert
