// The virtual clock: time moves to each wait's end and each scripted key.
#include "platform/headless/headless.h"

#include <algorithm>

namespace pc {

Headless::Headless(Machine& m, std::vector<ScriptedKey> keys, int64_t end_ns)
    : m_(m), keys_(std::move(keys)), end_ns_(end_ns) {}

void Headless::move_to(int64_t t_ns) {
  if (t_ns <= now_) return;
  // The machine holds still over [now, t): the retraces begun in it show it.
  retraces_.hand_over(m_, t_ns - 1, now_);
  if (on_span) on_span(now_, t_ns);
  now_ = t_ns;
}

void Headless::advance_to(int64_t t_ns) {
  const int64_t target = std::min(t_ns, end_ns_);
  while (next_key_ < keys_.size() && keys_[next_key_].t_ns <= target) {
    move_to(keys_[next_key_].t_ns);
    key_event(m_, keys_[next_key_].event);
    ++next_key_;
  }
  move_to(target);
  if (t_ns >= end_ns_) throw Exit{124};
}

void Headless::await_input() {
  if (next_key_ < keys_.size()) {
    advance_to(std::max(now_, keys_[next_key_].t_ns));
  } else {
    if (on_wait_without_keys) on_wait_without_keys(now_);
    advance_to(end_ns_);
  }
}

void Headless::poll_input() { advance_to(now_); }

}  // namespace pc
