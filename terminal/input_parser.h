// Turns the bytes a terminal in raw mode sends into PC keystrokes (console/keys.h) and mouse
// reports: control characters, the escape sequences of cursor and function keys (xterm, VT,
// rxvt and Linux console forms, 7-bit or 8-bit), SGR and X10 mouse reports, and UTF-8 or
// Latin-1 text mapped to code page 437. Control strings (a terminal's answers) are dropped. Bytes
// may arrive split anywhere; an ESC or a sequence left unfinished waits for a short escape delay
// before it is resolved, and a control string that has begun waits much longer for its end.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/keys.h"

namespace zolt::term {

struct mouse_input {
  enum class action { press, release, motion };
  action what = action::motion;
  // 0 left, 1 middle, 2 right; -1 when unknown (an X10 release, motion with no button held,
  // the wheel).
  int button = -1;
  // The cell under the pointer, 0-based. It may lie outside the screen.
  int col = 0;
  int row = 0;
  friend bool operator==(const mouse_input&, const mouse_input&) = default;
};

using input = std::variant<key_event, mouse_input>;

class input_parser {
 public:
  using clock = std::chrono::steady_clock;

  // How long a lone ESC or an unfinished sequence waits for the rest of its bytes.
  static constexpr std::chrono::milliseconds ESCAPE_DELAY{25};
  // How long a control string that has begun waits for the rest of its bytes, counted from
  // the last one. Over ssh a terminal's answer comes in pieces tens of milliseconds apart,
  // and a lost packet holds one back for a second or so; no answer is quiet this long. The
  // limit stays for a string no terminal sent, a stray ESC ] (Alt-]): the keys typed after
  // it are lost only until such a pause, and Ctrl-C ends it at once.
  static constexpr std::chrono::milliseconds STRING_DELAY{2000};
  // The longest escape sequence kept; the rest of a longer one is skipped without keeping it.
  static constexpr std::size_t MAX_SEQUENCE = 64;
  // The longest control string (OSC, DCS, SOS, PM, APC) dropped as one; its bytes are never
  // kept, and the bytes after this many are parsed afresh.
  static constexpr std::size_t MAX_STRING = 65536;

  // Where a control string stands, as its bytes are dropped.
  struct string_state {
    std::size_t length = 0;
    int continuation = 0;   // UTF-8 continuation bytes the last character still owes
    std::uint8_t lead = 0;  // that character's first byte
  };

  // utf8: the terminal sends UTF-8; otherwise bytes from 0x80 up are Latin-1.
  explicit input_parser(bool utf8);

  // Parses bytes read at time now and appends the complete inputs to out, in order. What
  // was pending from earlier and whose deadline had passed by now is resolved first.
  void feed(std::string_view bytes, clock::time_point now, std::vector<input>& out);

  // The time at which what is pending (a lone ESC, an unfinished sequence or character, a
  // control string) is to be resolved; none when nothing is pending.
  std::optional<clock::time_point> deadline() const;

  // Resolves what is pending when its deadline has passed by now: a lone ESC becomes the Esc
  // key, the bytes of an unfinished sequence are dropped, a control string ends.
  void expire(clock::time_point now, std::vector<input>& out);

 private:
  bool utf8_;
  // Bytes of the one input not complete yet; never longer than MAX_SEQUENCE.
  std::string pending_;
  // skipping: inside an overlong escape sequence whose start has been dropped; string:
  // inside a control string.
  enum class mode { normal, skipping, string };
  mode mode_ = mode::normal;
  string_state string_;
  clock::time_point last_byte_{};
};

}  // namespace zolt::term
