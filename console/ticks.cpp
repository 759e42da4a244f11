#include "console/ticks.h"

namespace zolt {

namespace {
// 128-bit intermediates: tick * 65536e9 overflows 64 bits after about two hours.
__extension__ using wide = __int128;
constexpr wide NS_PER_S = 1'000'000'000;
}  // namespace

std::int64_t ticks_at(nanos t) {
  if (t.count() <= 0) return 0;
  return static_cast<std::int64_t>(wide{t.count()} * TIMER_HZ / (NS_PER_S * TIMER_DIVISOR));
}

nanos time_of_tick(std::int64_t tick) {
  if (tick <= 0) return nanos{0};
  const wide num = wide{tick} * NS_PER_S * TIMER_DIVISOR;
  return nanos{static_cast<std::int64_t>((num + TIMER_HZ - 1) / TIMER_HZ)};
}

}  // namespace zolt
