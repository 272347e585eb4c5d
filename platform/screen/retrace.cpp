// The retrace sampler.
#include "platform/screen/retrace.h"

#include <algorithm>

namespace pc {

RetraceSampler::RetraceSampler() : next_(std::make_unique<Frame>()), last_(std::make_unique<Frame>()) {}
RetraceSampler::~RetraceSampler() = default;

void RetraceSampler::add(DisplayOutput* out) { outputs_.push_back(out); }

bool RetraceSampler::time_wanted(int64_t through) const {
  return std::any_of(outputs_.begin(), outputs_.end(),
                     [&](const DisplayOutput* o) { return o->next_time() <= through; });
}

void RetraceSampler::hand_over(const Machine& m, int64_t through, int64_t now) {
  if (through <= through_) return;
  const int64_t after = through_;
  through_ = through;
  const int64_t due = retraces_by(through);
  const bool retraces = due > handed_;
  if (outputs_.empty()) {
    handed_ = std::max(handed_, due);
    return;
  }
  if (!retraces && !time_wanted(through)) return;
  snapshot(m, &next_->screen);
  for (DisplayOutput* o : outputs_)
    if (o->next_time() <= through) o->held(next_->screen, after, through);
  if (!retraces) return;

  int64_t first = handed_ + 1;
  bool joins = have_last_ && same_picture(next_->screen, first, last_->screen, first - 1);
  std::swap(next_, last_);
  have_last_ = true;
  handed_ = due;
  Frame& f = *last_;
  while (first <= due) {
    const int64_t last = std::min(due, same_picture_through(f.screen, first));
    // A new picture reaches the outputs now; one that continues the picture
    // before came when that did. Retraces begun a frame or more before their
    // picture came are late.
    if (!joins) picture_came_ = now;
    const int64_t late_through = retraces_by(picture_came_ - kFrameNs);
    f.retrace = first;
    f.retraces = last - first + 1;
    f.late = std::clamp<int64_t>(late_through - first + 1, 0, f.retraces);
    for (DisplayOutput* o : outputs_) o->frame(f, joins);
    first = last + 1;
    joins = false;  // a new blink or cursor phase
  }
}

int64_t RetraceSampler::next_picture_start() const {
  if (!have_last_) return kNever;
  const int64_t through = same_picture_through(last_->screen, handed_);
  // Retrace count n begins at (n - 1) frames.
  return through == kNoEnd ? kNever : through * kFrameNs;
}

void RetraceSampler::end(const Machine& m, int64_t t) {
  if (outputs_.empty()) return;
  snapshot(m, &next_->screen);
  next_->retrace = retraces_by(t - 1) + 1;
  next_->retraces = 1;
  next_->late = 0;
  for (DisplayOutput* o : outputs_) o->ended(*next_, t);
}

}  // namespace pc
