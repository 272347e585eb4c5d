// Window backend, program side.
#include "platform/sdl/sdl_backend.h"

#include <algorithm>

namespace pc {

bool take_frame_locked(SdlShared& shared, Frame* out) {
  if (shared.ring_count == 0) return false;
  std::swap(*out, shared.ring[static_cast<size_t>(shared.ring_first)]);
  shared.ring_first = (shared.ring_first + 1) % SdlShared::kRing;
  --shared.ring_count;
  return true;
}

SdlBackend::SdlBackend(Machine& m, SdlShared& shared) : m_(m), shared_(shared), start_(Clock::now()) {}

int64_t SdlBackend::now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
}

bool SdlBackend::deliver_locked() {
  if (shared_.quit) throw Exit{shared_.quit_code};
  const bool any = !shared_.inbox.empty();
  while (!shared_.inbox.empty()) {
    key_event(m_, shared_.inbox.front());
    shared_.inbox.pop_front();
  }
  return any;
}

template <class Pred>
void SdlBackend::wait_until(std::unique_lock<std::mutex>& lock, int64_t t_ns, Pred pred) {
  shared_.wake.wait_until(lock, start_ + std::chrono::nanoseconds(t_ns), pred);
}

void SdlBackend::hand_over_through(int64_t t_ns) {
  const int64_t due = retraces_by(t_ns);
  if (due <= handed_retraces_) return;
  const int64_t first = handed_retraces_ + 1, count = due - handed_retraces_;
  handed_retraces_ = due;
  // The newest retrace of the run began at (due - 1) frames; any before it
  // that began more than a frame ago were handed over late.
  const int64_t late = std::max<int64_t>(0, std::min(count, retraces_by(now_ns() - kFrameNs) - first + 1));
  // A picture like the last one handed over joins it and wakes nobody: the
  // presenter has nothing new to show.
  Screen now = snapshot(m_);
  const bool same = handed_retraces_ > count && same_picture(now, due, last_screen_, first - 1);
  bool wake = false;
  {
    std::lock_guard lock(shared_.mu);
    shared_.late += late;
    shared_.handed += count;
    if (same && shared_.ring_count > 0) {
      shared_.ring[static_cast<size_t>((shared_.ring_first + shared_.ring_count - 1) % SdlShared::kRing)].retraces += count;
    } else {
      if (shared_.ring_count == SdlShared::kRing) {
        shared_.dropped += shared_.ring[static_cast<size_t>(shared_.ring_first)].retraces;
        shared_.ring_first = (shared_.ring_first + 1) % SdlShared::kRing;
        --shared_.ring_count;
      }
      wake = !same;
      Frame& f = shared_.ring[static_cast<size_t>((shared_.ring_first + shared_.ring_count) % SdlShared::kRing)];
      f.screen = now;
      f.retrace = first;
      f.retraces = count;
      ++shared_.ring_count;
    }
  }
  if (!same) last_screen_ = std::move(now);
  if (wake && shared_.frame_ready) shared_.frame_ready();
}

void SdlBackend::advance_to(int64_t t_ns) {
  // Retraces that began while the program ran show the state it waits in now.
  hand_over_through(now_ns());
  for (;;) {
    const int64_t now = now_ns();
    if (now >= t_ns) break;
    // Sleep to the target or to the next retrace start, whichever is first.
    // A retrace that begins at the target shows what the program does then.
    const int64_t until = std::min(t_ns, next_retrace_start(now));
    {
      std::unique_lock lock(shared_.mu);
      wait_until(lock, until, [&] { return shared_.quit || !shared_.inbox.empty(); });
      deliver_locked();
    }
    hand_over_through(std::min(now_ns(), t_ns - 1));
  }
  std::lock_guard lock(shared_.mu);
  deliver_locked();
}

void SdlBackend::await_input() {
  hand_over_through(now_ns());
  for (;;) {
    const int64_t next_frame = next_retrace_start(now_ns());
    {
      std::unique_lock lock(shared_.mu);
      if (deliver_locked()) return;
      wait_until(lock, next_frame, [&] { return shared_.quit || !shared_.inbox.empty(); });
      if (deliver_locked()) return;
    }
    hand_over_through(now_ns());
  }
}

void SdlBackend::poll_input() {
  hand_over_through(now_ns());
  std::lock_guard lock(shared_.mu);
  deliver_locked();
}

}  // namespace pc
