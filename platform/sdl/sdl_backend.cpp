// Window backend, program side.
#include "platform/sdl/sdl_backend.h"

#include <algorithm>

namespace pc {

SdlBackend::SdlBackend(Machine& m, SdlShared& shared, ServeWindow serve)
    : m_(m), shared_(shared), serve_(std::move(serve)), start_(Clock::now()) {
  retraces_.add(&shared_.frames);
}

int64_t SdlBackend::real_ns() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
}

void SdlBackend::move_to(int64_t t_ns) {
  if (t_ns <= now_) return;
  retraces_.hand_over(m_, t_ns - 1, real_ns());
  now_ = t_ns;
  std::lock_guard lock(shared_.mu);
  shared_.program_ns = now_;
  shared_.irq_mask = m_.irq_mask;
}

std::optional<KeyEvent> SdlBackend::take_key() {
  // Called with shared_.mu held.
  if (shared_.quit) throw Exit{shared_.quit_code};
  if (shared_.inbox.empty()) return std::nullopt;
  const KeyEvent key = shared_.inbox.front();
  shared_.inbox.pop_front();
  return key;
}

std::optional<KeyEvent> SdlBackend::wait_for(int64_t t_ns) {
  // A wait that ends this close ahead of real time (the end of a retrace a
  // retrace wait begins with, 64 us) costs more in a sleep and a wake than it
  // waits: the clock goes on at once and is caught up by the next sleep.
  constexpr int64_t kShortestSleepNs = 200'000;
  if (serve_) {
    // What is due is served even in a wait too short to sleep in, so a
    // program behind real time still presents, reading the window's events
    // with each present.
    for (bool served = false;; served = true) {
      {
        std::lock_guard lock(shared_.mu);
        if (auto key = take_key()) return key;
      }
      const int64_t left = t_ns == kNever ? -1 : t_ns - real_ns();
      const bool too_short = t_ns != kNever && left < kShortestSleepNs;
      if (too_short && served) return std::nullopt;
      serve_(too_short ? 0 : left);
    }
  }
  std::unique_lock lock(shared_.mu);
  const auto woken = [&] { return shared_.quit || !shared_.inbox.empty(); };
  if (t_ns == kNever) shared_.wake.wait(lock, woken);
  else if (t_ns - real_ns() >= kShortestSleepNs)
    shared_.wake.wait_until(lock, start_ + std::chrono::nanoseconds(t_ns), woken);
  return take_key();
}

void SdlBackend::deliver(const KeyEvent& key, int64_t t_ns) {
  move_to(t_ns);
  key_event(m_, key);
  std::lock_guard lock(shared_.mu);
  shared_.keys_seen.push_back({t_ns, key});
}

void SdlBackend::hand_over_waiting() { retraces_.hand_over(m_, now_, real_ns()); }

int64_t SdlBackend::next_hand_over(bool display_handed) const {
  const int64_t next = next_retrace_start(now_);
  return display_handed ? std::max(next, retraces_.next_picture_start()) : next;
}

void SdlBackend::advance_to(int64_t t_ns) {
  // Retrace by retrace, so each new picture reaches the presenter as its
  // retrace begins: one that begins while the program waits shows what it
  // waits with. Once a retrace of this wait is handed over, the ones after
  // it show the same picture until a new blink or cursor phase (nothing the
  // program does can change the display while it waits, and a key only sets
  // the keyboard's latch and queue), so the program sleeps through them.
  const int64_t handed = retraces_.handed();
  if (now_ < t_ns) hand_over_waiting();
  while (now_ < t_ns) {
    const int64_t step = std::min(t_ns, next_hand_over(retraces_.handed() > handed));
    if (const auto key = wait_for(step)) {
      // Its moment: when it came, but within this wait and after its start.
      deliver(*key, std::clamp(real_ns(), now_ + 1, step));
    } else {
      move_to(step);
    }
    if (now_ < t_ns) hand_over_waiting();
  }
  poll_input();
}

void SdlBackend::await_input() {
  const int64_t handed = retraces_.handed();
  hand_over_waiting();
  for (;;) {
    const int64_t step = next_hand_over(retraces_.handed() > handed);
    if (const auto key = wait_for(step)) {
      deliver(*key, std::max(real_ns(), now_ + 1));
      return;
    }
    move_to(step);
    hand_over_waiting();
  }
}

// A poll is no wait: on the recorder's clock no time passes in it, and no key
// comes.
void SdlBackend::poll_input() {
  std::lock_guard lock(shared_.mu);
  if (shared_.quit) throw Exit{shared_.quit_code};
}

}  // namespace pc
