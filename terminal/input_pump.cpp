// The device's input: bytes read from the terminal (with resizes and stops from the signalfd)
// go through the input parser into PC keys and mouse reports, which go to the console's
// input queue as they came.
#include "terminal/device_impl.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <variant>

#include "console/mouse_functions.h"

namespace zolt {

terminal_device::impl::pumped terminal_device::impl::pump(nanos deadline) {
  const std::size_t before = arrivals;
  while (true) {
    nanos until = deadline;
    if (auto d = parser.deadline())
      until = std::min(until, std::chrono::duration_cast<nanos>(*d - start));
    pollfd fds[2] = {{opts.in_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    timespec ts{};
    timespec* timeout = nullptr;
    if (until != NO_DEADLINE) {
      const nanos left = std::max(until - now(), nanos{0});
      ts.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
      ts.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
      timeout = &ts;
    }
    const int n = ppoll(fds, wake_fd >= 0 ? 2 : 1, timeout, nullptr);
    if (n < 0 && errno != EINTR) throw program_exit{1};
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[4096];
      const ssize_t got = read(opts.in_fd, buf, sizeof buf);
      if (got > 0) {
        const steady::time_point at = more_waiting_since.value_or(steady::now());
        parser.feed(std::string_view(buf, static_cast<std::size_t>(got)), at, parsed);
        more_waiting_since.reset();
        // Only a sequence left unfinished needs to know whether more bytes wait.
        pollfd more{opts.in_fd, POLLIN, 0};
        if (parser.deadline() && ::poll(&more, 1, 0) > 0 && (more.revents & POLLIN))
          more_waiting_since = at;
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal has gone away: end as a hang-up would.
        throw program_exit{129};
      }
    } else {
      more_waiting_since.reset();  // whatever the last full read left has been read
    }
    if (auto d = parser.deadline(); d && !more_waiting_since && steady::now() >= *d)
      parser.expire(steady::now(), parsed);
    for (const term::input& in : parsed)
      convert(in);
    parsed.clear();
    if (n > 0 && wake_fd >= 0 && (fds[1].revents & POLLIN)) {
      take_signals();
      // Even when the size is the one we know, the terminal may have been smaller in
      // between (resizes come faster than we look, and their signals merge) and lost what
      // lay outside: what curses believes is shown can no longer be trusted. After a stop
      // the shell has had the terminal: all of it is drawn again.
      read_size();
      clearok(curscr, TRUE);
      return pumped::resized;
    }
    if (arrivals > before) return pumped::input;
    if (deadline != NO_DEADLINE && now() >= deadline) return pumped::timeout;
  }
}

void terminal_device::impl::convert(const term::input& in) {
  if (const auto* k = std::get_if<key_event>(&in)) {
    hand_on(*k);
    return;
  }
  const auto& m = std::get<term::mouse_input>(in);
  // The report numbers the buttons left 0, middle 1, right 2.
  const std::uint16_t bit = m.button == 0   ? MOUSE_LEFT
                            : m.button == 2 ? MOUSE_RIGHT
                            : m.button == 1 ? MOUSE_MIDDLE
                                            : 0;
  switch (m.what) {
    case term::mouse_input::action::press:
      buttons |= bit;
      break;
    case term::mouse_input::action::release:
      // A release that does not say which button (the older report form) lets go of all.
      buttons = bit ? static_cast<std::uint16_t>(buttons & ~bit) : 0;
      break;
    case term::mouse_input::action::motion:
      // Drag reports do not reliably name the buttons; the ones held stay held.
      break;
  }
  hand_on(mouse_event{m.col, m.row, buttons});
}

void terminal_device::impl::hand_on(const input_event& e) {
  ++arrivals;
  if (notice_up) {
    // Nothing can be shown: Ctrl-C is the way out, whatever reads the keys. The pointer's
    // reports over the notice leave only the buttons as they are.
    if (const auto* k = std::get_if<key_event>(&e); k && k->ch == KEY_CTRL_C)
      throw program_exit{CTRL_C_STATUS};
    if (const auto* m = std::get_if<mouse_event>(&e)) {
      report_over_notice = *m;
      return;
    }
  }
  if (sink) sink->arrive(e);
}

void terminal_device::wait_input(nanos deadline, input_sink& in) {
  impl& d = *impl_;
  // A call that must not wait looks at the terminal at most once per QUICK_POLL_INTERVAL
  // (console/poll_rhythm.h).
  if (deadline <= d.now()) {
    const nanos now = d.now();
    if (now - d.last_quick_poll < QUICK_POLL_INTERVAL) return;
    d.last_quick_poll = now;
  }
  const lend_sink lent(d, in);
  const std::size_t before = d.arrivals;
  // Even a call that must not wait takes what has already arrived.
  while (true) {
    const impl::pumped p = d.pump(deadline);
    if (p == impl::pumped::resized) d.redraw_after_resize();
    if (p == impl::pumped::timeout || d.arrivals > before) break;
  }
}

}  // namespace zolt
