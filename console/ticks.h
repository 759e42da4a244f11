// The PC timer's tick: 65,536 periods of its 1,193,182 Hz clock, about 54.9 ms.
// Conversions between ticks and nanoseconds since the program started, exact over any
// realistic run time.
#pragma once

#include <chrono>
#include <cstdint>

namespace zolt {

using nanos = std::chrono::nanoseconds;

inline constexpr std::int64_t TIMER_HZ = 1'193'182;
inline constexpr std::int64_t TIMER_DIVISOR = 65'536;

// The number of whole ticks that have passed at time t (t >= 0).
std::int64_t ticks_at(nanos t);
// The earliest time at which ticks_at() reaches tick.
nanos time_of_tick(std::int64_t tick);

}  // namespace zolt
