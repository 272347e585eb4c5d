// The timer and the clock of the day: millisecond delays, the time of day,
// and the run time's random generator, which Randomize seeds from the clock.
#include "platform/pc/pc.h"
#include "platform/pc/pc_parts.h"

namespace pc {

void delay_ms(unsigned ms) { backend().advance_to(backend().now_ns() + int64_t{ms} * 1'000'000); }

TimeOfDay time_of_day() {
  // The clock of the day when the run began, plus the run's time so far.
  const int64_t day_ns = int64_t{86400} * kNsPerSecond;
  const int64_t t = (machine().day_start_ns + backend().now_ns()) % day_ns;
  const int64_t hundredths = t / 10'000'000;
  return TimeOfDay{static_cast<uint8_t>(hundredths / 360000), static_cast<uint8_t>(hundredths / 6000 % 60),
                   static_cast<uint8_t>(hundredths / 100 % 60), static_cast<uint8_t>(hundredths % 100)};
}

void randomize() {
  const TimeOfDay t = time_of_day();
  machine().rand_seed = uint32_t{t.hour} << 24 | uint32_t{t.minute} << 16 | uint32_t{t.second} << 8 | t.hundredth;
}

uint32_t random(uint32_t n) {
  uint32_t& seed = machine().rand_seed;
  seed = seed * 134775813u + 1u;
  return static_cast<uint32_t>((uint64_t{seed} * n) >> 32);
}

}  // namespace pc
