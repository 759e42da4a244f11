#include "menus/pattern_list.h"

#include <algorithm>
#include <array>
#include <optional>

#include "console/keys.h"
#include "console/mouse_functions.h"

namespace zolt {
namespace {

constexpr std::string_view LIST_TITLE = "Games of Zolt";
constexpr int TITLE_ROW = 0;
constexpr int TITLE_COL = 31;
constexpr int RULE_ROW = 3;
constexpr int FIRST_NAME_ROW = 4;
constexpr int LAST_NAME_ROW = FIRST_NAME_ROW + static_cast<int>(BAND_ROWS) - 1;
constexpr std::uint8_t RULE_CHAR = 0xCD;
constexpr std::uint8_t BAR_CHAR = 0xBA;
constexpr std::array<int, 7> BAR_COLUMNS = {0, 12, 25, 38, 51, 64, 79};
constexpr std::size_t ENTRY_WIDTH = 8;

// Each band: the first column of its names, and the first pointer column that chooses it
// (a bar column belongs to the band on its right).
constexpr std::array<int, LIST_BANDS> BAND_NAME_COLUMN = {3, 14, 27, 40, 53, 66};
constexpr std::array<int, LIST_BANDS> BAND_FIRST_POINTER_COLUMN = {0, 12, 25, 38, 51, 64};
constexpr int NO_BAND_COLUMN = 79;
// The pointer's right limit by the number of full bands, n / 21.
constexpr std::array<int, LIST_BANDS> RIGHT_LIMIT_COLUMN = {12, 25, 38, 51, 64, 78};

constexpr int SCREEN_RIGHT_EDGE = 80 * MOUSE_UNITS_PER_CELL - 1;

void put(console& con, int row, int col, std::uint8_t ch, std::uint8_t attr) {
  con.set_cursor(row, col);
  con.write_char_attr(ch, attr, 1);
}

// The band a pointer column chooses, or -1 for none.
int band_of_column(int col) {
  if (col < 0 || col >= NO_BAND_COLUMN) return -1;
  int band = 0;
  while (band + 1 < static_cast<int>(LIST_BANDS) && col >= BAND_FIRST_POINTER_COLUMN[band + 1])
    ++band;
  return band;
}

// Moves the highlight from current to next, both names on the screen.
void move_highlight(console& con, const pattern_catalogue& cat, std::size_t& current,
                    std::size_t next) {
  draw_list_entry(con, current, cat.pattern_list[current], LIST_NAME_ATTR);
  current = next;
  draw_list_entry(con, current, cat.pattern_list[current], LIST_HIGHLIGHT_ATTR);
  con.set_cursor(LIST_PARKED_ROW, LIST_PARKED_COL);
}

// What a key does on the list screen: the arrows move the highlight up and down within a
// band, left and right to the same row of the next band (or its last name); Home and End go
// to the first and the last name; Enter confirms and Esc goes back without a pick. An arrow
// that cannot move is silent; any other key rings the bell.
struct key_outcome {
  enum class what { move, stay, refuse, confirm, back } action;
  std::size_t next = 0;
};

key_outcome list_key(const key_event& key, std::size_t current, std::size_t n) {
  using what = key_outcome::what;
  if (key.ch == KEY_ENTER) return {what::confirm};
  if (key.ch == KEY_ESC) return {what::back};
  if (key.ch != 0) return {what::refuse};
  std::size_t next = current;
  const std::size_t row = current % BAND_ROWS;
  const std::size_t band_start = current - row;
  switch (key.scan) {
    case SCAN_UP:
      if (row > 0) next = current - 1;
      break;
    case SCAN_DOWN:
      if (row + 1 < BAND_ROWS && current + 1 < n) next = current + 1;
      break;
    case SCAN_LEFT:
      if (band_start > 0) next = current - BAND_ROWS;
      break;
    case SCAN_RIGHT:
      if (band_start + BAND_ROWS < n) next = std::min(current + BAND_ROWS, n - 1);
      break;
    case SCAN_HOME:
      next = 0;
      break;
    case SCAN_END:
      if (n > 0) next = n - 1;
      break;
    default:
      return {what::refuse};
  }
  return next == current ? key_outcome{what::stay} : key_outcome{what::move, next};
}

// Acts on a key; the pick when the key ends the choice (nullopt inside for Esc).
std::optional<std::optional<std::size_t>> take_key(console& con, const pattern_catalogue& cat,
                                                   std::size_t& current, std::size_t n) {
  const key_outcome o = list_key(con.read_keystroke(), current, n);
  switch (o.action) {
    case key_outcome::what::confirm:
      return std::optional<std::size_t>(current);
    case key_outcome::what::back:
      return std::optional<std::size_t>();
    case key_outcome::what::move:
      move_highlight(con, cat, current, o.next);
      break;
    case key_outcome::what::refuse:
      con.ring_bell();
      break;
    case key_outcome::what::stay:
      break;
  }
  return std::nullopt;
}

// The highlight follows the pointer whenever the pointer moves to another name, and the keys
// whenever one moves it: whichever moved last. A release of the left button confirms.
std::optional<std::size_t> pick_with_mouse(console& con, const pattern_catalogue& cat,
                                           std::size_t n, std::size_t current) {
  const console::key_reader reads_keys(con);
  const int rows = static_cast<int>(std::min<std::size_t>(n, BAND_ROWS - 1));
  con.mouse_call(MOUSE_SET_Y_RANGE, 0, FIRST_NAME_ROW * MOUSE_UNITS_PER_CELL,
                 static_cast<std::uint16_t>((FIRST_NAME_ROW + rows) * MOUSE_UNITS_PER_CELL));
  const int right = n == LIST_CAPACITY ? SCREEN_RIGHT_EDGE
                                       : RIGHT_LIMIT_COLUMN[n / BAND_ROWS] * MOUSE_UNITS_PER_CELL;
  con.mouse_call(MOUSE_SET_X_RANGE, 0, 3 * MOUSE_UNITS_PER_CELL, static_cast<std::uint16_t>(right));
  con.mouse_call(MOUSE_SET_POSITION, 0, 4, 4);
  // Releases counted before the list appeared (clicks during a run, say) are not a pick.
  con.mouse_call(MOUSE_GET_RELEASES, 0);

  // The name under the pointer when last looked at; -1 for none yet. The ranges have put the
  // pointer on the first name: a pick that starts on another keeps its highlight there until
  // the pointer moves to a name.
  long pointed = current == 0 ? -1 : 0;
  while (true) {
    const mouse_regs state = con.mouse_call(MOUSE_GET_STATE);
    const int band = band_of_column(state.cx / MOUSE_UNITS_PER_CELL);
    long index = -2;  // off every name
    if (band >= 0) {
      index =
          static_cast<long>(BAND_ROWS) * band + state.dx / MOUSE_UNITS_PER_CELL - FIRST_NAME_ROW;
      if (index < 0 || static_cast<std::size_t>(index) >= n) index = -2;
    }
    if (index != pointed) {
      pointed = index;
      if (index >= 0 && static_cast<std::size_t>(index) != current)
        move_highlight(con, cat, current, static_cast<std::size_t>(index));
    }
    if (con.mouse_call(MOUSE_GET_RELEASES, 0).bx != 0) return current;
    // The polls above have taken in what was typed meanwhile.
    if (con.key_in_buffer()) {
      if (const auto picked = take_key(con, cat, current, n)) return *picked;
    }
  }
}

// Without a mouse, the keys alone.
std::optional<std::size_t> pick_with_keys(console& con, const pattern_catalogue& cat, std::size_t n,
                                          std::size_t current) {
  while (true) {
    if (const auto picked = take_key(con, cat, current, n)) return *picked;
  }
}

}  // namespace

void draw_pattern_list(console& con, const pattern_catalogue& cat) {
  for (std::size_t i = 0; i < LIST_TITLE.size(); ++i)
    put(con, TITLE_ROW, TITLE_COL + static_cast<int>(i), static_cast<std::uint8_t>(LIST_TITLE[i]),
        LIST_FRAME_ATTR);
  con.set_cursor(RULE_ROW, 0);
  con.write_char_attr(RULE_CHAR, LIST_FRAME_ATTR, screen::COLUMNS);
  const std::size_t shown = std::min(cat.pattern_list.size(), LIST_CAPACITY);
  for (std::size_t k = 0; k < shown; ++k)
    draw_list_entry(con, k, cat.pattern_list[k], k == 0 ? LIST_HIGHLIGHT_ATTR : LIST_NAME_ATTR);
  for (int row = FIRST_NAME_ROW; row <= LAST_NAME_ROW; ++row)
    for (int col : BAR_COLUMNS)
      put(con, row, col, BAR_CHAR, LIST_FRAME_ATTR);
}

void draw_list_entry(console& con, std::size_t index, std::string_view name, std::uint8_t attr) {
  if (index >= LIST_CAPACITY) return;
  const int row = FIRST_NAME_ROW + static_cast<int>(index % BAND_ROWS);
  const int col = BAND_NAME_COLUMN[index / BAND_ROWS];
  const std::string_view base = name.substr(0, std::min(name.find('.'), ENTRY_WIDTH));
  for (std::size_t i = 0; i < ENTRY_WIDTH; ++i)
    put(con, row, col + static_cast<int>(i),
        i < base.size() ? static_cast<std::uint8_t>(base[i]) : ' ', attr);
}

std::optional<std::string> pick_pattern(console& con, pattern_catalogue& cat, std::size_t count) {
  const std::size_t n = std::min({count, cat.pattern_list.size(), LIST_CAPACITY});
  // The list was drawn with its first name highlighted.
  std::size_t start = 0;
  const auto shown = cat.pattern_list.begin() + static_cast<std::ptrdiff_t>(n);
  if (const auto named = std::find(cat.pattern_list.begin(), shown, cat.next_pick);
      !cat.next_pick.empty() && named != shown)
    move_highlight(con, cat, start, static_cast<std::size_t>(named - cat.pattern_list.begin()));
  cat.next_pick.clear();
  const std::optional<std::size_t> picked = con.has_mouse_driver()
                                                ? pick_with_mouse(con, cat, n, start)
                                                : pick_with_keys(con, cat, n, start);
  if (!picked) return std::nullopt;
  return n == 0 ? std::string() : cat.pattern_list[*picked];
}

}  // namespace zolt
