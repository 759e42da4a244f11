#include "terminal/input_parser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/printable.h"

namespace zolt::term {
namespace {

using namespace std::chrono_literals;
using clock = input_parser::clock;
using action = mouse_input::action;
using inputs = std::vector<input>;

// Every time in these tests is an offset from this fixed point, so results do not depend on how
// fast the machine runs.
constexpr clock::time_point T0{};

input key(std::uint8_t ch, std::uint8_t scan) {
  return key_event{ch, scan};
}
input text(std::uint8_t ch) {
  return key_event{ch, 0};
}  // typed, with no key of its own
input fkey(std::uint8_t scan) {
  return key_event{0, scan};
}
// Each character of plain ASCII text as its key.
std::vector<input> keys(std::string_view typed) {
  std::vector<input> out;
  for (const char c : typed)
    out.push_back(key(static_cast<std::uint8_t>(c), US_KEY_SCAN[static_cast<std::uint8_t>(c)]));
  return out;
}
const input ESC = key(KEY_ESC, SCAN_ESC);
const input ENTER = key(KEY_ENTER, SCAN_ENTER);
input press(int button, int col, int row) {
  return mouse_input{action::press, button, col, row};
}
input release(int button, int col, int row) {
  return mouse_input{action::release, button, col, row};
}
input motion(int button, int col, int row) {
  return mouse_input{action::motion, button, col, row};
}

// Each field of the input goes into the text, so equal strings mean equal inputs: text(0x82)
// becomes "key ch=82 scan=00".
std::string describe_one(const input& in) {
  char buf[64];
  if (const auto* k = std::get_if<key_event>(&in)) {
    std::snprintf(buf, sizeof buf, "key ch=%02X scan=%02X", k->ch, k->scan);
  } else {
    const auto& m = std::get<mouse_input>(in);
    const char* what = m.what == action::press     ? "press"
                       : m.what == action::release ? "release"
                                                   : "motion";
    std::snprintf(buf, sizeof buf, "%s button %d at col %d row %d", what, m.button, m.col, m.row);
  }
  return buf;
}

// Order and number are kept, so a swapped, missing or surplus input fails the comparison just as a
// wrong one does.
std::vector<std::string> describe(const std::vector<input>& ins) {
  std::vector<std::string> out;
  for (const input& in : ins)
    out.push_back(describe_one(in));
  return out;
}

struct row {
  std::string bytes;
  // Empty when the bytes must be consumed without producing any input.
  std::vector<input> expected;
  // False selects the parser's other decoding, in which a lone E9 is the character é and a byte
  // such as 9B can start a sequence even right after C2 or C4.
  bool utf8 = true;
};

const std::vector<row>& rows() {
  static const std::vector<row> table = {
      // Control characters and text.
      {"a", {key('a', 0x1E)}},
      {"Z~ 5", {key('Z', 0x2C), key('~', 0x29), key(' ', 0x39), key('5', 0x06)}},
      {"\r", {ENTER}},
      {"\n", {key(10, 0x24)}},
      {"\x7F\b", {key(KEY_BACKSPACE, SCAN_BACKSPACE), key(KEY_BACKSPACE, SCAN_BACKSPACE)}},
      {"\t", {key(KEY_TAB, SCAN_TAB)}},
      {"\x03\x1A", {key(KEY_CTRL_C, 0x2E), key(26, 0x2C)}},
      {"\x1C\x1F", {key(0x1C, 0x2B), key(0x1F, 0x0C)}},
      {std::string(1, '\0'), {fkey(SCAN_2)}},
      // Esc.
      {"\x1B", {ESC}},
      {"\x1Bx", {ESC, key('x', 0x2D)}},
      {"\x1B\x1B", {ESC, ESC}},
      {"\x1B\x1B[A", {ESC, fkey(SCAN_UP)}},
      {"\x1B\r", {ESC, ENTER}},
      {"\x1B\xC3\xA9", {ESC, text(0x82)}},
      // Cursor and editing keys, with and without modifiers.
      {"\x1B[A\x1B[B\x1B[C\x1B[D",
       {fkey(SCAN_UP), fkey(SCAN_DOWN), fkey(SCAN_RIGHT), fkey(SCAN_LEFT)}},
      {"\x1B[H\x1B[F", {fkey(SCAN_HOME), fkey(SCAN_END)}},
      {"\x1BOA\x1BOB\x1BOC\x1BOD",
       {fkey(SCAN_UP), fkey(SCAN_DOWN), fkey(SCAN_RIGHT), fkey(SCAN_LEFT)}},
      {"\x1BOH\x1BOF", {fkey(SCAN_HOME), fkey(SCAN_END)}},
      {"\x1B[1;5A\x1B[1;2F\x1BO5C", {fkey(SCAN_UP), fkey(SCAN_END), fkey(SCAN_RIGHT)}},
      {"\x1B[a\x1BOd", {fkey(SCAN_UP), fkey(SCAN_LEFT)}},
      {"\x1B[1~\x1B[7~\x1B[4~\x1B[8~",
       {fkey(SCAN_HOME), fkey(SCAN_HOME), fkey(SCAN_END), fkey(SCAN_END)}},
      {"\x1B[2~\x1B[3~\x1B[3;5~", {fkey(SCAN_INS), fkey(SCAN_DEL), fkey(SCAN_DEL)}},
      {"\x1B[5~\x1B[6~\x1B[5^", {fkey(SCAN_PGUP), fkey(SCAN_PGDN), fkey(SCAN_PGUP)}},
      {"\x1B[Z", {fkey(SCAN_TAB)}},
      // Function keys.
      {"\x1B[11~\x1B[15~\x1B[17~\x1B[21~",
       {fkey(SCAN_F1), fkey(SCAN_F5), fkey(SCAN_F6), fkey(SCAN_F10)}},
      {"\x1BOP\x1BOS\x1B[1;2P", {fkey(SCAN_F1), fkey(SCAN_F4), fkey(SCAN_F1)}},
      {"\x1B[[A\x1B[[E", {fkey(SCAN_F1), fkey(SCAN_F5)}},
      {"\x1B[16~\x1B[22~", {}},
      {"\x1B[23~\x1B[24~q", {key('q', 0x10)}},
      // The keypad in application mode.
      {"\x1BOp\x1BOy\x1BOk\x1BOM",
       {key('0', SCAN_INS), key('9', SCAN_PGUP), key('+', SCAN_PAD_PLUS), ENTER}},
      // Reports and markers that are no keys.
      {"\x1B[I\x1B[O", {}},
      {"\x1B[200~hi\x1B[201~", {key('h', 0x23), key('i', 0x17)}},
      {"\x1B[?1;2c\x1B[>0;95;0c\x1B[1 A\x1BOz\x1B[E", {}},
      // SGR mouse.
      {"\x1B[<0;1;1M", {press(0, 0, 0)}},
      {"\x1B[<1;5;6M\x1B[<1;5;6m", {press(1, 4, 5), release(1, 4, 5)}},
      {"\x1B[<2;80;43m", {release(2, 79, 42)}},
      {"\x1B[<32;10;3M\x1B[<35;11;3M", {motion(0, 9, 2), motion(-1, 10, 2)}},
      {"\x1B[<64;4;5M\x1B[<65;4;5M", {motion(-1, 3, 4), motion(-1, 3, 4)}},
      {"\x1B[<16;2;2M\x1B[<26;2;2m", {press(0, 1, 1), release(2, 1, 1)}},
      {"\x1B[<0;70000;3M", {press(0, 69999, 2)}},
      {"\x1B[<0;5M\x1B[<0;0;5M\x1B[<0;;5M\x1B[<0;1;1;1M", {}},
      // X10 mouse: three raw bytes, never decoded as UTF-8.
      {"\x1B[M !!", {press(0, 0, 0)}},
      {"\x1B[M#\x50\x3A", {release(-1, 47, 25)}},
      {"\x1B[M@\x22\x22\x1B[MC\x22\x22", {motion(0, 1, 1), motion(-1, 1, 1)}},
      {"\x1B[M`!!", {motion(-1, 0, 0)}},
      {"\x1B[M \xFF\xC3", {press(0, 222, 162)}},
      {"\x1B[M\"\x30\x40", {press(2, 15, 31)}, false},
      {"\x1B[M  !\x1B[M\x1F!!", {}},
      // UTF-8.
      {"\xC3\xA9\xC3\xBC\xC2\xA3", {text(0x82), text(0x81), text(0x9C)}},
      {"\xE2\x95\x94\xE2\x96\x91", {text(0xC9), text(0xB0)}},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", {}},
      {"\xC3x", {key('x', 0x2D)}},
      {"\xA9\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xF8\xFF", {}},
      {"\xE2\x95\x1B[A", {fkey(SCAN_UP)}},
      // A byte from 0x80 to 0xBF after a lead byte belongs to its character, however
      // malformed, and goes with it: it never starts a control sequence or string.
      {"\xE0\x9B"
       "A",
       keys("A")},
      {"\xE0\x9D"
       "0;hi\x07ok",
       keys("0;hi\x07ok")},
      {"AB\xE0\x9D"
       "CDEF\r",
       keys("ABCDEF\r")},
      {"\xF4\x90\x80\x80x\xED\xA0\x9B"
       "B\xC0\x9D"
       "1\xF8\x90\x9B\x9B"
       "C",
       keys("xB1C")},
      {"\xE2\x9B"
       "1~",
       keys("1~")},
      // An 8-bit control after a whole character is that control.
      {"\xC3\xA9\x9B"
       "A",
       {text(0x82), fkey(SCAN_UP)}},
      // Latin-1.
      {"\xE9\xA3\xFF\xA0", {text(0x82), text(0x9C), text(0x98), text(0xFF)}, false},
      {"\xC3\xA9\x80\xE9", {text(0x82)}, false},
      // Broken and overlong sequences never swallow the keys that follow.
      {"\x1B[12;\x01z", {key(1, 0x1E), key('z', 0x2C)}},
      {"\x1B[1\x1B[B", {fkey(SCAN_DOWN)}},
      {"\x1B[\r\x1B[[\r", {ENTER, ENTER}},
      {"\x1B[" + std::string(40, ';') + "A", {}},
      {"\x1BO\x1B", {ESC}},
      {"\x1B[" + std::string(100, '1') + "Ab", {key('b', 0x30)}},
      {"\x1B[<" + std::string(200, ';') + "M\x1B[C", {fkey(SCAN_RIGHT)}},
      {"\x1BO" + std::string(100, '2') + "\rb", {ENTER, key('b', 0x30)}},
      // Sequences whose bytes come out of order are taken whole, to their final byte, and
      // dropped: no key comes out of their middle.
      {"\x1B[<0;-5;3M5", {key('5', 0x06)}},
      {"\x1B[<35;-3;12M", {}},
      {"\x1B[1 2;3~\x1B[ 1q", {}},
      {"\x1BO-5P\x1B[?1-2;3$yx", {key('x', 0x2D)}},
      {"\x1B[<0;-" + std::string(100, '5') + ";3M\x1B[A", {fkey(SCAN_UP)}},
      // Control strings (OSC, DCS, SOS, PM, APC) are dropped whole, to BEL or ST: a
      // terminal's answer or a pasted one never reads as keys.
      {"\x1B]1;hello\x07x", {key('x', 0x2D)}},
      {"\x1B]11;rgb:0000/0000/aaaa\x1B\\2", {key('2', 0x03)}},
      {"\x1BP1$r0;1m\x1B\\\x1BX12\x07\x1B^3\x07\x1B_4\x07", {}},
      {"\x1B]0;\xC5\x9Cx\xC2\x9C"
       "5",
       {key('5', 0x06)}},
      {"\x1B]2;\xE2\x95\x94\x9C"
       "3",
       {key('3', 0x04)}},
      {"\x9D"
       "1;a\x9C"
       "b\x90"
       "2\x1B\\",
       {key('b', 0x30)},
       false},
      {"\x9D"
       "1;\x1B\\\xC2\x9D"
       "2\xC2\x9C",
       {}},
      // An ESC that is no ST ends a broken string and starts what it starts.
      {"\x1B]1;ab\x1B[A\x1B]2\x1Bx", {fkey(SCAN_UP), ESC, key('x', 0x2D)}},
      // So does Ctrl-C, which no terminal puts in a string: it still ends ZOLT after a stray
      // Alt-] (ESC ]).
      {"\x1B]1;ab\x03x\x1BP\x03", {key(KEY_CTRL_C, 0x2E), key('x', 0x2D), key(KEY_CTRL_C, 0x2E)}},
      // The 8-bit CSI and SS3, where they are no part of a UTF-8 character: the keys they
      // name, or nothing.
      {"\x9B"
       "2~\x9B"
       "A\x8F"
       "B\x9B"
       "5t",
       {fkey(SCAN_INS), fkey(SCAN_UP), fkey(SCAN_DOWN)}},
      {"\x9B"
       "2~\x9B"
       "A\x9B<0;3;4M",
       {fkey(SCAN_INS), fkey(SCAN_UP), press(0, 2, 3)},
       false},
      {"\xC2\x9B"
       "B",
       {fkey(SCAN_DOWN)}},
      {"\xC4\x9B"
       "2~",
       {key('2', 0x03), key('~', 0x29)}},
      {"\x9C\x9B", {}},
  };
  return table;
}

// Feeds the chunks 10 ms apart, well within the escape delay, then lets whatever is pending
// expire.
std::vector<input> parse(const row& r, const std::vector<std::string_view>& chunks) {
  // A new parser for each call keeps state left by one entry or split from reaching the next.
  input_parser parser(r.utf8);
  std::vector<input> out;
  clock::time_point t = T0;
  for (const std::string_view chunk : chunks) {
    parser.feed(chunk, t, out);
    t += 10ms;
  }
  // Without this step a trailing lone ESC would never come out as a key, since the parser holds it
  // back in case more bytes follow.
  parser.expire(t + 1s, out);
  // No deadline may remain once pending bytes have expired. This is an EXPECT because GoogleTest's
  // ASSERT macros cannot be used in a function that returns a value.
  EXPECT_EQ(parser.deadline(), std::nullopt);
  return out;
}

TEST(input_parser, bytes_give_keys_and_mouse_reports) {
  for (const row& r : rows()) {
    SCOPED_TRACE(printable(r.bytes));
    EXPECT_EQ(describe(parse(r, {r.bytes})), describe(r.expected));
  }
}

TEST(input_parser, same_inputs_however_the_bytes_are_split) {
  for (const row& r : rows()) {
    SCOPED_TRACE(printable(r.bytes));
    // The chunks are views into the table's own string, which is static and so outlives each parse
    // call.
    const std::string_view all = r.bytes;
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < all.size(); ++i)
      bytes.push_back(all.substr(i, 1));
    // Long entries take far longer than the escape delay in total: the one with 200 semicolons
    // needs about two seconds at 10 ms a byte. They pass only because each byte restarts the
    // delay.
    EXPECT_EQ(describe(parse(r, bytes)), describe(r.expected)) << "one byte at a time";
    // Both pieces are non-empty: n bytes give n - 1 cuts, and a one-byte entry gives none.
    for (std::size_t cut = 1; cut < all.size(); ++cut) {
      EXPECT_EQ(describe(parse(r, {all.substr(0, cut), all.substr(cut)})), describe(r.expected))
          << "cut after " << cut << " bytes";
    }
  }
}

TEST(input_parser, lone_escape_waits_for_the_escape_delay) {
  input_parser parser(true);
  std::vector<input> out;
  EXPECT_EQ(parser.deadline(), std::nullopt);
  parser.feed("\x1B", T0, out);
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(parser.deadline(), T0 + input_parser::ESCAPE_DELAY);
  // One millisecond early must change nothing, while the call below at the exact deadline must
  // release the key, so the limit is inclusive.
  parser.expire(T0 + input_parser::ESCAPE_DELAY - 1ms, out);
  EXPECT_TRUE(out.empty());
  parser.expire(T0 + input_parser::ESCAPE_DELAY, out);
  EXPECT_EQ(describe(out), describe(inputs{ESC}));
  EXPECT_EQ(parser.deadline(), std::nullopt);
}

TEST(input_parser, bytes_within_the_delay_continue_the_escape) {
  const struct {
    std::string later;
    std::vector<input> expected;
  } cases[] = {
      {"x", {ESC, key('x', 0x2D)}},
      {"[A", {fkey(SCAN_UP)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.later);
    input_parser parser(true);
    std::vector<input> out;
    parser.feed("\x1B", T0, out);
    // The last millisecond still counts as the same sequence: "[A" completes an Up key, while "x"
    // cannot continue the ESC and so releases it first.
    parser.feed(c.later, T0 + input_parser::ESCAPE_DELAY - 1ms, out);
    EXPECT_EQ(describe(out), describe(c.expected));
    // The deadline is gone without any call to expire, because the new bytes settled what was
    // pending.
    EXPECT_EQ(parser.deadline(), std::nullopt);
  }
}

TEST(input_parser, bytes_after_the_delay_follow_the_esc_key) {
  // Even when expire() was not called in time, the ESC was alone for longer than the delay.
  input_parser parser(true);
  std::vector<input> out;
  parser.feed("\x1B", T0, out);
  // These are the bytes that gave Up when they came in time. Here feed has to settle the overdue
  // ESC by its own time argument before it reads them, which leaves '[' and 'A' as ordinary keys.
  parser.feed("[A", T0 + input_parser::ESCAPE_DELAY + 5ms, out);
  EXPECT_EQ(describe(out), describe(inputs{ESC, key('[', 0x1A), key('A', 0x1E)}));
}

TEST(input_parser, deadline_counts_from_the_last_byte) {
  input_parser parser(true);
  std::vector<input> out;
  parser.feed("\x1B[1", T0, out);
  parser.feed(";", T0 + 20ms, out);
  // The second byte moved the deadline on by 20 ms. Counting from the ESC instead would cut off a
  // sequence that arrives slowly but steadily.
  EXPECT_EQ(parser.deadline(), T0 + 20ms + input_parser::ESCAPE_DELAY);
  // An expire call ahead of the deadline must leave the partial sequence intact, so that "5A" can
  // still complete it as a modified Up.
  parser.expire(T0 + 30ms, out);
  parser.feed("5A", T0 + 40ms, out);
  EXPECT_EQ(describe(out), describe(inputs{fkey(SCAN_UP)}));
}

TEST(input_parser, unfinished_input_is_dropped_at_its_deadline) {
  const struct {
    std::string bytes;
    std::vector<input> expected;
  } cases[] = {
      {"\x1B", {ESC}},  {"\x1B[", {}},     {"\x1BO", {}},
      {"\x1B[1;5", {}}, {"\x1B[<0;3", {}}, {"\x1B[M !", {}},
      {"\x1B[[", {}},   {"\xE2\x95", {}},  {"\x1B[" + std::string(80, '1'), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(printable(c.bytes));
    input_parser parser(true);
    std::vector<input> out;
    parser.feed(c.bytes, T0, out);
    // Nothing may come out early, not even the ESC, since until the deadline it could still begin
    // a sequence.
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(parser.deadline(), T0 + input_parser::ESCAPE_DELAY);
    parser.expire(T0 + input_parser::ESCAPE_DELAY, out);
    // Only the lone ESC becomes a key. Once a further byte has joined it, the whole fragment
    // vanishes without an Esc key.
    EXPECT_EQ(describe(out), describe(c.expected));
    EXPECT_EQ(parser.deadline(), std::nullopt);
    // Nothing of the dropped bytes lingers to change what comes next.
    out.clear();
    parser.feed("a", T0 + 1s, out);
    EXPECT_EQ(describe(out), describe(inputs{key('a', 0x1E)}));
  }
}

// A string that never ends swallows MAX_STRING bytes, and no more; one that ends within
// the bound takes every key-like byte with it, however many pieces it comes in.
TEST(input_parser, a_control_string_is_bounded) {
  const std::string body(input_parser::MAX_STRING, '1');
  // Lengths are set around the bound. In the first case the body alone is MAX_STRING bytes, so the
  // '7' after it is already a key. In the second, MAX_STRING - 2 digits, the '7' and BEL make
  // exactly MAX_STRING, so that '7' is swallowed and only '8' is a key. The third ends with the
  // two-byte ST, one byte below the bound.
  const struct {
    std::string bytes;
    std::vector<input> expected;
  } cases[] = {
      {"\x1B]" + body + "7", {key('7', 0x08)}},
      {"\x1B]" + body.substr(2) + "7\x07" + "8", {key('8', 0x09)}},
      {"\x1BP" + body.substr(3) + "\x1B\\z", {key('z', 0x2C)}},
  };
  for (const auto& c : cases) {
    input_parser parser(true);
    std::vector<input> out;
    clock::time_point t = T0;
    // Pieces of up to 1000 bytes show that the count carries over between feed calls; substr
    // shortens the last one.
    for (std::size_t at = 0; at < c.bytes.size(); at += 1000, t += 10ms)
      parser.feed(std::string_view(c.bytes).substr(at, 1000), t, out);
    parser.expire(t + 1s, out);
    EXPECT_EQ(describe(out), describe(c.expected));
  }
}

// A string that has begun waits for its end across the gaps of a slow link (an answer over
// ssh comes in pieces tens of milliseconds apart), an ESC that may begin ST with it; after
// STRING_DELAY of quiet it ends, and what comes later is read as keys.
TEST(input_parser, a_control_string_waits_for_its_end_across_slow_pieces) {
  using std::chrono::milliseconds;
  const milliseconds quiet = input_parser::STRING_DELAY;
  const struct {
    std::vector<std::string> pieces;
    milliseconds gap;
    std::vector<input> expected;
    bool utf8 = true;
  } cases[] = {
      {{"\x1B]11;rgb:00", "00/1111/2222\x1B\\x"}, 40ms, keys("x")},
      {{"\x1B]52;c;", "U0VDUkVU\x07x"}, 60ms, keys("x")},
      {{"\x1BP1$r", "0m\x1B", "\\x"}, quiet - 1ms, keys("x")},
      {{"\x1B_", "a\xC2", "\x9Cx"}, 500ms, keys("x")},
      {{"\x9D"
        "1;a",
        "b\x9C"
        "x"},
       300ms,
       keys("x"),
       false},
      {{"\x1B]1;ab", "\\d"}, quiet, keys("\\d")},
      {{"\x1B]1;ab\x1B", "\\d"}, quiet, keys("\\d")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(printable(c.pieces.front() + "|" + c.pieces[1]));
    input_parser parser(c.utf8);
    std::vector<input> out;
    clock::time_point t = T0;
    for (const std::string& piece : c.pieces) {
      parser.feed(piece, t, out);
      // The device wakes at the deadline: what it resolves then must not cut the string.
      if (const auto due = parser.deadline(); due && *due <= t + c.gap) parser.expire(*due, out);
      t += c.gap;
    }
    parser.expire(t + quiet, out);
    EXPECT_EQ(describe(out), describe(c.expected));
    EXPECT_EQ(parser.deadline(), std::nullopt);
  }
  // A lone ESC is still the Esc key after the escape delay.
  input_parser parser(true);
  std::vector<input> out;
  parser.feed("\x1B]1;", T0, out);
  EXPECT_EQ(parser.deadline(), T0 + quiet);
  parser.feed("\x07\x1B", T0 + 1s, out);
  EXPECT_EQ(parser.deadline(), T0 + 1s + input_parser::ESCAPE_DELAY);
  parser.expire(T0 + 1s + input_parser::ESCAPE_DELAY, out);
  EXPECT_EQ(describe(out), describe(inputs{ESC}));
}

TEST(input_parser, huge_mouse_coordinates_do_not_overflow) {
  input_parser parser(true);
  std::vector<input> out;
  // The column is 2^32 + 1, which would wrap to 1 in 32 bits and pass for a click in column 0.
  parser.feed("\x1B[<0;4294967297;2M", T0, out);
  // Stops the test here if no report came out, as out[0] below would then be out of bounds.
  ASSERT_EQ(out.size(), 1u);
  const auto& m = std::get<mouse_input>(out[0]);
  EXPECT_EQ(m.what, action::press);
  // Asks only for a very large column, leaving the parser free to choose its upper limit while
  // still ruling out a wrapped or negative value.
  EXPECT_GT(m.col, 1'000'000);
  EXPECT_EQ(m.row, 1);
}

}  // namespace
}  // namespace zolt::term
