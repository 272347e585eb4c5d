// The video file as one more output of the retrace sampler: each video frame
// shows the retrace its time catches (every retrace at the machine's rate),
// and a picture that stands for several frames is drawn once. A frame whose
// time falls after the start of the last retrace handed over waits for the
// next one, or for the end: a run that ends before its time has no such frame,
// but a run that ends at once has one, the display it left.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/screen/retrace.h"
#include "tools/record/video/pace.h"
#include "tools/record/video/video_file.h"

namespace loader::video {

class VideoOutput final : public pc::DisplayOutput {
 public:
  // each: called before every video frame with the time of the retrace it
  // shows (for a progress line and a stop check; it may throw).
  VideoOutput(VideoFile& file, Rate rate, std::function<void(int64_t)> each)
      : file_(file), rate_(rate), each_(std::move(each)) {}

  void frame(const pc::Frame& f, bool joins) override;
  void ended(const pc::Frame& f, int64_t t) override;

 private:
  // Hands over the frames that begin by time t and show a retrace up to
  // `last` (counted from 0), with the picture of f.
  void frames_until(int64_t t_ns, int64_t last, const pc::Frame& f);

  VideoFile& file_;
  Rate rate_;
  std::function<void(int64_t)> each_;
  int64_t next_ = 0;                    // the next video frame
  int64_t last_ = -1;                   // the last retrace handed over
  std::unique_ptr<pc::Frame> held_;     // its frame, for a video frame still to come
  std::shared_ptr<const Shown> shown_;  // its picture, once drawn
};

}  // namespace loader::video
