// Window backend, program side: the program's clock (ProgramClock), paced
// by real time.
//
// The clock moves as the recorder's does: a wait ends at its end, the work
// between two waits takes no time on it, and a poll is no wait. Its pace
// never lets it run ahead of real time by more than a fifth of a
// millisecond: each step sleeps until real time reaches it (one ending
// sooner does not sleep), so each retrace that shows a new picture reaches
// the frame ring through the retrace sampler as it begins; those that go on
// showing it are slept through. Woken late or busy, the clock falls behind
// and catches up by sleeping less; the run it makes stays the one the
// recorder makes for the same keys.
//
// Keys travel the other way through an inbox and reach the machine only in a
// wait, each at its own moment of the program's clock, after the wait began
// and by its end (a key that came while the program worked goes to its next
// wait), as the recorder's clock hands over a key script. Every key handed
// over is kept with its moment, and the time of day the run began seeds the
// show's draws: the run can be saved as a key script. Closing the window
// ends the program at its next call into the PC.
//
// The program has a thread of its own where presenting waits for the
// monitor (a GPU's presents keep its pace), so that pace never bends the
// program's. Where presenting never waits (drawn by the CPU), the program
// runs on the window's thread instead and each wait serves the window (its
// events, what the retraces handed over show) until it ends: one wake a
// retrace does both, as a DOS program presented in its retrace wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/sdl/frame_ring.h"
#include "platform/input/key_script.h"
#include "platform/pc/pc.h"
#include "platform/program_clock.h"
#include "platform/screen/retrace.h"

namespace pc {

// What the program's side and the window's share, on one thread or two;
// every field but frames is guarded by mu.
struct SdlShared {
  std::mutex mu;
  std::condition_variable wake;  // new input or quit
  std::deque<KeyEvent> inbox;
  bool quit = false;
  int quit_code = 0;  // the exit code quitting gives: 0 for a closed window, 128 + a signal
  bool program_done = false;
  bool ended_itself = false;           // the program ended without being told to
  std::vector<ScriptedKey> keys_seen;  // each key handed to the machine, at its moment
  int64_t program_ns = 0;              // the program's clock
  uint8_t irq_mask = 0;                // the interrupt mask as the program last waited with it
  // The retraces handed over and not yet presented (with its own lock).
  FrameRing frames;
};

// The window served on the program's thread for up to timeout_ns (0: only
// what is due now, without waiting): events read, keys put in the inbox,
// pictures presented. It returns after the events that woke it, or at the
// timeout.
using ServeWindow = std::function<void(int64_t timeout_ns)>;

class SdlBackend final : private ClockPace, public ProgramClock {
 public:
  // serve empty: the program has its own thread, and the window's wakes it.
  SdlBackend(Machine& m, SdlShared& shared, ServeWindow serve = {});

 private:
  using Clock = std::chrono::steady_clock;
  // Real time since the run began.
  int64_t real_ns() const;

  // The pace: real time, and the window's keys.
  // Sleeps until real time reaches until (kNever: no limit), a key comes or
  // the window closes; ends the program when it closed. A key taken from the
  // inbox comes at its moment: when it came, but within this wait and after
  // its start.
  int64_t wait(int64_t from, int64_t until, std::vector<KeyEvent>* keys) override;
  bool brings_keys() const override { return true; }
  void poll() override;
  int64_t shown_at(int64_t) override { return real_ns(); }
  void moved(int64_t from, int64_t to) override;
  void took(const ScriptedKey& key) override;

  // The key the inbox holds, if any; ends the program when the window closed.
  std::optional<KeyEvent> take_key();

  Machine& m_;
  SdlShared& shared_;
  ServeWindow serve_;
  Clock::time_point start_;
};

}  // namespace pc
