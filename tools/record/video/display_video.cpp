#include "tools/record/video/display_video.h"

namespace loader::video {

void VideoOutput::frames_until(int64_t t_ns, int64_t last, const pc::Frame& f) {
  for (int64_t retrace; tick_by(next_, t_ns, rate_) && (retrace = retrace_at_tick(next_, rate_)) <= last; ++next_) {
    each_(retrace * pc::kFrameNs);
    if (!shown_) shown_ = std::make_shared<const Shown>(Shown{f.screen, f.retrace});
    if (!file_.picture(shown_)) return;
  }
}

void VideoOutput::frame(const pc::Frame& f, bool joins) {
  // A frame held back shows the retrace before this one.
  if (held_) frames_until(f.retrace * pc::kFrameNs, last_, *held_);
  if (!joins) shown_.reset();  // a new picture, drawn when a frame first shows it
  last_ = pc::retrace_number(pc::last_retrace(f));
  frames_until(last_ * pc::kFrameNs, last_, f);
  // A video frame still to show this retrace: keep its display till then.
  if (retrace_at_tick(next_, rate_) > last_) {
    held_.reset();
  } else if (held_) {
    *held_ = f;
  } else {
    held_ = std::make_unique<pc::Frame>(f);
  }
}

void VideoOutput::ended(const pc::Frame& f, int64_t t) {
  // The frames before the end: the one held back, and should one be left,
  // the display the run left.
  const int64_t end = t - 1;
  if (held_) frames_until(end, last_, *held_);
  shown_.reset();
  frames_until(end, INT64_MAX, f);
  // A run that ended at once still shows the display it left, for a frame.
  if (next_ == 0) {
    each_(0);
    shown_ = std::make_shared<const Shown>(Shown{f.screen, f.retrace});
    if (file_.picture(shown_)) ++next_;
  }
}

}  // namespace loader::video
