// The frames a window is handed: a short ring between the program's thread,
// which hands each retrace over as it passes, and the thread that presents
// them at the monitor's own pace.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/screen/retrace.h"

namespace pc {

class FrameRing final : public DisplayOutput {
 public:
  static constexpr int kSize = 8;

  struct Counts {
    int64_t handed = 0;   // retraces handed over in all
    int64_t late = 0;     // of them, handed over a frame or more after they began
    int64_t dropped = 0;  // lost to a full ring
  };

  // Called without the ring's lock when a new picture arrives, to wake the
  // presenter; set before frames come.
  std::function<void()> on_new_picture;

  // A picture like the one before joins the newest frame if that is still
  // here and wakes nobody. When the presenter has fallen kSize frames behind,
  // the oldest goes and its retraces count as dropped.
  void frame(const Frame& f, bool joins) override;

  FrameRing();
  // Takes the oldest frame into out, which hands its own frame (made when
  // there is none) to the ring in exchange: a frame is copied once, on the
  // way in. False when there is none.
  bool take(std::unique_ptr<Frame>* out);
  Counts counts() const;
  int size() const;

 private:
  mutable std::mutex mu_;
  std::vector<std::unique_ptr<Frame>> ring_;
  int first_ = 0, count_ = 0;
  Counts counts_;
};

}  // namespace pc
