#include "terminal/input_parser.h"

#include <array>
#include <limits>

#include "pc/cp437.h"

namespace zolt::term {
namespace {

constexpr key_event ESC_KEY{KEY_ESC, SCAN_ESC};

key_event ascii_key(std::uint8_t b) {
  // DEL is what most terminals send for Backspace.
  if (b == KEY_DEL) b = KEY_BACKSPACE;
  // Ctrl-@ is a key without a character on the PC, as Ctrl-2.
  if (b == KEY_CTRL_AT) return key_event{0, SCAN_2};
  return key_event{b, US_KEY_SCAN[b]};
}

std::uint8_t byte_at(std::string_view s, std::size_t i) {
  return static_cast<std::uint8_t>(s[i]);
}

// The outcome of parsing one input from the start of the pending bytes.
enum class status {
  done,        // used bytes were taken, whatever they produced
  incomplete,  // the bytes so far are the start of an input; wait for more
  overlong,    // an escape sequence reached MAX_SEQUENCE: used bytes dropped, skip its rest
  string,      // used bytes introduced a control string: drop what follows up to its end
};
struct step {
  status what;
  std::size_t used;
};
constexpr step done(std::size_t used) {
  return {status::done, used};
}
constexpr step INCOMPLETE{status::incomplete, 0};

// An escape sequence shaped as ECMA-48 has it: parameter bytes 0x30-0x3F, intermediate bytes
// 0x20-0x2F, a final byte 0x40-0x7E.
struct sequence {
  std::string_view params;
  std::string_view intermediates;
  char final;
};

// Scans a sequence whose parameters start at s[start] and sets seq once it is complete and
// well formed. A sequence whose bytes come out of order (a parameter byte after an
// intermediate one, as in a mouse report with a minus sign) is still taken whole, up to its
// final byte, and dropped: none of its bytes may reach the program as keys. A byte that can
// belong to no sequence (a control character, DEL, a byte from 0x80 up) ends it unfinished:
// the bytes before it are dropped, and it is parsed afresh, since it is most likely a key
// typed after a broken sequence.
step scan_sequence(std::string_view s, std::size_t start, std::optional<sequence>& seq) {
  std::size_t params_end = std::string_view::npos;
  bool malformed = false;
  for (std::size_t i = start;; ++i) {
    if (i >= input_parser::MAX_SEQUENCE) return {status::overlong, i};
    if (i == s.size()) return INCOMPLETE;
    const std::uint8_t b = byte_at(s, i);
    const bool in_params = params_end == std::string_view::npos;
    if (b >= 0x30 && b <= 0x3F) {
      if (!in_params) malformed = true;
      continue;
    }
    if (in_params) params_end = i;
    if (b >= 0x20 && b <= 0x2F) continue;
    if (b >= 0x40 && b <= 0x7E) {
      if (!malformed) {
        seq = sequence{s.substr(start, params_end - start), s.substr(params_end, i - params_end),
                       static_cast<char>(b)};
      }
      return done(i + 1);
    }
    return done(i);
  }
}

// Decimal parameters separated by ';'. A field may be empty.
constexpr std::size_t MAX_PARAMS = 16;
struct parameters {
  std::array<std::optional<int>, MAX_PARAMS> field{};
  std::size_t count = 0;
};

// None when the parameters are not plain decimal ones (private markers, sub-parameters) or
// too many to mean anything to us. Values saturate rather than overflow.
std::optional<parameters> parse_parameters(std::string_view s) {
  parameters p;
  if (s.empty()) return p;
  p.count = 1;
  for (const char c : s) {
    if (c == ';') {
      if (p.count == MAX_PARAMS) return std::nullopt;
      ++p.count;
    } else if (c >= '0' && c <= '9') {
      const int digit = c - '0';
      const int v = p.field[p.count - 1].value_or(0);
      constexpr int MAX = std::numeric_limits<int>::max();
      p.field[p.count - 1] = v > (MAX - digit) / 10 ? MAX : v * 10 + digit;
    } else {
      return std::nullopt;
    }
  }
  return p;
}

key_event function_key(std::uint8_t scan) {
  return key_event{0, scan};
}

// Keys named by the final byte of a CSI or SS3 sequence; the modifier parameters, if any,
// are ignored. Lower-case a-d are rxvt's shifted and control arrows.
std::optional<std::uint8_t> final_byte_key(char f) {
  switch (f) {
    case 'A':
    case 'a':
      return SCAN_UP;
    case 'B':
    case 'b':
      return SCAN_DOWN;
    case 'C':
    case 'c':
      return SCAN_RIGHT;
    case 'D':
    case 'd':
      return SCAN_LEFT;
    case 'H':
      return SCAN_HOME;
    case 'F':
      return SCAN_END;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<std::uint8_t>(SCAN_F1 + (f - 'P'));
    default:
      return std::nullopt;
  }
}

// Keys of the VT form CSI n ~.
std::optional<std::uint8_t> numbered_key(int n) {
  switch (n) {
    case 1:
    case 7:
      return SCAN_HOME;
    case 2:
      return SCAN_INS;
    case 3:
      return SCAN_DEL;
    case 4:
    case 8:
      return SCAN_END;
    case 5:
      return SCAN_PGUP;
    case 6:
      return SCAN_PGDN;
    default:
      break;
  }
  if (n >= 11 && n <= 15) return static_cast<std::uint8_t>(SCAN_F1 + (n - 11));
  if (n >= 17 && n <= 21) return static_cast<std::uint8_t>(SCAN_F6 + (n - 17));
  return std::nullopt;
}

// The numeric keypad in application mode sends SS3 sequences; the PC gives its characters
// with the keypad's own scan codes, as with Num Lock on.
std::optional<key_event> keypad_key(char f) {
  switch (f) {
    case 'M':
      return key_event{KEY_ENTER, SCAN_ENTER};
    case 'X':
      return key_event{'=', US_KEY_SCAN['=']};
    case 'j':
      return key_event{'*', SCAN_PAD_STAR};
    case 'k':
      return key_event{'+', SCAN_PAD_PLUS};
    case 'l':
      return key_event{',', US_KEY_SCAN[',']};
    case 'm':
      return key_event{'-', SCAN_PAD_MINUS};
    case 'n':
      return key_event{'.', SCAN_DEL};
    case 'o':
      return key_event{'/', US_KEY_SCAN['/']};
    default:
      break;
  }
  if (f >= 'p' && f <= 'y') {
    const int digit = f - 'p';
    return key_event{static_cast<std::uint8_t>('0' + digit), SCAN_PAD_DIGIT[digit]};
  }
  return std::nullopt;
}

// cb is the button code without its offset, x and y the 1-based cell. The wheel (64) and
// the extra buttons (128) never press a button: they report where the pointer is.
mouse_input decode_mouse(int cb, int x, int y, bool sgr, bool sgr_release) {
  using action = mouse_input::action;
  const int low = cb & 3;
  const int button = low == 3 ? -1 : low;
  mouse_input m{action::motion, -1, x - 1, y - 1};
  if ((cb & (64 | 128)) != 0) return m;
  if ((cb & 32) != 0) {
    m.button = button;
  } else if (sgr ? sgr_release : low == 3) {
    m.what = action::release;
    m.button = button;
  } else if (button >= 0) {
    m.what = action::press;
    m.button = button;
  }
  return m;
}

// SGR form, params after '<': Cb;Cx;Cy, with M for press or motion and m for release.
void sgr_mouse(std::string_view params, char final, std::vector<input>& out) {
  const auto p = parse_parameters(params);
  if (!p || p->count != 3 || !p->field[0] || !p->field[1] || !p->field[2]) return;
  const int x = *p->field[1];
  const int y = *p->field[2];
  if (x < 1 || y < 1) return;
  out.push_back(decode_mouse(*p->field[0], x, y, true, final == 'm'));
}

void csi_sequence(const sequence& seq, std::vector<input>& out) {
  if (!seq.intermediates.empty()) return;
  if (seq.params.starts_with('<')) {
    if (seq.final == 'M' || seq.final == 'm') sgr_mouse(seq.params.substr(1), seq.final, out);
    return;
  }
  const auto p = parse_parameters(seq.params);
  if (!p) return;
  // rxvt ends modified keys with ^ or @ where others use ~.
  if (seq.final == '~' || seq.final == '^' || seq.final == '@') {
    if (p->count == 0 || !p->field[0]) return;
    if (const auto scan = numbered_key(*p->field[0])) out.push_back(function_key(*scan));
    return;
  }
  if (seq.final == 'Z') {  // Shift-Tab
    out.push_back(function_key(SCAN_TAB));
    return;
  }
  if (const auto scan = final_byte_key(seq.final)) out.push_back(function_key(*scan));
}

void ss3_sequence(const sequence& seq, std::vector<input>& out) {
  if (!seq.intermediates.empty() || !parse_parameters(seq.params)) return;
  if (const auto key = keypad_key(seq.final)) {
    out.push_back(*key);
  } else if (const auto scan = final_byte_key(seq.final)) {
    out.push_back(function_key(*scan));
  }
}

// X10 form: CSI M and three raw bytes, each offset by 32; at is where the M stands. They are
// taken whatever their value, so that a report never leaves stray bytes behind.
step x10_mouse(std::string_view s, std::size_t at, std::vector<input>& out) {
  const std::size_t length = at + 4;
  if (s.size() < length) return INCOMPLETE;
  const int cb = byte_at(s, at + 1) - 32;
  const int x = byte_at(s, at + 2) - 32;
  const int y = byte_at(s, at + 3) - 32;
  if (cb >= 0 && x >= 1 && y >= 1) out.push_back(decode_mouse(cb, x, y, false, false));
  return done(length);
}

// The Linux console's F1-F5: CSI [ A to CSI [ E; at is where the second [ stands.
step linux_function_key(std::string_view s, std::size_t at, std::vector<input>& out) {
  if (s.size() < at + 2) return INCOMPLETE;
  const std::uint8_t f = byte_at(s, at + 1);
  if (f < 0x40 || f > 0x7E) return done(at + 1);
  if (f >= 'A' && f <= 'E')
    out.push_back(function_key(static_cast<std::uint8_t>(SCAN_F1 + (f - 'A'))));
  return done(at + 2);
}

// A CSI sequence whose introducer (ESC [, or the 8-bit CSI) ends before s[start].
step control_sequence(std::string_view s, std::size_t start, std::vector<input>& out) {
  if (s.size() <= start) return INCOMPLETE;
  if (s[start] == 'M') return x10_mouse(s, start, out);
  if (s[start] == '[') return linux_function_key(s, start, out);
  std::optional<sequence> seq;
  const step result = scan_sequence(s, start, seq);
  if (seq) csi_sequence(*seq, out);
  return result;
}

step single_shift_sequence(std::string_view s, std::size_t start, std::vector<input>& out) {
  std::optional<sequence> seq;
  const step result = scan_sequence(s, start, seq);
  if (seq) ss3_sequence(*seq, out);
  return result;
}

// The final bytes of ESC that introduce a control string: DCS P, SOS X, OSC ], PM ^, APC _.
// A terminal's answers (its colours, its title, a clipboard) come as such strings, and
// pasted text may hold them; none of their bytes is a key.
bool string_introducer(std::uint8_t b) {
  return b == 'P' || b == 'X' || b == ']' || b == '^' || b == '_';
}

step escape(std::string_view s, std::vector<input>& out) {
  if (s.size() < 2) return INCOMPLETE;
  const std::uint8_t introducer = byte_at(s, 1);
  if (introducer == '[') return control_sequence(s, 2, out);
  if (introducer == 'O') return single_shift_sequence(s, 2, out);
  if (string_introducer(introducer)) return {status::string, 2};
  // ESC before anything else is the Esc key; the next byte is parsed on its own.
  out.push_back(ESC_KEY);
  return done(1);
}

// The 8-bit forms of the introducers: C1 controls, which no key sends. Anything else from
// 0x80 to 0x9F is no introducer; ST (0x9C) alone ends nothing and is dropped.
constexpr std::uint8_t C1_SS3 = 0x8F, C1_DCS = 0x90, C1_SOS = 0x98, C1_CSI = 0x9B, C1_ST = 0x9C,
                       C1_OSC = 0x9D, C1_PM = 0x9E, C1_APC = 0x9F;

// A C1 control whose introducer takes the first used bytes of s; nothing when c is no
// introducer.
std::optional<step> c1_control(std::uint32_t c, std::string_view s, std::size_t used,
                               std::vector<input>& out) {
  switch (c) {
    case C1_CSI:
      return control_sequence(s, used, out);
    case C1_SS3:
      return single_shift_sequence(s, used, out);
    case C1_DCS:
    case C1_SOS:
    case C1_OSC:
    case C1_PM:
    case C1_APC:
      return step{status::string, used};
    default:
      return std::nullopt;
  }
}

bool is_continuation(std::uint8_t b) {
  return b >= 0x80 && b <= 0xBF;
}

// The bytes of the UTF-8 character that b begins, as its high bits say, valid or not; 0
// when b begins none (ASCII, a continuation byte). None is longer than four bytes.
std::size_t utf8_length(std::uint8_t b) {
  return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
}

// What a control string takes of the bytes in s. It ends at BEL or ST (ESC \, or the C1
// byte 0x9C where that is no part of a UTF-8 character in the string), or once it has
// reached MAX_STRING bytes, so that a string that never ends cannot swallow every key. An
// ESC that does not begin ST ends the string too and is parsed afresh, as any terminal
// does: a key typed after a broken string still reads as that key. So does Ctrl-C, which
// no terminal puts in a string, so that it ends ZOLT even after a stray ESC ].
enum class string_outcome {
  going_on,  // every byte taken; the string goes on
  ended,     // the bytes up to used were its last
  waiting,   // an ESC at the end of s, not taken, may begin ST: wait for the next byte
};
struct string_scan {
  std::size_t used;
  string_outcome outcome;
};
string_scan scan_string(std::string_view s, bool utf8, input_parser::string_state& st) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (st.length == input_parser::MAX_STRING) return {i, string_outcome::ended};
    const std::uint8_t b = byte_at(s, i);
    if (b == KEY_ESC) {
      if (i + 1 == s.size()) return {i, string_outcome::waiting};
      return s[i + 1] == '\\' ? string_scan{i + 2, string_outcome::ended}
                              : string_scan{i, string_outcome::ended};
    }
    if (b == KEY_CTRL_C) return {i, string_outcome::ended};
    ++st.length;
    if (utf8) {
      if (st.continuation > 0 && is_continuation(b)) {
        --st.continuation;
        // ST sent as a character, U+009C.
        if (st.lead == 0xC2 && b == C1_ST) return {i + 1, string_outcome::ended};
        continue;
      }
      st.continuation = static_cast<int>(utf8_length(b) > 0 ? utf8_length(b) - 1 : 0);
      st.lead = b;
      if (st.continuation > 0) continue;
    }
    if (b == 0x07 || b == C1_ST) return {i + 1, string_outcome::ended};
  }
  return {s.size(), string_outcome::going_on};
}

void typed_character(char32_t u, std::vector<input>& out) {
  const int code = pc::unicode_to_cp437(u);
  if (code >= 0) out.push_back(key_event{static_cast<std::uint8_t>(code), 0});
}

// One UTF-8 character; malformed bytes produce nothing. The continuation bytes after a lead
// byte belong to its character even when it is malformed (an overlong form, a surrogate, a
// code point above U+10FFFF, a lead no character may have) and go with it: none of them is
// read as an 8-bit control. A byte that cannot continue a character is parsed afresh.
step utf8_character(std::string_view s, std::vector<input>& out) {
  const std::uint8_t lead = byte_at(s, 0);
  const std::size_t length = utf8_length(lead);
  if (length == 0) {
    // Not part of a character: an 8-bit control, as the bytes after it say, or dropped.
    if (const auto c1 = c1_control(lead, s, 1, out)) return *c1;
    return done(1);
  }
  bool valid = lead >= 0xC2 && lead <= 0xF4;
  char32_t u = lead & (0x7Fu >> length);
  // The allowed range of the second byte excludes overlong forms, surrogates and code
  // points above U+10FFFF.
  std::uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  std::uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  for (std::size_t i = 1; i < length; ++i) {
    if (i == s.size()) return INCOMPLETE;
    const std::uint8_t b = byte_at(s, i);
    if (!is_continuation(b)) return done(i);
    if (b < low || b > high) valid = false;
    low = 0x80;
    high = 0xBF;
    u = (u << 6) | (b & 0x3F);
  }
  if (!valid) return done(length);
  // A C1 control sent as a character (U+0080 to U+009F) acts as its 8-bit byte.
  if (length == 2 && u >= 0x80 && u <= 0x9F) {
    if (const auto c1 = c1_control(u, s, 2, out)) return *c1;
    return done(2);
  }
  typed_character(u, out);
  return done(length);
}

step parse_one(std::string_view s, bool utf8, std::vector<input>& out) {
  const std::uint8_t b = byte_at(s, 0);
  if (b == KEY_ESC) return escape(s, out);
  if (b < 0x80) {
    out.push_back(ascii_key(b));
    return done(1);
  }
  if (utf8) return utf8_character(s, out);
  if (const auto c1 = c1_control(b, s, 1, out)) return *c1;
  typed_character(b, out);  // Latin-1 bytes are their own code points
  return done(1);
}

}  // namespace

input_parser::input_parser(bool utf8) : utf8_(utf8) {}

void input_parser::feed(std::string_view bytes, clock::time_point now, std::vector<input>& out) {
  expire(now, out);
  if (bytes.empty()) return;
  last_byte_ = now;
  pending_.append(bytes);
  std::string_view rest = pending_;
  while (!rest.empty()) {
    if (mode_ == mode::skipping) {
      // The rest of an overlong sequence: up to its final byte, or a byte that cannot belong.
      const std::uint8_t b = byte_at(rest, 0);
      if (b >= 0x20 && b <= 0x3F) {
        rest.remove_prefix(1);
        continue;
      }
      mode_ = mode::normal;
      if (b >= 0x40 && b <= 0x7E) rest.remove_prefix(1);
      continue;
    }
    if (mode_ == mode::string) {
      // Dropped as it comes: a string is never kept.
      const string_scan scan = scan_string(rest, utf8_, string_);
      rest.remove_prefix(scan.used);
      if (scan.outcome == string_outcome::waiting) break;
      if (scan.outcome == string_outcome::ended) mode_ = mode::normal;
      continue;
    }
    const step result = parse_one(rest, utf8_, out);
    if (result.what == status::incomplete) break;
    if (result.what == status::overlong) mode_ = mode::skipping;
    if (result.what == status::string) {
      mode_ = mode::string;
      string_ = {};
    }
    rest.remove_prefix(result.used);
  }
  pending_.erase(0, pending_.size() - rest.size());
}

std::optional<input_parser::clock::time_point> input_parser::deadline() const {
  if (pending_.empty() && mode_ == mode::normal) return std::nullopt;
  // A string waits for its end across the gaps of a slow link, an ESC that may begin its ST
  // with it.
  return last_byte_ + (mode_ == mode::string ? STRING_DELAY : ESCAPE_DELAY);
}

void input_parser::expire(clock::time_point now, std::vector<input>& out) {
  const auto due = deadline();
  if (!due || now < *due) return;
  // An ESC left at the end of a string was the string's.
  if (mode_ == mode::normal && pending_.size() == 1 && byte_at(pending_, 0) == KEY_ESC)
    out.push_back(ESC_KEY);
  pending_.clear();
  mode_ = mode::normal;
}

}  // namespace zolt::term
