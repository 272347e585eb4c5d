// The page's program clock.
#include "platform/web/page_clock.h"

#include <algorithm>

namespace pc {

int64_t PageClock::wait_ns(int64_t t_ns, int64_t real_ns) const {
  return std::max<int64_t>(0, t_ns - program_time(real_ns));
}

void PageClock::arrive(int64_t t_ns, int64_t real_ns) {
  t_ns = std::max(t_ns, now_ns_);
  const int64_t lag = program_time(real_ns) - t_ns;
  // A step 300 ms late exceeds the 250 ms limit, so all 300 ms join held_ns_ and
  // program_time(real_ns) then equals t_ns.
  if (lag > kMaxLagNs) held_ns_ += lag;
  now_ns_ = t_ns;
}

}  // namespace pc
