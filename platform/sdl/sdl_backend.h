// Window backend, program side: real time on a 70.086 Hz retrace schedule.
//
// The program runs on its own thread. At each retrace it leaves a snapshot of
// the display for the window thread, which presents the newest one with vsync,
// so the monitor's refresh never bends the program's pace. Keys travel the
// other way through an inbox. Closing the window ends the program at its next
// call into the PC.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/display.h"
#include "platform/pc.h"

namespace pc {

// What the two threads share; every field is guarded by mu.
struct SdlShared {
  std::mutex mu;
  std::condition_variable wake;  // new input or quit
  std::deque<KeyEvent> inbox;
  bool quit = false;
  bool program_done = false;
  Screen frame;
  int64_t frame_retraces = 0;
  bool frame_new = false;
};

class SdlBackend final : public Backend {
 public:
  SdlBackend(Machine& m, SdlShared& shared);

  int64_t now_ns() override;
  void advance_to(int64_t t_ns) override;
  void await_input() override;
  void poll_input() override;

 private:
  using Clock = std::chrono::steady_clock;
  // Hands over the inbox; ends the program when the window closed. Needs mu.
  bool deliver_locked();
  // Publishes the frame of every retrace that began since the last one.
  void publish_due_frames();

  Machine& m_;
  SdlShared& shared_;
  Clock::time_point start_;
  int64_t published_retraces_ = 0;
};

}  // namespace pc
