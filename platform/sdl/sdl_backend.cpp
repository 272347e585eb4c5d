// Window backend, program side.
#include "platform/sdl/sdl_backend.h"

#include <algorithm>

namespace pc {

SdlBackend::SdlBackend(Machine& m, SdlShared& shared) : m_(m), shared_(shared), start_(Clock::now()) {}

int64_t SdlBackend::now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
}

bool SdlBackend::deliver_locked() {
  if (shared_.quit) throw Exit{0};
  const bool any = !shared_.inbox.empty();
  while (!shared_.inbox.empty()) {
    key_event(m_, shared_.inbox.front());
    shared_.inbox.pop_front();
  }
  return any;
}

void SdlBackend::publish_due_frames() {
  const int64_t due = retraces_by(now_ns());
  if (due <= published_retraces_) return;
  published_retraces_ = due;
  std::lock_guard lock(shared_.mu);
  shared_.frame = snapshot(m_);
  shared_.frame_retraces = due;
  shared_.frame_new = true;
}

void SdlBackend::advance_to(int64_t t_ns) {
  for (;;) {
    publish_due_frames();
    const int64_t now = now_ns();
    if (now >= t_ns) break;
    // Sleep to the target or to the next retrace start, whichever is first.
    const int64_t next_frame = (now / kFrameNs + 1) * kFrameNs;
    const int64_t until = std::min(t_ns, next_frame);
    std::unique_lock lock(shared_.mu);
    shared_.wake.wait_until(lock, start_ + std::chrono::nanoseconds(until), [&] { return shared_.quit; });
    deliver_locked();
  }
  std::lock_guard lock(shared_.mu);
  deliver_locked();
}

void SdlBackend::await_input() {
  for (;;) {
    publish_due_frames();
    const int64_t next_frame = (now_ns() / kFrameNs + 1) * kFrameNs;
    std::unique_lock lock(shared_.mu);
    if (deliver_locked()) return;
    shared_.wake.wait_until(lock, start_ + std::chrono::nanoseconds(next_frame),
                            [&] { return shared_.quit || !shared_.inbox.empty(); });
    if (deliver_locked()) return;
  }
}

void SdlBackend::poll_input() {
  publish_due_frames();
  std::lock_guard lock(shared_.mu);
  deliver_locked();
}

}  // namespace pc
