// Window backend, program side: real time on a 70.086 Hz retrace schedule.
//
// The program runs on its own thread. Every retrace's display state is handed
// over to the presenter as the recorder would capture it: the state in which
// the program first waits (a retrace wait, a delay, a key wait or poll) at or
// after the retrace began. A retrace wait sleeps to the edge of the status bit
// instead of spinning. The presenter shows what it is handed at the monitor's
// own pace, so that pace never bends the program's. Keys travel the other way
// through an inbox. Closing the window ends the program at its next call into
// the PC.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/display.h"
#include "platform/pc.h"

namespace pc {

// The display as it stood at one or more retraces in a row.
struct Frame {
  Screen screen;
  int64_t retrace = 0;   // the count of retraces begun at the first of them
  int64_t retraces = 1;  // how many retraces in a row it stood for
};

// The count of retraces begun at the last retrace a frame stood for.
inline int64_t last_retrace(const Frame& f) { return f.retrace + f.retraces - 1; }

// What the two threads share; every field is guarded by mu.
struct SdlShared {
  static constexpr int kRing = 8;

  std::mutex mu;
  std::condition_variable wake;  // new input or quit
  std::deque<KeyEvent> inbox;
  bool quit = false;
  int quit_code = 0;     // the exit code quitting gives: 0 for a closed window, 128 + a signal
  bool program_done = false;
  // Frames handed over and not yet taken, oldest first. When the presenter
  // falls this far behind, the oldest goes and its retraces count as dropped.
  std::vector<Frame> ring = std::vector<Frame>(kRing);
  int ring_first = 0, ring_count = 0;
  int64_t dropped = 0;   // retraces lost to a full ring
  int64_t late = 0;      // retraces handed over more than a frame after they began
  int64_t handed = 0;    // retraces handed over in all
  // Called without mu held when a frame lands in an empty ring, to wake the
  // presenter.
  std::function<void()> frame_ready;
};

// Takes the oldest frame handed over; false when there is none. Needs mu.
bool take_frame_locked(SdlShared& shared, Frame* out);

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
  void hand_over_through(int64_t t_ns);
  // Waits on the shared state until t or until pred holds. Needs the lock.
  template <class Pred>
  void wait_until(std::unique_lock<std::mutex>& lock, int64_t t_ns, Pred pred);

  Machine& m_;
  SdlShared& shared_;
  Clock::time_point start_;
  int64_t handed_retraces_ = 0;
  Screen last_screen_;  // the picture last handed over as new
};

}  // namespace pc
