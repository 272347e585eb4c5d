// Window backend, program side: the program's clock paced by real time.
#include "platform/sdl/sdl_backend.h"

#include <algorithm>

namespace pc {

SdlBackend::SdlBackend(Machine& m, SdlShared& shared, ServeWindow serve)
    : ProgramClock(m, *this), m_(m), shared_(shared), serve_(std::move(serve)), start_(Clock::now()) {
  retraces().add(&shared_.frames);
}

int64_t SdlBackend::real_ns() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
}

std::optional<KeyEvent> SdlBackend::take_key() {
  // Called with shared_.mu held.
  if (shared_.quit) throw Exit{shared_.quit_code};
  if (shared_.inbox.empty()) return std::nullopt;
  const KeyEvent key = shared_.inbox.front();
  shared_.inbox.pop_front();
  return key;
}

int64_t SdlBackend::wait(int64_t from, int64_t until, std::vector<KeyEvent>* keys) {
  // A wait that ends this close ahead of real time (the end of a retrace a
  // retrace wait begins with, 64 us) costs more in a sleep and a wake than it
  // waits: the clock goes on at once and is caught up by the next sleep.
  constexpr int64_t kShortestSleepNs = 200'000;
  const auto came = [&](const KeyEvent& key) {
    keys->push_back(key);
    return std::clamp(real_ns(), from + 1, until);
  };
  if (serve_) {
    // What is due is served even in a wait too short to sleep in, so a
    // program behind real time still presents, reading the window's events
    // with each present.
    for (bool served = false;; served = true) {
      {
        std::lock_guard lock(shared_.mu);
        if (auto key = take_key()) return came(*key);
      }
      const int64_t left = until == kNever ? -1 : until - real_ns();
      const bool too_short = until != kNever && left < kShortestSleepNs;
      if (too_short && served) return until;
      serve_(too_short ? 0 : left);
    }
  }
  std::unique_lock lock(shared_.mu);
  const auto woken = [&] { return shared_.quit || !shared_.inbox.empty(); };
  if (until == kNever) shared_.wake.wait(lock, woken);
  else if (until - real_ns() >= kShortestSleepNs)
    shared_.wake.wait_until(lock, start_ + std::chrono::nanoseconds(until), woken);
  if (auto key = take_key()) return came(*key);
  return until;
}

void SdlBackend::moved(int64_t, int64_t to) {
  std::lock_guard lock(shared_.mu);
  shared_.program_ns = to;
  shared_.irq_mask = m_.irq_mask;
}

void SdlBackend::took(const ScriptedKey& key) {
  std::lock_guard lock(shared_.mu);
  shared_.keys_seen.push_back(key);
}

// A poll is no wait: on the recorder's clock no time passes in it, and no key
// comes.
void SdlBackend::poll() {
  std::lock_guard lock(shared_.mu);
  if (shared_.quit) throw Exit{shared_.quit_code};
}

}  // namespace pc
