// The console's input queue: the hold behind a change of the buttons, the bound on a burst,
// reports from off the screen, and Ctrl-C ahead of all of it.
#include "console/input_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "console/mouse_functions.h"
#include "console/poll_rhythm.h"
#include "tests/doubles/scripted_device.h"

namespace zolt {
namespace {

using namespace std::chrono_literals;

constexpr nanos T0 = std::chrono::seconds(5);
constexpr int LINES = 25;

key_event key(char c) {
  return key_event{static_cast<std::uint8_t>(c), 0};
}
mouse_event mouse(int col, std::uint16_t buttons, int row = 3) {
  return mouse_event{col, row, buttons};
}

constexpr key_intake READING{.reading = true};

// What one release lets go: the keys it put in the buffer and the reports for the driver.
struct let_go {
  std::string keys;
  std::vector<mouse_event> reports;
  friend bool operator==(const let_go&, const let_go&) = default;
};

std::ostream& operator<<(std::ostream& os, const let_go& g) {
  os << "keys \"" << g.keys << "\", reports";
  for (const mouse_event& m : g.reports)
    os << " (" << m.col << "," << m.row << ":" << m.buttons << ")";
  return os;
}

// Releases at now and empties the keyboard buffer and the driver's reports.
let_go take(input_queue& q, nanos now, key_intake how = READING) {
  q.release(now, how);
  let_go got;
  while (q.key_in_buffer())
    got.keys += static_cast<char>(q.read_key(ctrl_c::is_key).ch);
  got.reports.assign(q.reports().begin(), q.reports().end());
  mouse_driver driver;
  q.hand_reports(driver);
  return got;
}

void arrive_all(input_queue& q, const std::vector<input_event>& es) {
  q.expect(ctrl_c::ends_program, LINES);
  for (const input_event& e : es)
    q.arrive(e);
}

TEST(input_queue, press_and_release_queued_together_each_meet_a_take) {
  input_queue q;
  arrive_all(q, {mouse(1, 0), mouse(2, 1), mouse(2, 0), mouse(3, 0)});
  EXPECT_EQ(take(q, T0), (let_go{"", {mouse(1, 0), mouse(2, 1)}}));
  EXPECT_EQ(q.held_until(), T0 + BUTTON_SETTLE);
  EXPECT_EQ(take(q, T0 + BUTTON_SETTLE - 1ns), let_go{});
  EXPECT_EQ(take(q, T0 + BUTTON_SETTLE), (let_go{"", {mouse(2, 0)}}));
  const nanos later = T0 + BUTTON_SETTLE;
  EXPECT_EQ(q.held_until(), later + BUTTON_SETTLE);
  EXPECT_EQ(take(q, later + BUTTON_SETTLE), (let_go{"", {mouse(3, 0)}}));
  EXPECT_FALSE(q.holds_input());
  EXPECT_LE(q.held_until(), later + BUTTON_SETTLE);
}

TEST(input_queue, keys_and_motion_wait_behind_a_button_change) {
  input_queue q;
  // Motion with the buttons as they were is no change: all of it comes at once, and motion
  // in a row folds into its last report, keys between or not.
  arrive_all(q, {key('a'), mouse(1, 0), key('b'), mouse(2, 0), mouse(4, 0)});
  EXPECT_EQ(take(q, T0), (let_go{"ab", {mouse(4, 0)}}));
  EXPECT_LE(q.held_until(), T0);

  arrive_all(q, {key('c'), mouse(2, 2), key('d'), mouse(3, 2), mouse(3, 3), key('e'), mouse(3, 0)});
  EXPECT_EQ(take(q, T0), (let_go{"c", {mouse(2, 2)}}));
  // Left pressed while right is held is a change of its own.
  EXPECT_EQ(take(q, T0 + BUTTON_SETTLE), (let_go{"d", {mouse(3, 2), mouse(3, 3)}}));
  EXPECT_EQ(take(q, T0 + 2 * BUTTON_SETTLE), (let_go{"e", {mouse(3, 0)}}));
  EXPECT_FALSE(q.holds_input());
}

TEST(input_queue, a_change_with_nothing_behind_it_holds_nothing_back) {
  input_queue q;
  arrive_all(q, {mouse(1, 1)});
  EXPECT_EQ(take(q, T0), (let_go{"", {mouse(1, 1)}}));
  EXPECT_LE(q.held_until(), T0);
  // The release came in later on its own: the time between was real.
  arrive_all(q, {mouse(1, 0), key('q')});
  EXPECT_EQ(take(q, T0 + 1ms), (let_go{"", {mouse(1, 0)}}));
  EXPECT_EQ(q.held_until(), T0 + 1ms + BUTTON_SETTLE);
  EXPECT_EQ(take(q, T0 + 1ms + BUTTON_SETTLE), (let_go{"q", {}}));
}

// Lets everything go, each hold waited out, with no read of the keys or the driver between;
// returns when the last came.
nanos drain(input_queue& q, nanos now) {
  while (q.holds_input()) {
    now = std::max(now, q.held_until());
    q.release(now, READING);
  }
  return now;
}

TEST(input_queue, a_burst_of_clicks_is_cut_to_the_bound_and_ends_as_the_buttons_do) {
  for (const std::uint16_t last : {std::uint16_t{0}, std::uint16_t{1}}) {
    SCOPED_TRACE(last ? "ends pressed" : "ends released");
    input_queue q;
    q.expect(ctrl_c::ends_program, LINES);
    // Ten thousand clicks, and last a press or not.
    for (int i = 0; i < 10000; ++i) {
      q.arrive(mouse(i % 80, 1));
      q.arrive(mouse(i % 80, 0));
    }
    if (last) q.arrive(mouse(7, 1, 9));
    q.arrive(key('k'));
    EXPECT_EQ(q.take_bells(), 1);
    const nanos end = drain(q, T0);
    // The driver's reports, which nobody asked for meanwhile, are bounded as the line is.
    std::size_t changes = 0;
    std::uint16_t buttons = 0;
    for (const mouse_event& m : q.reports()) {
      changes += m.buttons != buttons;
      buttons = m.buttons;
    }
    EXPECT_LE(changes, input_queue::MAX_BUTTON_CHANGES + 1);
    EXPECT_LE(q.reports().size(), input_queue::MAX_BUTTON_CHANGES);
    EXPECT_EQ(buttons, last);
    EXPECT_EQ(q.buffered_keys(), std::deque<key_event>{key('k')});
    // The key behind the burst waits out the holds of the clicks kept, not of all.
    EXPECT_LE(end - T0, static_cast<long>(input_queue::MAX_BUTTON_CHANGES + 1) * BUTTON_SETTLE);
  }
}

TEST(input_queue, keys_behind_held_reports_are_bounded_too) {
  input_queue q;
  arrive_all(q, {mouse(1, 1), mouse(1, 0)});
  for (std::size_t i = 0; i < 2 * input_queue::MAX_KEYS; ++i)
    q.arrive(key('x'));
  EXPECT_EQ(q.take_bells(), 1);
  drain(q, T0);
  EXPECT_EQ(q.buffered_keys().size(), input_queue::MAX_KEYS);
}

// A line input lets Ctrl-C in as a key; left unread, a full buffer never refuses it, and it
// ends the program when a reader that is no line input comes to it.
TEST(input_queue, ctrl_c_let_in_as_a_key_is_never_refused) {
  input_queue q;
  q.expect(ctrl_c::is_key, LINES);
  for (char c : std::string("abcdefghijklmnopqrst"))
    q.arrive(key(c));
  q.arrive(key_event{KEY_CTRL_C, 0});
  q.release(T0, key_intake{});
  EXPECT_EQ(q.take_bells(), 1);
  EXPECT_EQ(q.buffered_keys().size(), KEY_BUFFER_SIZE + 1);
  for (std::size_t i = 0; i < KEY_BUFFER_SIZE; ++i)
    q.read_key(ctrl_c::ends_program);
  try {
    q.read_key(ctrl_c::ends_program);
    ADD_FAILURE() << "Ctrl-C was read as a key";
  } catch (const program_exit& e) {
    EXPECT_EQ(e.status, CTRL_C_STATUS);
  }
}

TEST(input_queue, a_report_off_the_screen_moves_to_its_edge_and_presses_nothing) {
  const mouse_event up{10, 4, 0}, down{10, 4, 1};
  struct row {
    const char* what;
    std::vector<mouse_event> before;  // taken in first, from the top-left with no button down
    mouse_event report;
    int lines;
    std::optional<mouse_event> kept;
  } rows[] = {
      {"on the screen", {up}, mouse(79, 1, 24), 25, mouse(79, 1, 24)},
      {"on line 42 of 43", {up}, mouse(5, 1, 42), 43, mouse(5, 1, 42)},
      {"a press right of the screen", {up}, mouse(110, 1), 25, mouse(79, 0)},
      {"a press below the mode's last line", {up}, mouse(10, 1, 25), 25, mouse(10, 0, 24)},
      {"a press below the 43 lines", {up}, mouse(10, 1, 47), 43, mouse(10, 0, 42)},
      {"a press past the corner", {up}, mouse(120, 1, 49), 25, mouse(79, 0, 24)},
      {"motion past the right edge", {up}, mouse(95, 0, 7), 25, mouse(79, 0, 7)},
      {"motion off the screen, a button held", {down}, mouse(-1, 1, 5), 25, mouse(0, 1, 5)},
      {"motion along the edge changes nothing",
       {up, mouse(100, 0)},
       mouse(105, 0),
       25,
       std::nullopt},
      {"a release off the screen, at its edge", {down}, mouse(110, 0), 25, mouse(79, 0)},
      // A button that went down off the screen stays up until it is let go.
      {"a press below the screen dragged onto it",
       {up, mouse(10, 1, 27)},
       mouse(12, 1, 20),
       25,
       mouse(12, 0, 20)},
      {"a press right of the screen dragged onto it",
       {up, mouse(90, 1, 5)},
       mouse(70, 1, 5),
       25,
       mouse(70, 0, 5)},
      {"the same after more motion on the screen",
       {up, mouse(90, 1, 5), mouse(70, 1, 5), mouse(60, 1, 6)},
       mouse(50, 1, 7),
       25,
       mouse(50, 0, 7)},
      {"its release, on the screen, changes nothing",
       {up, mouse(90, 1, 5), mouse(70, 1, 5)},
       mouse(70, 0, 5),
       25,
       mouse(70, 0, 5)},
      {"a press on the screen after that release counts",
       {up, mouse(90, 1, 5), mouse(70, 1, 5), mouse(70, 0, 5)},
       mouse(70, 1, 5),
       25,
       mouse(70, 1, 5)},
      {"another button pressed on the screen counts",
       {up, mouse(90, 1, 5)},
       mouse(70, 3, 5),
       25,
       mouse(70, 2, 5)},
      {"a button held onto the screen from it stays down",
       {down, mouse(90, 1, 4)},
       mouse(11, 1, 4),
       25,
       mouse(11, 1, 4)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    pointer_on_screen pointer;
    for (const mouse_event& m : r.before)
      pointer.take(m, r.lines);
    EXPECT_EQ(pointer.take(r.report, r.lines), r.kept);
  }
}

// The whole way through the console, as both devices feed it.
TEST(input_queue, clicks_off_the_screen_flip_nothing_in_the_driver) {
  scripted_device dev;
  console con(dev);
  con.mouse_call(MOUSE_RESET);
  dev.mouse(20, 10, 0);
  con.mouse_call(MOUSE_GET_STATE);
  // A click right of the screen and one below it: no release is counted, the pointer is
  // held on the edge.
  dev.mouse(110, 10, 1).mouse(110, 10, 0).mouse(20, 30, 1).mouse(20, 30, 0);
  con.wait_ticks(2);
  const mouse_regs state = con.mouse_call(MOUSE_GET_STATE);
  EXPECT_EQ(state.bx, 0);
  EXPECT_EQ(state.cx, 20 * 8);
  EXPECT_EQ(state.dx, 24 * 8);
  EXPECT_EQ(con.mouse_call(MOUSE_GET_RELEASES).bx, 0);
  // A drag that leaves the screen and lets go there lets go on the edge.
  dev.mouse(30, 5, 1).mouse(90, 5, 1).mouse(95, 6, 0);
  con.wait_ticks(2);
  const mouse_regs released = con.mouse_call(MOUSE_GET_RELEASES);
  EXPECT_EQ(released.bx, 1);
  EXPECT_EQ(released.cx, 79 * 8);
  EXPECT_EQ(released.dx, 6 * 8);
  // A press below the screen dragged onto it and let go there is no click.
  dev.mouse(20, 27, 1).mouse(20, 20, 1).mouse(21, 20, 1).mouse(21, 20, 0);
  con.wait_ticks(2);
  EXPECT_EQ(con.mouse_call(MOUSE_GET_RELEASES).bx, 0);
  EXPECT_EQ(con.mouse_call(MOUSE_GET_STATE).cx, 21 * 8);
}

TEST(input_queue, ctrl_c_behind_a_burst_of_clicks_ends_the_program_at_once) {
  scripted_device dev;
  console con(dev);
  for (int i = 0; i < 1000; ++i)
    dev.mouse(5, 5, 1).mouse(5, 5, 0);
  dev.key(KEY_CTRL_C);
  try {
    con.read_key();
    ADD_FAILURE() << "Ctrl-C did not end the program";
  } catch (const program_exit& e) {
    EXPECT_EQ(e.status, 130);
  }
  EXPECT_LT(dev.now(), BUTTON_SETTLE);
}

}  // namespace
}  // namespace zolt
