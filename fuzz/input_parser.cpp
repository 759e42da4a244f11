// Fuzzes the terminal input parser. Input: a flags byte (bit 0: the terminal sends UTF-8),
// two bytes seeding how the rest is split, then the bytes the terminal sends. The parser
// must never crash, must report sane keys and mouse cells, and must give the same inputs
// however the bytes are split, as long as no piece comes later than the escape delay after
// the one before; a piece that comes later must resolve what was pending first, just as
// the delay running out would, unless a control string has begun: that waits for the
// longer string delay. No key may come out of the middle of an escape sequence, however
// malformed: only its final byte, or a byte that ends it unfinished, may give one; and
// none at all out of a control string (OSC, DCS, SOS, PM, APC), 7-bit or 8-bit.
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "terminal/input_parser.h"

namespace {

using zolt::key_event;
using zolt::term::input;
using zolt::term::input_parser;
using zolt::term::mouse_input;
using clock_type = input_parser::clock;
using std::chrono::milliseconds;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// A small deterministic generator, so that a crashing input replays the same splits.
struct splitter {
  std::uint32_t state;
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

// Resolves what is left once the escape delay has run out, as the terminal device does when
// no more bytes come.
void settle(input_parser& parser, std::vector<input>& out) {
  if (const auto due = parser.deadline()) {
    parser.expire(*due, out);
    check(!parser.deadline());
  }
}

void check_sane(const std::vector<input>& ins) {
  for (const input& in : ins) {
    if (const auto* k = std::get_if<key_event>(&in)) {
      check(k->ch != 0 || k->scan != 0);  // a key without a character says which key
    } else {
      const auto& m = std::get<mouse_input>(in);
      check(m.col >= 0 && m.row >= 0 && m.col < INT_MAX && m.row < INT_MAX);
      check(m.button >= -1 && m.button <= 2);
      check(m.what == mouse_input::action::press || m.what == mouse_input::action::release ||
            m.what == mouse_input::action::motion);
      // Only a button that went down or up is named by a press or a release.
      if (m.what == mouse_input::action::press) check(m.button >= 0);
    }
  }
}

// Whether b, the byte after ESC, introduces a control string (DCS, SOS, OSC, PM, APC).
bool string_introducer(char b) {
  return b == 'P' || b == 'X' || b == ']' || b == '^' || b == '_';
}

// The 8-bit forms, which the reference knows only where bytes are Latin-1: in UTF-8 they
// count only outside a character, which the reference does not follow.
bool c1_string_introducer(std::uint8_t b) {
  return b == 0x90 || b == 0x98 || b == 0x9D || b == 0x9E || b == 0x9F;
}

// Marks the bytes that lie inside a CSI or SS3 sequence before its final byte: the
// introducer and every parameter or intermediate byte, in whatever order they come. An X10
// mouse report (ESC [ M and three raw bytes) and the Linux console's ESC [ [ are skipped as
// the parser takes them. Control strings are marked from their introducer to their end
// (BEL or ST; an ESC that begins no ST, or Ctrl-C, ends them too, and is no part of
// them). With Latin-1 bytes the 8-bit introducers count as well. With UTF-8 the marking
// stops for good at a byte from 0x80 to 0x9F outside a sequence, or from 0x80 up in a
// string, since such a byte may be part of a character or a control: the reference then
// marks less, never more.
// This is the reference the parser's keys are held against.
std::vector<bool> inside_sequences(std::string_view b, bool utf8) {
  std::vector<bool> inside(b.size(), false);
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(b[k]); };
  while (i < b.size()) {
    bool csi = false, ss3 = false, str = false;
    std::size_t j = i;  // just past the introducer
    if (b[i] == '\x1b' && i + 1 < b.size()) {
      csi = b[i + 1] == '[';
      ss3 = b[i + 1] == 'O';
      str = string_introducer(b[i + 1]);
      j = i + 2;
    } else if (utf8 && byte(i) >= 0x80 && byte(i) <= 0x9F) {
      // Maybe an 8-bit control, maybe part of a character: the reference stops here.
      return inside;
    } else if (!utf8) {
      csi = byte(i) == 0x9B;
      ss3 = byte(i) == 0x8F;
      str = c1_string_introducer(byte(i));
      j = i + 1;
    }
    if (!csi && !ss3 && !str) {
      ++i;
      continue;
    }
    // An 8-bit introducer itself may end what came before it (a lone ESC, a broken
    // sequence), which may give a key: only the bytes after it are inside.
    for (std::size_t k = i + 1; k < j; ++k)
      inside[k] = true;
    if (str) {
      std::size_t n = 0;
      while (j < b.size() && n < input_parser::MAX_STRING && b[j] != '\x1b' && b[j] != '\a' &&
             b[j] != '\x03' && byte(j) != 0x9C && !(utf8 && byte(j) >= 0x80)) {
        inside[j++] = true;
        ++n;
      }
      if (j < b.size() && utf8 && byte(j) >= 0x80) return inside;
      if (j < b.size() && n < input_parser::MAX_STRING && (b[j] == '\a' || byte(j) == 0x9C)) {
        inside[j++] = true;
      } else if (j + 1 < b.size() && b[j] == '\x1b' && b[j + 1] == '\\') {
        inside[j + 1] = true;
        j += 2;
      }
      i = j;
      continue;
    }
    if (csi && j < b.size() && b[j] == 'M') {
      for (std::size_t k = j; k < j + 3 && k < b.size(); ++k)
        inside[k] = true;
      i = j + 4;
      continue;
    }
    if (csi && j < b.size() && b[j] == '[') {
      i = j + 1;
      continue;
    }
    while (j < b.size() && b[j] >= 0x20 && b[j] <= 0x3F)
      inside[j++] = true;
    i = j < b.size() && b[j] >= 0x40 && b[j] <= 0x7E ? j + 1 : j;
  }
  return inside;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  const std::uint32_t seed = (static_cast<std::uint32_t>(data[1]) << 8 | data[2]) + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 3), size - 3);
  const clock_type::time_point t0{std::chrono::seconds(1)};

  // All at once.
  std::vector<input> whole;
  {
    input_parser parser(utf8);
    parser.feed(bytes, t0, whole);
    if (const auto due = parser.deadline()) check(*due > t0);
    settle(parser, whole);
  }
  check_sane(whole);

  // A byte at a time, all at the same moment; a key comes out only where no sequence is
  // still going on.
  {
    const std::vector<bool> inside = inside_sequences(bytes, utf8);
    input_parser parser(utf8);
    std::vector<input> out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const std::size_t before = out.size();
      parser.feed(bytes.substr(i, 1), t0, out);
      for (std::size_t k = before; k < out.size(); ++k)
        check(!inside[i] || !std::holds_alternative<key_event>(out[k]));
    }
    settle(parser, out);
    check(out == whole);
  }

  // Pieces of random length, each within the escape delay of the one before.
  {
    splitter split{seed};
    input_parser parser(utf8);
    std::vector<input> out;
    auto now = t0;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t n = 1 + split.next() % 12;
      parser.feed(bytes.substr(at, n), now, out);
      at += n;
      now += milliseconds(split.next() % input_parser::ESCAPE_DELAY.count());
    }
    settle(parser, out);
    check(out == whole);
  }

  // Pieces with gaps, some past the escape delay and some past the string delay: a late
  // piece splits the bytes into groups, each parsed as if it came alone and then the delay
  // ran out; a piece later than the escape delay only continues a group whose bytes so far
  // end inside a control string.
  {
    using std::chrono::duration_cast;
    splitter split{seed ^ 0x9E3779B9u};
    input_parser parser(utf8);
    std::vector<input> out;
    std::vector<input> expected;
    input_parser group(utf8);  // the bytes of the group so far, all at one moment
    const auto between =
        duration_cast<milliseconds>(input_parser::STRING_DELAY - input_parser::ESCAPE_DELAY);
    auto now = t0;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t n = 1 + split.next() % 8;
      parser.feed(bytes.substr(at, n), now, out);
      group.feed(bytes.substr(at, n), t0, expected);
      at += n;
      const std::uint32_t kind = split.next() % 8;
      const bool past_string = kind == 0;
      const bool past_escape = kind <= 2;
      const auto gap =
          past_string   ? input_parser::STRING_DELAY + milliseconds(split.next() % 50)
          : past_escape ? input_parser::ESCAPE_DELAY + milliseconds(split.next() % between.count())
                        : milliseconds(split.next() % input_parser::ESCAPE_DELAY.count());
      now += gap;
      const auto due = group.deadline();
      const bool in_string = due && *due == t0 + input_parser::STRING_DELAY;
      if (past_string || (past_escape && !in_string) || at >= bytes.size()) {
        settle(group, expected);
        group = input_parser(utf8);
      }
    }
    settle(parser, out);
    check_sane(out);
    check(out == expected);
  }
  return 0;
}
