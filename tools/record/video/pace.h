// The video's clock: its frame rate as an exact fraction, and which retrace
// each of its frames shows.
//
// At the machine's own rate every retrace is a frame. At a lower rate a frame
// shows what a monitor refreshing at that rate would have caught: the last
// retrace begun at or before the frame's time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace loader::video {

// Frames a second, num / den, in lowest terms.
struct Rate {
  int64_t num = 0, den = 1;
  bool operator==(const Rate&) const = default;
};

// The retrace rate of the machine's clock, exactly: one frame every
// pc::kFrameNs nanoseconds.
Rate machine_rate();

// "--video-fps" as given: empty for the machine's rate, else a whole number
// of frames a second from 1 up to the machine's rate. False with a reason.
std::optional<Rate> parse_rate(const std::string& text, std::string* error);

// The retrace (counted from 0, the one at time 0) that frame `tick` shows.
int64_t retrace_at_tick(int64_t tick, Rate rate);

// Whether frame `tick` begins at or before time t_ns.
bool tick_by(int64_t tick, int64_t t_ns, Rate rate);

// Frames that begin before time t_ns: how many a video of a run that long holds.
int64_t ticks_before(int64_t t_ns, Rate rate);

}  // namespace loader::video
