// How the program's loops poll, as far as the layers below them must know it. The editor and
// the picker poll the mouse driver in tight loops with no pause: the editor watches a click
// through passes of "releases since?" and "buttons now?" and flips the cell in the first pass
// that finds the button up and no new release. The run loop polls keys and buttons once a
// generation after its pause; at pause 0 it polls every RUN_POLL_INTERVAL instead, a batch of
// generations apart. The console and the terminal device shape
// their waits to that rhythm; the numbers and their reasons are kept here, in one place, so
// that a change to one of those loops can be checked against them.
#pragma once

#include <chrono>

#include "console/ticks.h"

namespace zolt {

// A mouse poll waits for input, at most IDLE_POLL_WAIT, once IDLE_POLLS polls in a row have
// found nothing new, so that a tight loop sleeps instead of spinning. The editor follows a
// release with four more polls before it flips the cell; those must not wait, or the flip
// would lag behind the release and motion that came meanwhile would move the pointer off the
// cell. Sixteen leaves room to spare. The loops that poll so have nothing to do until input
// comes, so a device whose every wake is dear (a web page) may let the wait be longer.
// Input that a wait takes in, a key too, starts the count again: the picker looks at the keys
// after two polls, and a key that ended the first one's wait must not sit through the
// second one's.
inline constexpr int IDLE_POLLS = 16;
inline constexpr nanos IDLE_POLL_WAIT = std::chrono::milliseconds(20);

// How long the terminal holds back the reports queued behind a change of the buttons.
// Reports that came in one read were made over some milliseconds; held back, a press and its
// release, or a release and the motion after it, each meet a poll of the editor's or the
// picker's loop before the next arrives, instead of being merged into one button state.
inline constexpr nanos BUTTON_SETTLE = std::chrono::milliseconds(10);

// The least time between two looks at the terminal by calls that must not wait: a run
// asks for keys and the mouse without waiting, and each look is a system call.
// Input is never later than that interval for it.
inline constexpr nanos QUICK_POLL_INTERVAL = std::chrono::microseconds(500);

// How often a run at pause 0 looks at the keys and buttons, and so draws its counter and
// reads the clock: the generations between two looks are computed without either, since no
// one sees them apart. Well under the 8.3 ms between shown frames and the few milliseconds
// in which a speed key's echo should answer, and far above the cost of one look.
inline constexpr nanos RUN_POLL_INTERVAL = std::chrono::milliseconds(2);

}  // namespace zolt
