#include "kit/window.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <string>

#include "console/format.h"
#include "console/keys.h"

namespace zolt {

namespace {

// The double-line frame, code page 437.
constexpr std::uint8_t FRAME_TOP_LEFT = 201;
constexpr std::uint8_t FRAME_TOP_RIGHT = 187;
constexpr std::uint8_t FRAME_BOTTOM_LEFT = 200;
constexpr std::uint8_t FRAME_BOTTOM_RIGHT = 188;
constexpr std::uint8_t FRAME_HORIZONTAL = 205;
constexpr std::uint8_t FRAME_VERTICAL = 186;

}  // namespace

struct window_state {
  window_kit* kit;  // null once the window is closed or its kit is gone
  console* con;
  int top;  // the frame's top-left corner on the screen
  int left;
  int width;  // the interior
  int height;
  std::uint8_t text_attr;
  std::uint8_t border_attr;
  int saved_cursor_row;
  int saved_cursor_col;
  std::vector<screen_cell> saved;  // the covered cells, row by row
  int row = 0;                     // the window's cursor, interior position
  int col = 0;
  bool synced = false;

  int bottom() const { return top + height + 1; }
  int right() const { return left + width + 1; }
  bool covers(int r, int c) const { return r >= top && r <= bottom() && c >= left && c <= right(); }
  // REQUIRES: covers(r, c).
  screen_cell& saved_at(int r, int c) { return saved[(r - top) * (width + 2) + (c - left)]; }
};

namespace {

// The open window a handle holds, or null (asserting) when it holds none.
window_state* live(std::unique_ptr<window_state>& state) {
  const bool open = state && state->kit;
  assert(open && "operation on a closed window");
  return open ? state.get() : nullptr;
}

screen_cell interior_cell(const window_state& s, int row, int col) {
  return s.con->get_cell(s.top + 1 + row, s.left + 1 + col);
}

void put_interior(window_state& s, int row, int col, std::uint8_t ch) {
  s.con->put_cell(s.top + 1 + row, s.left + 1 + col, {ch, s.text_attr});
}

void blank_row(window_state& s, int row) {
  for (int c = 0; c < s.width; ++c)
    put_interior(s, row, c, ' ');
}

void copy_row(window_state& s, int from, int to) {
  for (int c = 0; c < s.width; ++c)
    s.con->put_cell(s.top + 1 + to, s.left + 1 + c, interior_cell(s, from, c));
}

// A synchronised window takes the hardware cursor along with its own.
void follow(window_state& s) {
  if (s.synced) s.con->set_cursor(s.top + 1 + s.row, s.left + 1 + s.col);
}

// Writes ch at the cursor and advances it, or drops ch at the right edge.
void write_char(window_state& s, std::uint8_t ch) {
  if (s.col < s.width) {
    put_interior(s, s.row, s.col, ch);
    ++s.col;
  }
  follow(s);
}

void new_line(window_state& s) {
  s.col = 0;
  if (s.row + 1 < s.height) {
    ++s.row;
  } else {
    for (int r = 0; r + 1 < s.height; ++r)
      copy_row(s, r + 1, r);
    blank_row(s, s.height - 1);
  }
  follow(s);
}

// Steps the cursor back over the last echoed character and blanks it.
void unecho(window_state& s) {
  --s.col;
  put_interior(s, s.row, s.col, ' ');
  follow(s);
}

}  // namespace

// window -----------------------------------------------------------------------------------

window::window() = default;
window::window(std::unique_ptr<window_state> state) : state_(std::move(state)) {}
window::window(window&& other) noexcept = default;

window& window::operator=(window&& other) noexcept {
  if (this != &other) {
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

window::~window() {
  close();
}

bool window::is_open() const {
  return state_ && state_->kit;
}

void window::close() {
  if (!state_) return;
  if (state_->kit) state_->kit->close(*state_);
  state_.reset();
}

// window_kit -------------------------------------------------------------------------------

window_kit::~window_kit() {
  assert(stack_.empty() && "a window outlives its kit");
  // Windows left open die with the kit; their handles then do nothing.
  for (window_state* s : stack_)
    s->kit = nullptr;
}

window window_kit::wn_open(int /*page*/, int row, int col, int width, int height,
                           std::uint8_t text_attr, std::uint8_t border_attr) {
  assert(width >= 1 && height >= 1);
  auto s = std::make_unique<window_state>(window_state{
      .kit = this,
      .con = &con_,
      .top = row,
      .left = col,
      .width = std::max(width, 1),
      .height = std::max(height, 1),
      .text_attr = text_attr,
      .border_attr = border_attr,
      .saved_cursor_row = con_.view().cursor_row(),
      .saved_cursor_col = con_.view().cursor_col(),
      .saved = {},
  });
  s->saved.reserve(static_cast<std::size_t>((s->width + 2) * (s->height + 2)));
  for (int r = s->top; r <= s->bottom(); ++r) {
    for (int c = s->left; c <= s->right(); ++c) {
      s->saved.push_back(con_.get_cell(r, c));
      std::uint8_t ch = ' ';
      std::uint8_t attr = border_attr;
      const bool top_edge = r == s->top;
      const bool bottom_edge = r == s->bottom();
      const bool side = c == s->left || c == s->right();
      if (top_edge || bottom_edge) {
        if (c == s->left) {
          ch = top_edge ? FRAME_TOP_LEFT : FRAME_BOTTOM_LEFT;
        } else if (c == s->right()) {
          ch = top_edge ? FRAME_TOP_RIGHT : FRAME_BOTTOM_RIGHT;
        } else {
          ch = FRAME_HORIZONTAL;
        }
      } else if (side) {
        ch = FRAME_VERTICAL;
      } else {
        attr = text_attr;
      }
      con_.put_cell(r, c, {ch, attr});
    }
  }
  stack_.push_back(s.get());
  return window(std::move(s));
}

std::uint8_t window_kit::read_key() {
  return con_.read_key();
}

std::uint8_t window_kit::read_key(const window& w, std::span<const window_line> lines) {
  assert(w.is_open() && "operation on a closed window");
  std::vector<click_target> targets;
  if (const window_state* s = w.is_open() ? w.state_.get() : nullptr) {
    for (const window_line& line : lines) {
      if (line.row < 0 || line.row >= s->height) continue;
      std::string shown;
      for (int c = 0; c < s->width; ++c)
        shown += static_cast<char>(interior_cell(*s, line.row, c).ch);
      if (shown.find(line.text) == std::string::npos) continue;
      const int row = s->top + 1 + line.row;
      targets.push_back({row, s->left + 1, s->left + s->width, line.key});
    }
  }
  return con_.read_key(targets);
}

void window_kit::close(window_state& s) {
  const auto it = std::find(stack_.begin(), stack_.end(), &s);
  assert(it != stack_.end());
  if (it == stack_.end()) return;
  assert(it + 1 == stack_.end() && "windows close in stack order");

  // Closing a window below others must leave them intact: where one of them covers a
  // cell, the lowest of them saved this window's cell there, and takes the cell beneath
  // instead; elsewhere the cell goes back on the screen. On the top window that is a
  // plain restore.
  const auto above_begin = it + 1;
  for (int r = s.top; r <= s.bottom(); ++r) {
    for (int c = s.left; c <= s.right(); ++c) {
      const auto over = std::find_if(above_begin, stack_.end(),
                                     [&](const window_state* a) { return a->covers(r, c); });
      if (over != stack_.end()) {
        (*over)->saved_at(r, c) = s.saved_at(r, c);
      } else {
        con_.put_cell(r, c, s.saved_at(r, c));
      }
    }
  }
  // Likewise the cursor: the window above now returns it to where it stood before this one.
  if (above_begin != stack_.end()) {
    (*above_begin)->saved_cursor_row = s.saved_cursor_row;
    (*above_begin)->saved_cursor_col = s.saved_cursor_col;
  } else {
    con_.set_cursor(s.saved_cursor_row, s.saved_cursor_col);
  }
  stack_.erase(it);
  s.kit = nullptr;
}

// Window operations ------------------------------------------------------------------------

void wn_sync(window& w, bool on) {
  if (window_state* s = live(w.state_)) s->synced = on;
}

void wn_title(window& w, std::string_view text) {
  window_state* s = live(w.state_);
  if (!s) return;
  const int start = s->left + (s->width + 2) / 2 - static_cast<int>(text.size()) / 2;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = start + static_cast<int>(i);
    if (c > s->left && c < s->right())
      s->con->put_cell(s->top, c, {static_cast<std::uint8_t>(text[i]), s->border_attr});
  }
}

void wn_insrow(window& w, int row) {
  window_state* s = live(w.state_);
  if (!s) return;
  assert(row >= 0 && row < s->height);
  if (row < 0 || row >= s->height) return;
  for (int r = s->height - 1; r > row; --r)
    copy_row(*s, r - 1, r);
  blank_row(*s, row);
}

void wn_printf(window& w, const char* format, ...) {
  window_state* s = live(w.state_);
  if (!s) return;
  std::va_list args;
  va_start(args, format);
  const std::string text = vformat(format, args);
  va_end(args);
  for (char ch : text) {
    if (ch == '\n') {
      new_line(*s);
    } else {
      write_char(*s, static_cast<std::uint8_t>(ch));
    }
  }
}

void wn_locate(window& w, int row, int col) {
  window_state* s = live(w.state_);
  if (!s) return;
  s->row = std::clamp(row, 0, s->height - 1);
  s->col = std::clamp(col, 0, s->width);
  follow(*s);
}

void wn_close(window& w) {
  live(w.state_);
  w.close();
}

namespace {

// Tells the device for as long as a line input waits, however it ends (Ctrl-C ends the
// program from inside it).
class line_input_waits {
 public:
  line_input_waits(console& con, std::size_t capacity) : con_(con) {
    con_.line_input(true, capacity);
  }
  ~line_input_waits() { con_.line_input(false, 0); }
  line_input_waits(const line_input_waits&) = delete;
  line_input_waits& operator=(const line_input_waits&) = delete;

 private:
  console& con_;
};

}  // namespace

std::string wn_gets(window& w, std::size_t capacity) {
  std::string text;
  window_state* s = live(w.state_);
  if (!s) return text;
  const line_input_waits waits(*s->con, capacity);
  // The echo runs from the starting column to the right edge and always shows the first
  // characters of the text, as many as fit: so a character removed beyond the echo blanks
  // nothing.
  const std::size_t echo_room = static_cast<std::size_t>(s->width - s->col);
  for (;;) {
    const key_event stroke = s->con->read_keystroke(ctrl_c::is_key);
    // The Delete key has no character; it acts as DEL does.
    const std::uint8_t key = stroke.ch == 0 && stroke.scan == SCAN_DEL ? KEY_DEL : stroke.ch;
    if (key == KEY_ENTER || key == KEY_ESC) break;
    if (key >= 32 && key <= 126) {
      if (text.size() >= capacity) {
        s->con->ring_bell();
        continue;
      }
      text += static_cast<char>(key);
      if (text.size() <= echo_room) write_char(*s, key);
    } else if (key == KEY_BACKSPACE || key == KEY_DEL) {
      if (text.empty()) continue;
      if (text.size() <= echo_room) unecho(*s);
      text.pop_back();
    } else if (key == KEY_CTRL_X || key == KEY_CTRL_U || key == KEY_CTRL_C) {
      // Ctrl-C on an empty field is still the way out of the program: a field that refuses
      // an empty text would otherwise hold the user.
      if (key == KEY_CTRL_C && text.empty()) s->con->control_break();
      for (std::size_t shown = std::min(text.size(), echo_room); shown > 0; --shown)
        unecho(*s);
      text.clear();
    }
  }
  new_line(*s);
  return text;
}

}  // namespace zolt
