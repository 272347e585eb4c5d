// The window's frame ring.
#include "platform/sdl/frame_ring.h"

#include <utility>

namespace pc {

FrameRing::FrameRing() {
  for (int i = 0; i < kSize; ++i) ring_.push_back(std::make_unique<Frame>());
}

void FrameRing::frame(const Frame& f, bool joins) {
  {
    std::lock_guard lock(mu_);
    counts_.handed += f.retraces;
    counts_.late += f.late;
    // With the ring empty, the earlier frame is already taken, so a joining one is queued as its
    // own entry, yet still wakes nobody.
    if (joins && count_ > 0) {
      Frame& newest = *ring_[static_cast<size_t>((first_ + count_ - 1) % kSize)];
      newest.retraces += f.retraces;
      newest.late += f.late;
      return;
    }
    if (count_ == kSize) {
      counts_.dropped += ring_[static_cast<size_t>(first_)]->retraces;
      first_ = (first_ + 1) % kSize;
      --count_;
    }
    *ring_[static_cast<size_t>((first_ + count_) % kSize)] = f;
    ++count_;
  }
  // Called after the lock's scope ends, so the callback may itself use the ring: mu_ is not
  // recursive.
  if (!joins && on_new_picture) on_new_picture();
}

bool FrameRing::take(std::unique_ptr<Frame>* out) {
  // The swap below puts the caller's frame into the ring, and frame() writes through that slot
  // unchecked, so it must not be null.
  if (!*out) *out = std::make_unique<Frame>();
  std::lock_guard lock(mu_);
  if (count_ == 0) return false;
  std::swap(*out, ring_[static_cast<size_t>(first_)]);
  first_ = (first_ + 1) % kSize;
  --count_;
  return true;
}

FrameRing::Counts FrameRing::counts() const {
  std::lock_guard lock(mu_);
  return counts_;
}

int FrameRing::size() const {
  std::lock_guard lock(mu_);
  return count_;
}

}  // namespace pc
