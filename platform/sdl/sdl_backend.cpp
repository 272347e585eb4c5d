// Window backend, program side.
#include "platform/sdl/sdl_backend.h"

#include <algorithm>

namespace pc {

SdlBackend::SdlBackend(Machine& m, SdlShared& shared) : m_(m), shared_(shared), start_(Clock::now()) {
  retraces_.add(&shared_.frames);
}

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
      if (deliver_locked()) break;
    }
    hand_over_through(now_ns());
  }
  // Retraces begun while the program waited show what it waited with.
  hand_over_through(now_ns());
}

// A poll is no wait: on the recorder's clock no time passes in it, so the
// retraces begun meanwhile show the program's next wait.
void SdlBackend::poll_input() {
  std::lock_guard lock(shared_.mu);
  deliver_locked();
}

}  // namespace pc
