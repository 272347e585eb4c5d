// Window backend, program side: real time on a 70.086 Hz retrace schedule.
//
// The program runs on its own thread. Each wait (a retrace wait, a delay, a
// key wait) hands the retraces begun by then through the retrace sampler to
// the frame ring, as the recorder's clock hands them to its outputs; a poll
// is no wait, as on the recorder's clock. A retrace wait sleeps to the edge
// of the status bit instead of spinning. The presenter shows what it is
// handed at the monitor's own pace, so that pace never bends the program's.
// Keys travel the other way through an inbox. Closing the window ends the
// program at its next call into the PC.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/frame_ring.h"
#include "platform/pc.h"
#include "platform/retrace.h"

namespace pc {

// What the two threads share; every field but frames is guarded by mu.
struct SdlShared {
  std::mutex mu;
  std::condition_variable wake;  // new input or quit
  std::deque<KeyEvent> inbox;
  bool quit = false;
  int quit_code = 0;     // the exit code quitting gives: 0 for a closed window, 128 + a signal
  bool program_done = false;
  // The retraces handed over and not yet presented (with its own lock).
  FrameRing frames;
};

class SdlBackend final : public Backend {
 public:
  SdlBackend(Machine& m, SdlShared& shared);

  int64_t now_ns() override;
  void advance_to(int64_t t_ns) override;
  void await_input() override;
  void poll_input() override;
  // Real time passes between any two reads, so a repeated value is a wait.
  bool status_unchanged_waits(int64_t last_ns, int64_t) override { return last_ns >= 0; }

 private:
  using Clock = std::chrono::steady_clock;
  // Hands over the inbox; ends the program when the window closed. Needs mu.
  bool deliver_locked();
  // Hands over the display for every retrace begun at or before t and not
  // handed over yet.
  void hand_over_through(int64_t t_ns) { retraces_.hand_over(m_, t_ns, now_ns()); }
  // Waits on the shared state until t or until pred holds. Needs the lock.
  template <class Pred>
  void wait_until(std::unique_lock<std::mutex>& lock, int64_t t_ns, Pred pred);

  Machine& m_;
  SdlShared& shared_;
  Clock::time_point start_;
  RetraceSampler retraces_;
};

}  // namespace pc
