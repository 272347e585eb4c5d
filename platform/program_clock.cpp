// The program's clock.
#include "platform/program_clock.h"

#include <algorithm>

namespace pc {

ProgramClock::ProgramClock(Machine& m, ClockPace& pace, std::vector<ScriptedKey> script, int64_t end_ns)
    : m_(m), pace_(pace), script_(std::move(script)), end_(end_ns) {}

void ProgramClock::move_to(int64_t t_ns) {
  if (t_ns <= now_) return;
  // The machine holds still over [now, t): the retraces begun in it show it.
  retraces_.hand_over(m_, t_ns - 1, pace_.shown_at(t_ns));
  pace_.moved(now_, t_ns);
  now_ = t_ns;
}

void ProgramClock::hand_over_waiting() { retraces_.hand_over(m_, now_, pace_.shown_at(now_)); }

int64_t ProgramClock::next_step(int64_t handed) const {
  // Once a retrace of this wait is handed over, the ones after it show the
  // same picture until a new blink or cursor phase (nothing the program does
  // can change the display while it waits, and a key only sets the
  // keyboard's latch and queue): the clock steps over them.
  const int64_t next = next_retrace_start(now_);
  int64_t step = retraces_.handed() > handed ? std::max(next, retraces_.next_picture_start()) : next;
  if (next_key_ < script_.size()) step = std::min(step, std::max(script_[next_key_].t_ns, now_));
  return std::min(step, end_);
}

void ProgramClock::take(const KeyEvent& key) {
  key_event(m_, key);
  taken_.push_back({now_, key});
  pace_.took(taken_.back());
}

bool ProgramClock::deliver_script() {
  bool any = false;
  for (; next_key_ < script_.size() && script_[next_key_].t_ns <= now_; ++next_key_) {
    take(script_[next_key_].event);
    any = true;
  }
  return any;
}

bool ProgramClock::step(int64_t until) {
  host_keys_.clear();
  // A step at the wait's start (a script's key due now) lets no time pass.
  const int64_t at = until > now_ ? pace_.wait(now_, until, &host_keys_) : now_;
  move_to(std::clamp(at, now_, until));
  bool got = deliver_script();
  for (const KeyEvent& key : host_keys_) {
    take(key);
    got = true;
  }
  return got;
}

void ProgramClock::advance_to(int64_t t_ns) {
  const int64_t target = std::min(t_ns, end_);
  const int64_t handed = retraces_.handed();
  if (now_ < target) hand_over_waiting();
  while (now_ < target) {
    step(std::min(target, next_step(handed)));
    if (now_ < target) hand_over_waiting();
  }
  deliver_script();
  if (t_ns >= end_) throw Exit{124};
  poll_input();
}

void ProgramClock::await_input() {
  if (deliver_script()) return;
  if (next_key_ == script_.size() && !pace_.brings_keys()) {
    if (on_wait_without_keys) on_wait_without_keys(now_);
    advance_to(end_);
  }
  const int64_t handed = retraces_.handed();
  hand_over_waiting();
  for (;;) {
    if (step(next_step(handed))) return;
    if (now_ >= end_) throw Exit{124};
    hand_over_waiting();
  }
}

// A poll is no wait: no time passes in it, and only the script's keys due by
// now come.
void ProgramClock::poll_input() {
  pace_.poll();
  deliver_script();
}

}  // namespace pc
