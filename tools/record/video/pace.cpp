#include "tools/record/video/pace.h"

#include <numeric>

#include "platform/pc/pc.h"

namespace loader::video {

namespace {
using Wide = __int128;
}

Rate machine_rate() {
  const int64_t g = std::gcd(pc::kNsPerSecond, pc::kFrameNs);
  return {pc::kNsPerSecond / g, pc::kFrameNs / g};
}

std::optional<Rate> parse_rate(const std::string& text, std::string* error) {
  if (text.empty()) return machine_rate();
  const Rate machine = machine_rate();
  int fps = 0;
  size_t used = 0;
  try {
    fps = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Whole frames a second, none faster than the retraces they show.
  if (used != text.size() || fps < 1 || Wide{fps} * machine.den > Wide{machine.num}) {
    *error = "--video-fps '" + text + "' is not a whole number of frames a second from 1 to 70 (default: the " +
             "machine's own 70.086)";
    return std::nullopt;
  }
  return Rate{fps, 1};
}

int64_t retrace_at_tick(int64_t tick, Rate rate) {
  // The frame's time is tick * den / num seconds; the retraces begun by then
  // number floor(time / kFrameNs) + 1.
  const Wide ns = Wide{tick} * rate.den * pc::kNsPerSecond;
  return static_cast<int64_t>(ns / (Wide{rate.num} * pc::kFrameNs));
}

bool tick_by(int64_t tick, int64_t t_ns, Rate rate) {
  return Wide{tick} * rate.den * pc::kNsPerSecond <= Wide{t_ns} * rate.num;
}

int64_t ticks_before(int64_t t_ns, Rate rate) {
  if (t_ns <= 0) return 0;
  // The smallest tick whose time is at or after t.
  const Wide a = Wide{t_ns} * rate.num, b = Wide{rate.den} * pc::kNsPerSecond;
  return static_cast<int64_t>((a + b - 1) / b);
}

}  // namespace loader::video
