#include "tools/record/video/display_video.h"

namespace loader::video {

void VideoOutput::frames_through(int64_t last, const pc::Frame& f) {
  for (int64_t retrace; (retrace = retrace_at_tick(next_, rate_)) <= last; ++next_) {
    each_(retrace * pc::kFrameNs);
    if (!shown_) shown_ = std::make_shared<const Shown>(Shown{f.screen, f.retrace});
    if (!file_.picture(shown_)) return;
  }
}

void VideoOutput::frame(const pc::Frame& f, bool joins) {
  if (!joins) shown_.reset();  // a new picture, drawn when a frame first shows it
  frames_through(pc::last_retrace(f) - 1, f);
}

void VideoOutput::ended(const pc::Frame& f, int64_t t) {
  // Every frame before the end shows a retrace handed over already; should
  // one be left, it shows the display the run left.
  shown_.reset();
  const int64_t frames = ticks_before(t, rate_);
  for (; next_ < frames; ++next_) {
    if (!shown_) shown_ = std::make_shared<const Shown>(Shown{f.screen, f.retrace});
    if (!file_.picture(shown_)) return;
  }
}

}  // namespace loader::video
