/*
 * Renders the display to PNG files at the requested times. The constructor sorts the shots and
 * next_ walks them once: held takes those due while a screen stands, ended takes the rest.
 */
#include "tools/record/shots.h"

#include <algorithm>
#include <utility>

#include "host/png_file.h"
#include "host/whole_file.h"
#include "platform/pc/pc.h"
#include "tools/record/messages.h"
#include "tools/record/signals.h"

namespace loader {

Shots::Shots(std::vector<Shot> shots) : shots_(std::move(shots)) {
  // Stable, so shots with equal times keep the order given.
  std::stable_sort(shots_.begin(), shots_.end(), [](const Shot& a, const Shot& b) { return a.t_ns < b.t_ns; });
}

bool Shots::check(std::string* error) const {
  for (const Shot& s : shots_)
    if (!host::check_output(s.file, error)) return false;
  return true;
}

void Shots::held(const pc::Screen& screen, int64_t after, int64_t through) {
  // With after 100 and through 200, a shot left over from 50 is drawn as of 101, one at 150 at its
  // own time.
  for (; next_ < shots_.size() && shots_[next_].t_ns <= through; ++next_)
    take(screen, shots_[next_], std::max(shots_[next_].t_ns, after + 1));
}

void Shots::ended(const pc::Frame& f, int64_t t) {
  for (; next_ < shots_.size(); ++next_) take(f.screen, shots_[next_], std::max(shots_[next_].t_ns, t));
}

void Shots::take(const pc::Screen& screen, const Shot& s, int64_t t) {
  std::string why;
  std::vector<uint8_t> png;
  if (!host::encode_png(pc::render(screen, pc::retraces_by(t)), &png, &why, s.file) ||
      !host::write_whole_file(s.file, png, &why, StopSignals::flag())) {
    // A shot given up because the run is stopping leaves the exit code to the signal.
    if (StopSignals::caught()) return;
    // next_ still moves on after a failure, so later shots are tried.
    say(why);
    ok_ = false;
  }
}

}  // namespace loader
