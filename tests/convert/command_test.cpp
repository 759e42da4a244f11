// zolt-convert run whole in memory: the ZOLT files it makes from each input format, byte for
// byte; round trips through RLE; and its refusals, with their messages and exit statuses.
#include "convert/command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "convert/zol_bridge.h"
#include "tests/doubles/memory_file_system.h"

namespace zolt::convert {
namespace {

// A pattern file: header, title right-justified in 40, then the records, written here with
// blanks between them for legibility.
std::string zol(char header, const std::string& title, std::string spaced_records) {
  std::erase(spaced_records, ' ');
  return header + std::string(40 - title.size(), ' ') + title + spaced_records;
}

std::string two(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

struct command_fixture : ::testing::Test {
  memory_file_system fs;
  std::istringstream in;
  std::ostringstream out, err;

  int run(const std::vector<std::string>& args, const std::string& standard_input = "") {
    in.str(standard_input);
    in.clear();
    out.str("");
    err.str("");
    command_io io{in, out, err, fs,
                  [this](const std::string& name) { return fs.files.contains(name); }};
    return run_command(args, io);
  }
  // Converts one file held in memory; the output's contents, or "" on failure.
  std::string convert(const std::string& input_name, const std::string& input,
                      std::vector<std::string> args, const std::string& output = "OUT.ZOL") {
    fs.files = {{input_name, input}};
    args.push_back(input_name);
    args.push_back(output);
    const int status = run(args);
    EXPECT_EQ(status, STATUS_OK) << err.str();
    EXPECT_EQ(err.str(), "");
    return fs.files[output];
  }
};

const std::string GLIDER_RLE = "#N Glider\nx = 3, y = 3, rule = B3/S23\nbob$2bo$3o!\n";
const std::string GLIDER_CENTRED = "2039 2140 2238 2239 2240";
// GLIDER_RLE compressed by gzip -9n.
const std::string GLIDER_GZ(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x53\xf6\x53\x70\xcf\xc9\x4c\x49\x2d\xe2\xaa\x50"
    "\xb0\x55\x30\xd6\x51\xa8\x84\x50\x45\xa5\x39\xa9\x40\x96\x93\xb1\x7e\xb0\x91\x31\x57\x52"
    "\x7e\x92\x8a\x51\x52\xbe\x8a\x71\xbe\x22\x17\x00\x5f\x35\xe3\x74\x32\x00\x00\x00",
    64);

TEST_F(command_fixture, makes_pattern_files_as_the_program_saves_them) {
  std::string wide_row, tall_column;
  for (int c = 0; c < 80; ++c)
    wide_row += "21" + two(c);
  for (int r = 1; r <= 42; ++r)
    tall_column += two(r) + "39";
  const std::string long_name = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHI";

  struct row {
    const char* name;
    std::string file, contents;
    std::vector<std::string> args;
    std::string bytes;
  };
  const row rows[] = {
      {"rle, centred on 43 lines", "g.rle", GLIDER_RLE, {}, zol('E', "Glider", GLIDER_CENTRED)},
      {"plaintext, centred on 25 lines",
       "g.cells",
       "!Name: Glider\n.O.\n..O\nOOO\n",
       {"--lines", "25"},
       zol('C', "Glider", "1139 1240 1338 1339 1340")},
      {"life 1.06 at negative coordinates, no name",
       "g.lif",
       "#Life 1.06\n0 -1\n1 0\n-1 1\n0 1\n1 1\n",
       {},
       zol('E', "g", GLIDER_CENTRED)},
      {"life 1.05, named by its first description, padded and in two blocks",
       "g.lif",
       "#Life 1.05\n#D Glider\n#D second line\n#N\n#P -1 -1\n.*.\n..*\n#P -1 1\n***.\n....\n",
       {},
       zol('E', "Glider", GLIDER_CENTRED)},
      {"an ending in capitals",
       "BLINKER.RLE",
       "x = 3, y = 1\n3o!",
       {},
       zol('E', "BLINKER", "2138 2139 2140")},
      {"the live cells are centred, not the header's box or dead cells",
       "dir.d/g.rle",
       "x = 50, y = 30\n5$5bo$6bo$4b3o3b$8$!",
       {},
       zol('E', "g", GLIDER_CENTRED)},
      {"plaintext padded with dead cells",
       "g.cells",
       "!Name: Glider\n.....\n..O..\n...O.\n.OOO.\n.....\n",
       {},
       zol('E', "Glider", GLIDER_CENTRED)},
      {"rle without its final '!'",
       "g.rle",
       "#N Glider\nx = 3, y = 3\nbo$2bo$3o\n",
       {},
       zol('E', "Glider", GLIDER_CENTRED)},
      {"at the top-left corner",
       "g.rle",
       GLIDER_RLE,
       {"--at", "1,0"},
       zol('E', "Glider", "0101 0202 0300 0301 0302")},
      {"in the last place it fits on 43 lines",
       "g.rle",
       GLIDER_RLE,
       {"--at=40,77"},
       zol('E', "Glider", "4078 4179 4277 4278 4279")},
      {"in the last place it fits on 25 lines",
       "g.rle",
       GLIDER_RLE,
       {"--lines=25", "--at", "22,77"},
       zol('C', "Glider", "2278 2379 2477 2478 2479")},
      {"the whole width", "w.rle", "x = 80, y = 1\n80o!", {}, zol('E', "w", wide_row)},
      {"every row of the height",
       "t.cells",
       [] {
         std::string s;
         for (int r = 0; r < 42; ++r)
           s += "O\n";
         return s;
       }(),
       {},
       zol('E', "t", tall_column)},
      {"--title over the name",
       "g.rle",
       GLIDER_RLE,
       {"--title", "My glider"},
       zol('E', "My glider", GLIDER_CENTRED)},
      {"a long name cut to 39",
       "g.cells",
       "!Name: " + long_name + "\n.O.\n..O\nOOO\n",
       {},
       zol('E', long_name.substr(0, 39), GLIDER_CENTRED)},
      {"a pattern file moved to 25 lines",
       "G.ZOL",
       zol('E', "Glider", GLIDER_CENTRED),
       {"--lines", "25"},
       zol('C', "Glider", "1139 1240 1338 1339 1340")},
      {"a title of printable characters only",
       "g.rle",
       "#N Conway\xe2\x80\x99s\tglider\nx = 3, y = 3\nbo$2bo$3o!",
       {},
       zol('E', "Conway?s glider", GLIDER_CENTRED)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(convert(r.file, r.contents, r.args), r.bytes);
  }
}

TEST_F(command_fixture, says_so_when_the_pattern_is_empty) {
  struct row {
    std::string file, contents, bytes, warning;
  };
  const row rows[] = {
      {"e.cells", "", zol('E', "e", ""), "the file is empty: no live cells"},
      {"e.rle", "#N Nothing\nx = 0, y = 0\n!", zol('E', "Nothing", ""),
       "the pattern has no live cells"},
      {"e.cells", "!Name: Dead\n...\n. .\n", zol('E', "Dead", ""), "the pattern has no live cells"},
      {"e.lif", "#Life 1.06\n", zol('E', "e", ""), "the pattern has no live cells"},
      // Records on the dead border, which the program's load leaves dead.
      {"E.ZOL", zol('C', "Border", "2500 0180"), zol('E', "Border", ""),
       "the pattern has no live cells"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file + ": " + r.contents);
    fs.files = {{r.file, r.contents}};
    EXPECT_EQ(run({r.file, "OUT.ZOL"}), STATUS_OK);
    EXPECT_EQ(fs.files["OUT.ZOL"], r.bytes);
    EXPECT_EQ(err.str(), "zolt-convert: " + r.file + ": warning: " + r.warning + "\n");
  }
}

TEST_F(command_fixture, pattern_files_come_back_the_same_through_rle_and_plaintext) {
  // Off-centre, one on each screen: the RLE says where each lay, plaintext does not.
  const std::string files[] = {
      zol('E', "R-pentomino", "0501 0502 0600 0601 0701"),
      zol('C', "  Spaced out  ", "0100 0179 2400 2479"),
      zol('E', "abcdefghijklmnopqrstuvwxyz0123456789ABC", "4270 4271 4272"),
  };
  for (const std::string& original : files) {
    const zol_pattern where = read_zol(original);
    SCOPED_TRACE(original);
    const std::string rle = convert("IN.ZOL", original, {}, "P.rle");
    EXPECT_EQ(convert("P.rle", rle, {}), original) << rle;
    const std::string text = convert("IN.ZOL", original, {}, "P.cells");
    const std::string back =
        convert("P.cells", text,
                {"--lines", std::to_string(where.screen.lines), "--at",
                 std::to_string(where.top_left.row) + "," + std::to_string(where.top_left.column)});
    EXPECT_EQ(back, original) << text;
  }
}

TEST_F(command_fixture, rle_keeps_a_place_in_the_hidden_margins) {
  // The rows above the screen and the column left of it, and the row under the status line:
  // where a pattern file holds cells that --at cannot name.
  const std::pair<std::string, std::string> files[] = {
      {zol('E', "Corner", "-2-1 -200 -1-1"), "row -2, column -1"},
      {zol('C', "Status line", "0010 0011 0012"), "row 0, column 10"},
      {zol('E', "Left", "05-1 06-1 07-1 4279"), "row 5, column -1"},
      {zol('C', "Whole world", "-2-1 2479"), "row -2, column -1"},
  };
  for (const auto& [original, place] : files) {
    SCOPED_TRACE(original);
    const std::string rle = convert("IN.ZOL", original, {}, "P.rle");
    EXPECT_NE(rle.find("top-left cell at " + place + "\n"), std::string::npos) << rle;
    EXPECT_EQ(convert("P.rle", rle, {}), original) << rle;
  }

  // A place outside the world, or one the pattern does not fit from, is not used.
  struct row {
    std::string place, warning;
  };
  const row rows[] = {
      {"row -3, column 10", "the place it records is off the screen; centred"},
      {"row 5, column -2", "the place it records is off the screen; centred"},
      {"row 43, column 0", "the place it records is off the screen; centred"},
      {"row 41, column 10", "it does not fit where it records; centred"},
      {"row 5, column 78", "it does not fit where it records; centred"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.place);
    fs.files = {{"g.rle", "#N Glider\n#C ZOLT: 43-line screen, top-left cell at " + r.place +
                              "\nx = 3, y = 3\nbo$2bo$3o!\n"}};
    EXPECT_EQ(run({"g.rle", "OUT.ZOL"}), STATUS_OK);
    EXPECT_EQ(fs.files["OUT.ZOL"], zol('E', "Glider", GLIDER_CENTRED));
    EXPECT_EQ(err.str(), "zolt-convert: g.rle: warning: " + r.warning + "\n");
  }
}

TEST_F(command_fixture, refuses_inputs_it_cannot_convert_and_says_where) {
  struct row {
    const char* name;
    std::string file, contents;
    std::vector<std::string> args;
    std::string message;  // after "zolt-convert: "
  };
  const row rows[] = {
      {"rle without a header",
       "p.rle",
       "#N x\n\n",
       {},
       "p.rle: no header line 'x = WIDTH, y = HEIGHT': not an RLE file"},
      {"rle with a garbled header",
       "p.rle",
       "#C\nx = 3 y = 3\n3o!",
       {},
       "p.rle:2: expected the header line 'x = WIDTH, y = HEIGHT', found 'x = 3 y = 3'"},
      {"rle of another rule",
       "p.rle",
       "x = 3, y = 1, rule = B36/S23\n3o!",
       {},
       "p.rle:1: rule 'B36/S23' is not Conway's Life (B3/S23), the only rule ZOLT plays"},
      {"another rule on a #r line",
       "p.rle",
       "#N glider\n#r 34/34\nx = 3, y = 3\nbo$2bo$3o!",
       {},
       "p.rle:2: rule '34/34' is not Conway's Life (B3/S23), the only rule ZOLT plays"},
      {"life 1.05 of another rule",
       "p.lif",
       "#Life 1.05\n#R 23/36\n#P\n**\n",
       {},
       "p.lif:2: rule '23/36' is not Conway's Life (B3/S23), the only rule ZOLT plays"},
      {"life 1.06 of another rule",
       "p.lif",
       "#Life 1.06\n#D HighLife\n#R 23/36\n0 0\n",
       {},
       "p.lif:3: rule '23/36' is not Conway's Life (B3/S23), the only rule ZOLT plays"},
      {"a torus",
       "p.rle",
       "x = 3, y = 1, rule = B3/S23:T30,20\n3o!",
       {},
       "p.rle:1: ZOLT's world is 81 x 45 (43 lines) or 81 x 27 (25 lines), bounded; this pattern "
       "is for a torus of 30 x 20 (T30,20)"},
      {"a Klein bottle unbounded across, on a #r line",
       "p.rle",
       "#r b3s23:k0*,20\nx = 3, y = 1\n3o!",
       {},
       "p.rle:1: ZOLT's world is 81 x 45 (43 lines) or 81 x 27 (25 lines), bounded; this pattern "
       "is for a Klein bottle of unbounded x 20 (k0*,20)"},
      {"a bounded plane larger than the 25-line world",
       "p.rle",
       "x = 3, y = 1, rule = B3/S23:P81,45\n3o!",
       {"--lines", "25"},
       "p.rle:1: ZOLT's world is 81 x 45 (43 lines) or 81 x 27 (25 lines), bounded; this pattern "
       "is for a bounded plane of 81 x 45 (P81,45)"},
      {"a topology that is none",
       "p.rle",
       "x = 3, y = 1, rule = B3/S23:Q5\n3o!",
       {},
       "p.rle:1: unknown topology 'Q5' after the rule"},
      {"an rle that ends inside a run count",
       "p.rle",
       "x = 3, y = 1\n3o$12",
       {},
       "p.rle:2: the file ends inside a run count"},
      {"gzip cut short",
       "p.rle.gz",
       std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xab", 11),
       {},
       "p.rle.gz: the gzip stream is cut short"},
      {"gzip damaged",
       "p.rle",
       std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xff\xff\xff\xff", 14),
       {},
       "p.rle: the gzip stream is damaged"},
      {"gzip followed by bytes other than zeros",
       "p.rle.gz",
       GLIDER_GZ + "xyz",
       {},
       "p.rle.gz: the gzip stream is followed by bytes that are not gzip"},
      {"gzip padded with zeros, then more",
       "p.rle.gz",
       GLIDER_GZ + std::string(4, '\0') + "x",
       {},
       "p.rle.gz: the gzip stream is followed by bytes that are not gzip"},
      {"gzip padded with zeros, then another member",
       "p.rle.gz",
       GLIDER_GZ + std::string(4, '\0') + GLIDER_GZ,
       {},
       "p.rle.gz: the gzip stream is followed by bytes that are not gzip"},
      {"gzip, a member cut short after a whole one",
       "p.rle.gz",
       GLIDER_GZ + GLIDER_GZ.substr(0, 20),
       {},
       "p.rle.gz: the gzip stream is cut short"},
      {"gzip, one byte of a member after a whole one",
       "p.rle.gz",
       GLIDER_GZ + "\x1f",
       {},
       "p.rle.gz: the gzip stream is cut short"},
      {"rle with a stray character",
       "p.rle",
       "x = 3, y = 2\n3o$\n2x!",
       {},
       "p.rle:3: unexpected 'x' in the pattern (RLE holds run counts, b, o, $ and !)"},
      {"rle with a run of 0",
       "p.rle",
       "x = 3, y = 1\n0o3o!",
       {},
       "p.rle:2: run count 0 before 'o'"},
      {"plaintext with a stray character",
       "p.cells",
       "!Name: n\n.O.\n.0.\n",
       {},
       "p.cells:3: unexpected '0' in a row (rows hold '.' for a dead cell, 'O' or '*' for a live "
       "one)"},
      {"life 1.06 without its first line",
       "p.lif",
       "0 0\n1 1\n",
       {},
       "p.lif:1: not a Life file: it must begin with the line '#Life 1.05' or '#Life 1.06'"},
      {"life 2.0",
       "p.life",
       "#Life 2.0\n0 0\n",
       {},
       "p.life:1: '#Life 2.0' is neither Life 1.05 nor Life 1.06, the Life formats read"},
      {"life 1.05 with a stray character",
       "p.life",
       "#Life 1.05\n#P 0 0\n**\n*O\n",
       {},
       "p.life:4: unexpected 'O' in a row (rows hold '.' for a dead cell, '*' for a live one)"},
      {"life 1.06 with a broken cell",
       "p.lif",
       "#Life 1.06\n0 0\n1,1\n",
       {},
       "p.lif:3: expected a cell as 'X Y' (two whole numbers), found '1,1'"},
      {"an empty pattern file", "p.zol", "", {}, "p.zol: empty file: not a ZOLT pattern file"},
      {"a pattern file of another header",
       "p.zol",
       "\x1b[2J",
       {},
       "p.zol:1: not a ZOLT pattern file: it begins with '\\x1B', not with 'E' or 'C'"},
      {"a pattern file cut inside its title",
       "p.zol",
       "E   short\n",
       {},
       "p.zol:2: the file ends inside the title, after 9 of its 40 characters"},
      {"a pattern file with text after its records",
       "p.zol",
       zol('E', "T", "0101\n0202 xy0303"),
       {},
       "p.zol:2: unreadable cell record at 'xy0303' (a record is two numbers of two characters); "
       "ZOLT stops reading the file there"},
      {"a sign without a digit",
       "p.zol",
       zol('E', "T", "0101") + "- 1",
       {},
       "p.zol:1: unreadable cell record at '- 1' (a record is two numbers of two characters); "
       "ZOLT stops reading the file there"},
      {"too tall for 25 lines",
       "p.rle",
       "x = 3, y = 25\n3o24$3o!",
       {"--lines", "25"},
       "p.rle: the pattern is 25 rows by 3 columns; the 25-line screen has room for 24 rows by 80 "
       "columns"},
      {"too wide",
       "p.rle",
       "x = 81, y = 1\n81o!",
       {},
       "p.rle: the pattern is 1 row by 81 columns; the 43-line screen has room for 42 rows by 80 "
       "columns"},
      {"rows that carry the cells past the screen",
       "p.rle",
       "x = 1, y = 2\no999999$999999$o!",
       {},
       "p.rle: the pattern is 1999999 rows by 1 column; the 43-line screen has room for 42 rows "
       "by 80 columns"},
      {"rows that carry the cells past what any output takes",
       "p.rle",
       "x = 1, y = 2\no999999$999999$o!",
       {"--to", "cells"},
       "p.rle: the pattern is 1999999 rows by 1 column; zolt-convert takes at most 1000000 rows "
       "by 1000000 columns"},
      {"a plaintext output of far more dead cells than a file should hold",
       "p.rle",
       "x = 2, y = 2\no9999$9999bo!",
       {"--to", "cells"},
       "p.rle: the pattern is 10000 rows by 10000 columns: too large for a plaintext file (at "
       "most 64 MiB); RLE or Life 1.06 holds it"},
      {"a plaintext output that its name line takes past 64 MiB",
       "p.rle",
       "x = 8192, y = 8191\no8190$8191bo!",
       {"--to", "cells", "--title", "Name"},
       "p.rle: the pattern is 8191 rows by 8192 columns and its name 4 bytes long: too large for "
       "a plaintext file (at most 64 MiB); a shorter --title, RLE or Life 1.06 holds it"},
      {"a header and cells wider than the screen",
       "p.rle",
       "x = 1214233, y = 2, rule = B3/S23\n1214200bo$o!",
       {"--lines", "25"},
       "p.rle: the pattern is 2 rows by 1214201 columns; the 25-line screen has room for 24 rows "
       "by 80 columns"},
      {"a wide header of another rule",
       "p.rle",
       "x = 1214233, y = 66, rule = Banks-IV\n1214201.3C!",
       {},
       "p.rle:1: rule 'Banks-IV' is not Conway's Life (B3/S23), the only rule ZOLT plays"},
      {"life 1.06 a million cells either side of 0",
       "p.lif",
       "#Life 1.06\n-1000000 0\n1000000 0\n",
       {},
       "p.lif: the pattern is 1 row by 2000001 columns; the 43-line screen has room for 42 rows by "
       "80 columns"},
      {"a coordinate beyond Golly's",
       "p.lif",
       "#Life 1.06\n0 0\n2147483648 0\n",
       {},
       "p.lif:3: number too large (the limit is 2147483647)"},
      {"a run count beyond Golly's",
       "p.rle",
       "x = 1, y = 1\n2147483648o!",
       {},
       "p.rle:2: run count too large (the limit is 2147483647)"},
      {"an input whose ending names no format",
       "p.txt",
       GLIDER_RLE,
       {},
       "p.txt: cannot tell its format from its ending; zolt-convert reads RLE (.rle), plaintext "
       "(.cells), Life 1.05 and 1.06 (.lif, .life) and ZOLT pattern files (.zol), gzip-compressed "
       "or not; --from names the format of a file with another ending"},
      {"Golly's macrocell format",
       "p.mc.gz",
       "[M2] (golly 3.3)\n#R B3/S23\n$$$$$$$*$\n4 0 1 0 0\n",
       {},
       "p.mc.gz: Golly's macrocell format (.mc) is not read; zolt-convert reads RLE (.rle), "
       "plaintext (.cells), Life 1.05 and 1.06 (.lif, .life) and ZOLT pattern files (.zol), "
       "gzip-compressed or not; --from names the format of a file with another ending"},
      {"MCell's format",
       "p.MCL",
       "#MCell 4.20\n#GAME Life\n#L 3A\n",
       {},
       "p.MCL: MCell's format (.mcl) is not read; zolt-convert reads RLE (.rle), plaintext "
       "(.cells), Life 1.05 and 1.06 (.lif, .life) and ZOLT pattern files (.zol), gzip-compressed "
       "or not; --from names the format of a file with another ending"},
      {"no room left at --at",
       "p.rle",
       GLIDER_RLE,
       {"--at", "41,10"},
       "p.rle: the pattern is 3 rows by 3 columns; from row 41, column 10 the 43-line screen has "
       "room "
       "for 2 rows by 70 columns"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fs.files = {{r.file, r.contents}};
    std::vector<std::string> args = r.args;
    args.push_back(r.file);
    args.push_back("OUT.ZOL");
    EXPECT_EQ(run(args), STATUS_BAD_INPUT);
    EXPECT_EQ(err.str(), "zolt-convert: " + r.message + "\n");
    EXPECT_FALSE(fs.files.contains("OUT.ZOL"));
    EXPECT_EQ(fs.files.size(), 1u) << "a temporary was left";
  }
}

TEST_F(command_fixture, refuses_a_wrong_command_line_with_status_2) {
  struct row {
    std::vector<std::string> args;
    std::string message;
  };
  const row rows[] = {
      {{}, "missing INPUT and OUTPUT"},
      {{"g.rle"}, "missing OUTPUT"},
      {{"g.rle", "a.zol", "b.zol"}, "one INPUT and one OUTPUT, not 3 files"},
      {{"--frobnicate", "g.rle", "a.zol"}, "unknown option '--frobnicate'"},
      {{"g.rle", "a.zol", "--lines"}, "option '--lines' needs a value"},
      {{"--force=yes", "g.rle", "a.zol"}, "option '--force' takes no value"},
      {{"--lines", "24", "g.rle", "a.zol"}, "--lines takes 25 or 43, not '24'"},
      {{"--at", "3;4", "g.rle", "a.zol"}, "--at takes ROW,COL, two whole numbers, not '3;4'"},
      {{"--at", "0,0", "g.rle", "a.zol"},
       "--at 0,0 is off the 43-line screen: rows 1 to 42, columns 0 to 79"},
      {{"--lines", "25", "--at", "25,0", "g.rle", "a.zol"},
       "--at 25,0 is off the 25-line screen: rows 1 to 24, columns 0 to 79"},
      {{"--at", "1,80", "g.rle", "a.zol"},
       "--at 1,80 is off the 43-line screen: rows 1 to 42, columns 0 to 79"},
      {{"--from", "mcell", "g.rle", "a.zol"}, "--from takes rle, cells, life or zol, not 'mcell'"},
      {{"-", "a.zol"}, "standard input needs --from FORMAT"},
      {{"g.rle", "dir.zol/a"},
       "cannot tell the format of OUTPUT 'dir.zol/a' from its ending: .rle, .cells, .lif, .life or "
       ".zol, or name it with --to"},
      {{"g.rle", "-"}, "standard output needs --to FORMAT"},
      {{"--to", "mcell", "g.rle", "-"}, "--to takes rle, cells, life or zol, not 'mcell'"},
      {{"--lines", "25", "g.rle", "a.cells"}, "--lines applies to a .zol OUTPUT only"},
      {{"--at", "1,1", "g.rle", "a.rle"}, "--at applies to a .zol OUTPUT only"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.message);
    fs.files = {{"g.rle", GLIDER_RLE}};
    EXPECT_EQ(run(r.args), STATUS_USAGE);
    EXPECT_EQ(err.str(),
              "zolt-convert: " + r.message + "\nTry 'zolt-convert --help' for more information.\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(fs.files.size(), 1u);
  }
  // The format of an INPUT comes from the file, so an ending that names none is the
  // file's fault (see refuses_inputs_it_cannot_convert_and_says_where); one that is not there
  // is missing first.
  EXPECT_EQ(run({"g.txt", "a.zol"}), STATUS_BAD_INPUT);
  EXPECT_EQ(err.str(), "zolt-convert: g.txt: no such file\n");
}

TEST_F(command_fixture, replaces_a_file_only_with_force_and_reports_a_failed_save) {
  fs.files = {{"g.rle", GLIDER_RLE}, {"OLD.ZOL", "old"}};
  EXPECT_EQ(run({"g.rle", "OLD.ZOL"}), STATUS_BAD_INPUT);
  EXPECT_EQ(err.str(), "zolt-convert: OLD.ZOL: already exists; --force replaces it\n");
  EXPECT_EQ(fs.files["OLD.ZOL"], "old");

  EXPECT_EQ(run({"g.rle", "--force", "OLD.ZOL"}), STATUS_OK);
  EXPECT_EQ(fs.files["OLD.ZOL"], zol('E', "Glider", GLIDER_CENTRED));
  EXPECT_EQ(out.str() + err.str(), "");

  // A file converted into itself is read whole before it is replaced.
  EXPECT_EQ(run({"--force", "--lines", "25", "OLD.ZOL", "OLD.ZOL"}), STATUS_OK);
  EXPECT_EQ(fs.files["OLD.ZOL"], zol('C', "Glider", "1139 1240 1338 1339 1340"));

  for (const memory_file_system::faults& fail :
       {memory_file_system::faults{.cannot_create = true},
        memory_file_system::faults{.disk_space = 10},
        memory_file_system::faults{.commit_fails = true}}) {
    fs.fail = fail;
    for (const char* output : {"NEW.ZOL", "new.rle"}) {
      SCOPED_TRACE(output);
      EXPECT_EQ(run({"g.rle", output}), STATUS_BAD_INPUT);
      EXPECT_EQ(err.str(), std::string("zolt-convert: ") + output + ": cannot be written\n");
      EXPECT_FALSE(fs.files.contains(output));
    }
  }
}

// Standard input that makes a file of its own the first time it is read, as another program
// might while the input is slow.
class input_that_makes_a_file : public std::streambuf {
 public:
  input_that_makes_a_file(memory_file_system& fs, std::string made, std::string text)
      : fs_(fs), made_(std::move(made)), text_(std::move(text)) {}

 protected:
  int_type underflow() override {
    if (read_) return traits_type::eof();
    read_ = true;
    fs_.files[made_] = "theirs";
    setg(text_.data(), text_.data(), text_.data() + text_.size());
    return traits_type::to_int_type(text_[0]);
  }

 private:
  memory_file_system& fs_;
  std::string made_, text_;
  bool read_ = false;
};

TEST_F(command_fixture, a_file_made_while_the_input_is_read_is_replaced_only_with_force) {
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "--force" : "without --force");
    fs.files.clear();
    input_that_makes_a_file made(fs, "OUT.ZOL", GLIDER_RLE);
    std::istream slow(&made);
    err.str("");
    command_io io{slow, out, err, fs,
                  [this](const std::string& name) { return fs.files.contains(name); }};
    std::vector<std::string> args = {"--from", "rle", "-", "OUT.ZOL"};
    if (force) args.push_back("--force");
    if (force) {
      EXPECT_EQ(run_command(args, io), STATUS_OK) << err.str();
      EXPECT_EQ(fs.files["OUT.ZOL"], zol('E', "Glider", GLIDER_CENTRED));
    } else {
      EXPECT_EQ(run_command(args, io), STATUS_BAD_INPUT);
      EXPECT_EQ(err.str(), "zolt-convert: OUT.ZOL: already exists; --force replaces it\n");
      EXPECT_EQ(fs.files["OUT.ZOL"], "theirs");
    }
    EXPECT_EQ(fs.files.size(), 1u) << "a temporary was left";
  }
}

TEST_F(command_fixture, reads_standard_input_and_shows_names_safely) {
  fs.files.clear();
  EXPECT_EQ(run({"--from", "rle", "-", "G.ZOL"}, GLIDER_RLE), STATUS_OK);
  EXPECT_EQ(fs.files["G.ZOL"], zol('E', "Glider", GLIDER_CENTRED));
  // --from names the format of a file too, whatever its ending.
  fs.files["glider.txt"] = "#Life 1.06\n1 0\n2 1\n0 2\n1 2\n2 2\n";
  EXPECT_EQ(run({"--from=life", "--force", "glider.txt", "G.ZOL"}), STATUS_OK);
  EXPECT_EQ(fs.files["G.ZOL"], zol('E', "glider", GLIDER_CENTRED));

  EXPECT_EQ(run({"--from", "cells", "-", "G2.ZOL"}, "!Name: x\nOO\n.x\n"), STATUS_BAD_INPUT);
  EXPECT_EQ(
      err.str(),
      "zolt-convert: <stdin>:3: unexpected 'x' in a row (rows hold '.' for a dead cell, 'O' or "
      "'*' for a live one)\n");
  // A name that would drive the terminal is shown escaped.
  EXPECT_EQ(run({"\x1b]0;evil\a.rle", "G2.ZOL"}), STATUS_BAD_INPUT);
  EXPECT_EQ(err.str(), "zolt-convert: \\x1B]0;evil\\x07.rle: no such file\n");
}

TEST_F(command_fixture, takes_life_in_every_notation_and_says_what_it_took_as_it_was) {
  for (const char* rule :
       {"B3/S23", "S23/B3", "B3S23", "b3/s23", "s23b3", "B3-S23", "s23-b3", "23/3", "Life",
        "conway's life", "B3/S32", "B3/S23:P81,45", "B3/S23:p40,20"}) {
    SCOPED_TRACE(rule);
    fs.files = {{"g.rle", std::string("#N Glider\nx = 3, y = 3, rule = ") + rule + "\nbo$2bo$3o!"}};
    EXPECT_EQ(run({"g.rle", "OUT.ZOL"}), STATUS_OK) << err.str();
    EXPECT_EQ(fs.files["OUT.ZOL"], zol('E', "Glider", GLIDER_CENTRED));
    EXPECT_EQ(err.str(), std::string(rule).ends_with("p40,20")
                             ? "zolt-convert: g.rle:2: warning: the pattern is for a bounded plane "
                               "of 40 x 20; ZOLT's is 81 x 45\n"
                             : "");
  }
  // A header smaller than the cells is taken, with a word on standard error.
  fs.files = {{"g.rle", "#N Glider\nx = 1, y = 1\nbo$2bo$3o!"}};
  EXPECT_EQ(run({"g.rle", "OUT.ZOL"}), STATUS_OK);
  EXPECT_EQ(fs.files["OUT.ZOL"], zol('E', "Glider", GLIDER_CENTRED));
  EXPECT_EQ(err.str(),
            "zolt-convert: g.rle:2: warning: the cells take 3 x 3, more than the header's x = 1, "
            "y = 1\n");
  // A blank after a run count cancels it, as in Golly: "2 o" is one cell. Said once.
  fs.files = {{"b.rle", "x = 3, y = 1\n2 o\n2 bo!"}};
  EXPECT_EQ(run({"b.rle", "OUT.ZOL"}), STATUS_OK);
  EXPECT_EQ(fs.files["OUT.ZOL"], zol('E', "b", "2138 2140"));
  EXPECT_EQ(err.str(),
            "zolt-convert: b.rle:2: warning: a blank after the run count 2 cancels it, "
            "as in Golly\n");
  // So is a Life 1.06 line that begins with a blank or '+': Golly skips it.
  fs.files = {{"i.lif", "#Life 1.06\n2 0\n +1 0\n+1 0\n 0 0\n"}};
  EXPECT_EQ(run({"i.lif", "OUT.ZOL"}), STATUS_OK);
  EXPECT_EQ(fs.files["OUT.ZOL"], zol('E', "i", "2139"));
  EXPECT_EQ(err.str(),
            "zolt-convert: i.lif:3: warning: a line that begins with a blank or '+' is "
            "skipped, as in Golly\n");
}

TEST_F(command_fixture, reads_gzip_and_writes_standard_output) {
  // GLIDER_RLE in two gzip members.
  const std::string& gz = GLIDER_GZ;
  const std::string two_members(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x53\xf6\x53\x70\xcf\xc9\x4c\x49\x2d\xe2\xaa\x50"
      "\xb0\x55\x30\xd6\x51\xa8\x04\x51\x5c\x00\x1c\xfc\x5e\x0e\x17\x00\x00\x00"
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x4b\xca\x57\x31\x4a\xca\x57\x31\xce\x57\xe4\x02"
      "\x00\x6f\x08\xb3\x47\x0b\x00\x00\x00",
      71);
  // Known by its first bytes, whatever the name.
  for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"g.rle.gz", gz},
                                    {"g.RLE.GZ", gz},
                                    {"g.rle", gz},
                                    {"g.rle.gz", two_members},
                                    // Zero bytes after the last member pad it, as gzip -t allows.
                                    {"g.rle.gz", gz + std::string(1, '\0')},
                                    {"g.rle.gz", two_members + std::string(10240, '\0')}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(convert(name, bytes, {"--to", "zol"}, "-"), "");
    EXPECT_EQ(out.str(), zol('E', "Glider", GLIDER_CENTRED));
  }

  // Standard output takes any format; --to also names the format of a file.
  fs.files = {{"g.rle", GLIDER_RLE}};
  EXPECT_EQ(run({"--to", "cells", "g.rle", "-"}), STATUS_OK);
  EXPECT_EQ(out.str(), "!Name: Glider\n.O.\n..O\nOOO\n");
  EXPECT_EQ(run({"--to=life", "g.rle", "glider.txt"}), STATUS_OK);
  EXPECT_EQ(fs.files["glider.txt"], "#Life 1.06\n1 0\n2 1\n0 2\n1 2\n2 2\n");
  // Nothing reaches standard output when the input is refused.
  EXPECT_EQ(run({"--to", "zol", "--lines", "25", "--at", "24,0", "g.rle", "-"}), STATUS_BAD_INPUT);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace zolt::convert
