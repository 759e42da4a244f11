#include "console/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <utility>

#include "console/keys.h"
#include "console/mouse_functions.h"
#include "console/poll_rhythm.h"
#include "tests/doubles/scripted_device.h"
#include "tests/support/screen_text.h"

namespace zolt {
namespace {

using testing::row_text;

struct console_fixture : ::testing::Test {
  scripted_device dev;
  console con{dev};

  void tall() {
    con.mode = display_mode::from_probe(1);
    con.set_tall_mode();
  }
  bool all_cells(int lines, screen_cell want) const {
    for (int r = 0; r < lines; ++r)
      for (int c = 0; c < screen::COLUMNS; ++c)
        if (!(con.view().at(r, c) == want)) return false;
    return true;
  }
};

TEST_F(console_fixture, probe_answers_from_the_display) {
  EXPECT_EQ(con.probe_display(), 1);
  dev.set_tall_display(false);
  EXPECT_EQ(con.probe_display(), 0);
}

TEST_F(console_fixture, clear_screen_blanks_every_visible_line_and_parks_the_cursor) {
  tall();
  con.print("junk");
  con.clear_screen(0x11);
  EXPECT_EQ(con.view().lines(), 43);
  EXPECT_TRUE(all_cells(43, {' ', 0x11}));
  EXPECT_EQ(con.view().cursor_row(), 1);
  EXPECT_EQ(con.view().cursor_col(), 0);

  // The list screen: 25 lines while row_limit is 44 writes past the screen, harmlessly.
  con.set_text_mode();
  con.clear_screen(0x13);
  EXPECT_EQ(con.view().lines(), 25);
  EXPECT_TRUE(all_cells(25, {' ', 0x13}));
}

TEST_F(console_fixture, tall_mode_without_ega_changes_nothing) {
  con.mode = display_mode::from_probe(0);
  con.set_text_mode();
  con.clear_screen(0x11);
  con.set_cursor(5, 7);
  con.print("x");
  const screen before = con.view();
  con.set_tall_mode();
  EXPECT_EQ(con.view(), before);
}

TEST_F(console_fixture, set_cursor_keeps_the_low_eight_bits_and_a_low_row_hides_it) {
  con.set_cursor(256 + 3, 512 + 9);
  EXPECT_EQ(con.view().cursor_row(), 3);
  EXPECT_EQ(con.view().cursor_col(), 9);
  EXPECT_TRUE(con.view().cursor_visible());
  con.set_cursor(26, 1);
  EXPECT_FALSE(con.view().cursor_visible());
  const screen before = con.view();
  con.put_char('x');  // written off the screen: nothing visible changes
  for (int r = 0; r < 25; ++r)
    EXPECT_EQ(row_text(con.view(), r), row_text(before, r));
}

TEST_F(console_fixture, write_char_attr_runs_in_reading_order_and_leaves_the_cursor) {
  con.set_cursor(3, 78);
  con.write_char_attr(0xCD, 0x1C, 5);
  EXPECT_EQ(con.view().at(3, 78), (screen_cell{0xCD, 0x1C}));
  EXPECT_EQ(con.view().at(3, 79), (screen_cell{0xCD, 0x1C}));
  EXPECT_EQ(con.view().at(4, 2), (screen_cell{0xCD, 0x1C}));
  EXPECT_EQ(con.view().at(4, 3).ch, ' ');
  EXPECT_EQ(con.view().cursor_row(), 3);
  EXPECT_EQ(con.view().cursor_col(), 78);
}

TEST_F(console_fixture, stream_writes_at_the_cursor_in_its_own_attribute) {
  con.clear_screen(0x11);
  con.set_cursor(2, 5);
  con.printf("%s Y/N %d\n", "Again?", 7);
  EXPECT_EQ(row_text(con.view(), 2), "     Again? Y/N 7");
  EXPECT_EQ(con.view().at(2, 5).attr, STREAM_ATTR);
  EXPECT_EQ(con.view().at(2, 4).attr, 0x11);
  EXPECT_EQ(con.view().cursor_row(), 3);
  EXPECT_EQ(con.view().cursor_col(), 0);
}

TEST_F(console_fixture, stream_wraps_and_scrolls_like_the_teletype) {
  con.clear_screen(0x11);
  // Wrap from the last column to the next line.
  con.set_cursor(1, 78);
  con.print("abc");
  EXPECT_EQ(con.view().at(1, 79).ch, 'b');
  EXPECT_EQ(con.view().at(2, 0).ch, 'c');
  // A character in the bottom-right corner does not scroll; the next one does.
  con.set_cursor(24, 79);
  con.put_char('*');
  EXPECT_EQ(con.view().at(24, 79).ch, '*');
  EXPECT_EQ(con.view().at(1, 79).ch, 'b');
  con.put_char('z');
  EXPECT_EQ(con.view().at(23, 79).ch, '*');
  EXPECT_EQ(con.view().at(24, 0).ch, 'z');
  EXPECT_EQ(con.view().at(0, 79).ch, 'b');
  // A new line on the last line scrolls too.
  con.set_cursor(24, 0);
  con.print("end\n");
  EXPECT_EQ(row_text(con.view(), 23), "end");
  EXPECT_EQ(con.view().cursor_row(), 24);
}

TEST_F(console_fixture, bell_changes_nothing_on_the_screen) {
  const screen before = con.view();
  con.ring_bell();
  EXPECT_EQ(dev.bells(), 1);
  EXPECT_EQ(con.view(), before);
}

TEST_F(console_fixture, wait_ticks_lasts_between_n_minus_one_and_n_periods) {
  struct row {
    nanos start;
    std::int32_t n;
  };
  const nanos tick = time_of_tick(1);
  for (const row& r : {row{nanos{0}, 10}, row{tick / 2, 10}, row{time_of_tick(5) - nanos{1}, 1},
                       row{time_of_tick(1'000'000) + nanos{7}, 255}}) {
    SCOPED_TRACE(r.start.count());
    scripted_device d;
    console c(d);
    d.advance(r.start);
    c.wait_ticks(r.n);
    const nanos took = d.now() - r.start;
    EXPECT_GT(took, (r.n - 1) * time_of_tick(1) - nanos{2});
    EXPECT_LE(took, r.n * time_of_tick(1) + nanos{1});
    EXPECT_EQ(ticks_at(d.now()), ticks_at(r.start) + r.n);
  }
  for (std::int32_t n : {0, -1, -100000}) {
    const nanos before = dev.now();
    con.wait_ticks(n);
    EXPECT_EQ(dev.now(), before);
  }
  EXPECT_TRUE(dev.waits().empty());
}

TEST_F(console_fixture, keys_typed_during_a_pause_wait_in_order) {
  dev.at_tick(2).key('a').at_tick(3).key('b');
  con.wait_ticks(10);
  EXPECT_EQ(ticks_at(dev.now()), 10);
  EXPECT_NE(con.key_waiting(), 0);
  EXPECT_EQ(con.read_key(), 'a');
  EXPECT_EQ(con.read_key(), 'b');
  EXPECT_EQ(con.key_waiting(), 0);
}

TEST_F(console_fixture, the_screen_is_shown_before_every_wait) {
  con.clear_screen(0x11);
  con.print("shown?");
  dev.at(std::chrono::seconds(1)).key('k');
  EXPECT_EQ(con.read_key(), 'k');
  ASSERT_TRUE(dev.shown());
  EXPECT_EQ(row_text(*dev.shown(), 1), "shown?");

  con.print(" again");
  con.wait_ticks(1);
  EXPECT_EQ(row_text(*dev.shown(), 1), "shown? again");
}

TEST_F(console_fixture, read_key_echo_echoes_and_splits_keys_without_a_character) {
  dev.key('q').special_key(SCAN_UP).key('\r');
  con.set_cursor(1, 1);
  EXPECT_EQ(con.read_key_echo(), 'q');
  EXPECT_EQ(con.read_key_echo(), 0);
  EXPECT_NE(con.key_waiting(), 0);  // the scan code is still to come
  EXPECT_EQ(con.read_key_echo(), SCAN_UP);
  EXPECT_EQ(row_text(con.view(), 1), std::string(" q\0H", 4));  // the 0 echoes as a blank cell
  EXPECT_EQ(con.read_key_echo(), '\r');                         // a carriage return echoes as one
  EXPECT_EQ(con.view().cursor_col(), 0);
}

TEST_F(console_fixture, read_key_is_silent_and_gives_zero_for_keys_without_a_character) {
  dev.special_key(SCAN_DOWN).key('a');
  const screen before = con.view();
  EXPECT_EQ(con.read_key(), 0);
  EXPECT_EQ(con.read_key(), 'a');
  EXPECT_EQ(con.view(), before);
}

TEST_F(console_fixture, discard_key_drops_at_most_one_typed_ahead_key) {
  con.set_cursor(1, 0);
  con.discard_key();  // nothing pending: returns without waiting
  EXPECT_TRUE(dev.waits().empty());
  dev.keys("xy");
  con.discard_key();
  EXPECT_EQ(row_text(con.view(), 1), "x");
  EXPECT_EQ(con.read_key_echo(), 'y');
}

// Whatever the program is doing when Ctrl-C comes in, reading keys or not, it ends with 130.
TEST_F(console_fixture, ctrl_c_ends_the_program_wherever_it_comes_in) {
  using op = void (*)(console&);
  const op ops[] = {[](console& c) { c.key_waiting(); },
                    [](console& c) { c.read_key_echo(); },
                    [](console& c) { c.discard_key(); },
                    [](console& c) { c.read_key(); },
                    [](console& c) { c.wait_ticks(2); },
                    [](console& c) {
                      c.mouse_call(MOUSE_RESET);
                      while (true)
                        c.mouse_call(MOUSE_GET_STATE);
                    }};
  for (op f : ops) {
    scripted_device d;
    console c(d);
    d.key('a').key(KEY_CTRL_C);
    try {
      f(c);
      ADD_FAILURE() << "Ctrl-C did not end the program";
    } catch (const program_exit& e) {
      EXPECT_EQ(e.status, 130);
    }
  }
}

TEST_F(console_fixture, the_keyboard_buffer_refuses_the_sixteenth_key_with_the_bell) {
  // Twenty keys come at once, as a paste does or a key held down during a pause.
  for (char c : std::string("abcdefghijklmnopqrst"))
    dev.key(static_cast<std::uint8_t>(c));
  con.wait_ticks(1);
  EXPECT_EQ(dev.bells(), 1);  // one bell for all that were refused at once
  std::string read;
  for (int i = 0; i < 15; ++i)
    read += static_cast<char>(con.read_key());
  EXPECT_EQ(read, "abcdefghijklmno");
  // Room made later takes keys again.
  dev.key('z');
  EXPECT_EQ(con.read_key(), 'z');
  EXPECT_EQ(dev.bells(), 1);
  // A full buffer never keeps Ctrl-C out.
  for (char c : std::string("abcdefghijklmnopqrst"))
    dev.key(static_cast<std::uint8_t>(c));
  dev.key(KEY_CTRL_C);
  try {
    con.wait_ticks(1);
    ADD_FAILURE() << "Ctrl-C was refused";
  } catch (const program_exit& e) {
    EXPECT_EQ(e.status, 130);
  }
}

// Keys that come at once to a reader that waits (a paste) are read as they come: the
// buffer's limit is for keys that wait while nobody reads them.
TEST_F(console_fixture, a_waiting_reader_takes_a_whole_burst) {
  const std::string burst = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  using read = std::uint8_t (*)(console&);
  const std::pair<const char*, read> readers[] = {
      {"read_key", [](console& c) { return c.read_key(); }},
      {"read_key_echo", [](console& c) { return c.read_key_echo(); }},
      {"read_keystroke", [](console& c) { return c.read_keystroke(ctrl_c::is_key).ch; }},
  };
  for (const auto& [name, f] : readers) {
    SCOPED_TRACE(name);
    scripted_device d;
    console c(d);
    for (const char ch : burst)
      d.key(static_cast<std::uint8_t>(ch));
    std::string got;
    for (std::size_t i = 0; i < burst.size(); ++i)
      got += static_cast<char>(f(c));
    EXPECT_EQ(got, burst);
    EXPECT_EQ(d.bells(), 0);
  }
  // Keys read from the burst are gone; the rest of it waits unread, and the buffer takes
  // no more until they are read.
  for (const char ch : burst)
    dev.key(static_cast<std::uint8_t>(ch));
  EXPECT_EQ(con.read_key(), 'a');
  dev.key('!');
  con.wait_ticks(1);
  EXPECT_EQ(dev.bells(), 1);
  std::string rest;
  while (con.key_waiting())
    rest += static_cast<char>(con.read_key());
  EXPECT_EQ(rest, burst.substr(1));
}

// A screen that polls the mouse and reads the keys (the list, the editor) takes a burst
// whole; keys that come when it is gone count against the buffer again.
TEST_F(console_fixture, polls_of_a_screen_that_reads_keys_take_a_whole_burst) {
  const std::string burst = "abcdefghijklmnopqrst";
  con.mouse_call(MOUSE_RESET);
  {
    const console::key_reader reads_keys(con);
    for (const char ch : burst)
      dev.key(static_cast<std::uint8_t>(ch));
    con.mouse_call(MOUSE_GET_STATE);
    // With the buffer past its room, a poll leaves what comes next in the terminal.
    dev.key('X').key('Y').key('Z');
    con.mouse_call(MOUSE_GET_RELEASES);
    EXPECT_TRUE(con.key_in_buffer());
    std::string read;
    for (std::size_t i = 0; i < burst.size() + 3; ++i)
      read += static_cast<char>(con.read_key());
    EXPECT_EQ(read, burst + "XYZ");
    EXPECT_EQ(dev.bells(), 0);
  }
  for (const char ch : burst)
    dev.key(static_cast<std::uint8_t>(ch));
  con.mouse_call(MOUSE_GET_STATE);
  EXPECT_EQ(dev.bells(), 1);
  std::string read;
  while (con.key_waiting())
    read += static_cast<char>(con.read_key());
  EXPECT_EQ(read, burst.substr(0, KEY_BUFFER_SIZE));
}

// A line input reads Ctrl-C as a key; one it leaves behind still ends the program when a
// reader that is no line input comes to it.
TEST_F(console_fixture, ctrl_c_is_a_key_only_to_the_reader_that_asks) {
  dev.key('a').key(KEY_CTRL_C).key('\r').key(KEY_CTRL_C);
  EXPECT_EQ(con.read_keystroke(ctrl_c::is_key).ch, 'a');
  EXPECT_EQ(con.read_keystroke(ctrl_c::is_key).ch, KEY_CTRL_C);
  EXPECT_EQ(con.read_keystroke(ctrl_c::is_key).ch, '\r');
  EXPECT_NE(con.key_waiting(), 0);
  try {
    con.read_key();
    ADD_FAILURE() << "Ctrl-C was read as a key";
  } catch (const program_exit& e) {
    EXPECT_EQ(e.status, 130);
  }
}

// Mouse driver -----------------------------------------------------------------------------

TEST_F(console_fixture, mouse_motion_while_nobody_asks_keeps_every_release) {
  // Thousands of reports between two polls: the driver ends where the last one left it,
  // and counts each release where it happened.
  con.mouse_call(MOUSE_RESET);
  for (int i = 0; i < 5000; ++i)
    dev.mouse(i % 80, 3);
  dev.mouse(10, 4, 1).mouse(11, 4, 1).mouse(12, 4, 0).mouse(13, 5, 0).mouse(14, 6, 0);
  dev.mouse(20, 7, 1).mouse(21, 7, 0).mouse(30, 8, 0).mouse(31, 9, 0);
  con.wait_ticks(1);
  const mouse_regs state = con.mouse_call(MOUSE_GET_STATE);
  EXPECT_EQ(state.cx, 31 * 8);
  EXPECT_EQ(state.dx, 9 * 8);
  const mouse_regs released = con.mouse_call(MOUSE_GET_RELEASES);
  EXPECT_EQ(released.bx, 2);
  EXPECT_EQ(released.cx, 21 * 8);
  EXPECT_EQ(released.dx, 7 * 8);
}

// Function 5 counts each button's presses, where the last one was, until it is asked about
// that button; a reset clears every count.
TEST_F(console_fixture, mouse_presses_are_counted_for_each_button) {
  con.mouse_call(MOUSE_RESET);
  dev.mouse(1, 2, 1).mouse(1, 2, 0).mouse(3, 4, 3).mouse(5, 6, 2).mouse(5, 6, 0).mouse(7, 8, 2);
  con.wait_ticks(1);
  const mouse_regs right = con.mouse_call(MOUSE_GET_PRESSES, MOUSE_RIGHT_NUMBER);
  EXPECT_EQ(right.ax, MOUSE_RIGHT);  // the buttons down now
  EXPECT_EQ(right.bx, 2);
  EXPECT_EQ(right.cx, 7 * 8);
  EXPECT_EQ(right.dx, 8 * 8);
  const mouse_regs left = con.mouse_call(MOUSE_GET_PRESSES, MOUSE_LEFT_NUMBER);
  EXPECT_EQ(left.bx, 2);
  EXPECT_EQ(left.cx, 3 * 8);
  EXPECT_EQ(con.mouse_call(MOUSE_GET_PRESSES, MOUSE_RIGHT_NUMBER).bx, 0);
  dev.mouse(9, 9, 0).mouse(9, 9, 1);
  con.mouse_call(MOUSE_GET_STATE);
  con.mouse_call(MOUSE_RESET);
  EXPECT_EQ(con.mouse_call(MOUSE_GET_PRESSES, MOUSE_LEFT_NUMBER).bx, 0);
}

TEST_F(console_fixture, mouse_reset_tells_whether_there_is_a_driver) {
  EXPECT_EQ(con.mouse_present(), 0);
  EXPECT_NE(con.mouse_call(MOUSE_RESET).ax, 0);
  EXPECT_NE(con.mouse_present(), 0);

  scripted_device none({.tall_display = true, .mouse = false});
  console c(none);
  EXPECT_EQ(c.mouse_call(MOUSE_RESET).ax, 0);
  EXPECT_EQ(c.mouse_present(), 0);
  EXPECT_EQ(c.mouse_call(MOUSE_GET_STATE).bx, 0);
}

TEST_F(console_fixture, mouse_position_is_in_eighths_of_a_cell_and_kept_in_range) {
  con.mouse_call(MOUSE_RESET);
  dev.mouse(10, 3);
  mouse_regs s = con.mouse_call(MOUSE_GET_STATE);
  EXPECT_EQ(s.cx, 80);
  EXPECT_EQ(s.dx, 24);

  con.mouse_call(MOUSE_SET_Y_RANGE, 0, 8, 341);  // rows 1 to 42: row 0 is out of reach
  dev.mouse(10, 0);
  EXPECT_EQ(con.mouse_call(MOUSE_GET_STATE).dx, 8);
  con.mouse_call(MOUSE_SET_POSITION, 0, 4, 4);  // placing is clamped as well
  s = con.mouse_call(MOUSE_GET_STATE);
  EXPECT_EQ(s.cx, 4);
  EXPECT_EQ(s.dx, 8);
  con.mouse_call(MOUSE_SET_X_RANGE, 0, 24, 96);
  dev.mouse(79, 5);
  EXPECT_EQ(con.mouse_call(MOUSE_GET_STATE).cx, 96);

  con.mouse_call(MOUSE_RESET);  // the reset gives back the whole screen
  dev.mouse(79, 24);
  s = con.mouse_call(MOUSE_GET_STATE);
  EXPECT_EQ(s.cx, 79 * 8);
  EXPECT_EQ(s.dx, 24 * 8);
}

TEST_F(console_fixture, mouse_counts_left_releases_until_asked) {
  con.mouse_call(MOUSE_RESET);
  dev.mouse(5, 5, 1).mouse(5, 5, 0).mouse(6, 5, 1).mouse(7, 6, 0).mouse(7, 6, 2);
  // Each change of the buttons comes in a moment after the one before it.
  con.wait_ticks(2);
  const mouse_regs r = con.mouse_call(MOUSE_GET_RELEASES);
  EXPECT_EQ(r.ax, 2);  // the right button is down now
  EXPECT_EQ(r.bx, 2);
  EXPECT_EQ(r.cx, 7 * 8);
  EXPECT_EQ(r.dx, 6 * 8);
  EXPECT_EQ(con.mouse_call(MOUSE_GET_RELEASES).bx, 0);
  EXPECT_EQ(con.mouse_call(MOUSE_GET_STATE).bx, 2);
}

TEST_F(console_fixture, text_pointer_shows_at_zero_and_is_drawn_by_the_device) {
  con.mouse_call(MOUSE_RESET);
  dev.mouse(3, 4);
  con.mouse_call(MOUSE_SET_TEXT_POINTER, 0, 0x77FF, 0x7700);
  con.mouse_call(MOUSE_GET_STATE);
  con.present();
  EXPECT_FALSE(dev.shown_pointer());  // hidden after the reset
  con.mouse_call(MOUSE_SHOW_POINTER);
  con.present();
  ASSERT_TRUE(dev.shown_pointer());
  EXPECT_EQ(*dev.shown_pointer(), (pointer_overlay{4, 3, 0x77FF, 0x7700}));
  EXPECT_EQ(con.view().at(4, 3).attr, 0x07);  // the model's cell is untouched
  con.mouse_call(MOUSE_HIDE_POINTER);
  con.mouse_call(MOUSE_HIDE_POINTER);
  con.mouse_call(MOUSE_SHOW_POINTER);
  con.present();
  EXPECT_FALSE(dev.shown_pointer());  // two hides need two shows
}

TEST_F(console_fixture, idle_mouse_polls_wait_but_a_poll_after_other_work_does_not) {
  con.mouse_call(MOUSE_RESET);
  // A handful of idle polls never wait (the editor follows a release with four) ...
  for (int i = 0; i < 5; ++i)
    con.mouse_call(MOUSE_GET_STATE);
  EXPECT_TRUE(dev.waits().empty());
  // ... but a loop that keeps finding nothing soon does.
  for (int i = 0; i < 100; ++i)
    con.mouse_call(MOUSE_GET_STATE);
  EXPECT_FALSE(dev.waits().empty());
  const std::size_t waits = dev.waits().size();
  for (int i = 0; i < 100; ++i) {
    con.set_cursor(1, 1);
    con.mouse_call(MOUSE_GET_STATE);
  }
  EXPECT_EQ(dev.waits().size(), waits);
}

// The picker polls twice before it looks at the keys: a key that ended the first poll's wait
// must not sit through a wait of the second.
TEST_F(console_fixture, a_key_taken_in_by_an_idle_polls_wait_ends_the_run_of_idle_polls) {
  con.mouse_call(MOUSE_RESET);
  dev.at(std::chrono::milliseconds(5)).key('a');
  while (dev.waits().empty())
    con.mouse_call(MOUSE_GET_STATE);
  ASSERT_TRUE(con.key_in_buffer());
  con.mouse_call(MOUSE_GET_RELEASES);
  EXPECT_EQ(dev.waits().size(), 1u);
}

// A device whose wakes are dear may let an idle poll wait longer; the others get
// IDLE_POLL_WAIT.
TEST(console_idle_polls, wait_as_long_as_the_device_allows) {
  struct patient_device : scripted_device {
    nanos idle_poll_wait() override { return std::chrono::seconds(1); }
  };
  scripted_device plain;
  patient_device patient;
  for (const auto& [dev, allowed] : {std::pair<scripted_device*, nanos>{&plain, IDLE_POLL_WAIT},
                                     {&patient, std::chrono::seconds(1)}}) {
    console con(*dev);
    con.mouse_call(MOUSE_RESET);
    for (int i = 0; i < 2 * IDLE_POLLS; ++i)
      con.mouse_call(MOUSE_GET_STATE);
    ASSERT_GE(dev->waits().size(), 2u);
    // Nothing came: every wait ran to its deadline, which is the allowed wait after the last.
    EXPECT_EQ(dev->waits()[1] - dev->waits()[0], allowed);
  }
}

}  // namespace
}  // namespace zolt
