// A program's run in a window, between the program's side (its clock paced
// by real time, SdlBackend) and the window's, which works in turns: the
// retraces handed over taken, the window system's events read, what is due
// presented. Two ways to run: where a present waits for the monitor (a
// GPU's keep its pace), the program has a thread of its own and the
// caller's thread turns the window; where presenting never waits (drawn by
// the CPU), the program runs on the caller's thread and each of its waits
// turns the window until it ends.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/pc/pc.h"
#include "platform/sdl/sdl_backend.h"

namespace pc {

class WindowRun {
 public:
  // One turn of the window's side: with nothing to do it first waits up to
  // timeout_ns (-1: no limit, 0: it does not wait) for an event or a wake.
  using Turn = std::function<void(int64_t timeout_ns)>;
  enum class Threads { kProgramsOwn, kWindows };

  // shared: what both sides share (a quit set there, by a closed window or a
  // signal, ends the program at its next call into the PC); wake: wakes a
  // turn that waits, from the program's thread.
  WindowRun(Machine& m, SdlShared& shared, Threads threads, Turn turn, std::function<void()> wake);

  // Runs the program to its end and returns its exit code (the quit's, when
  // the run was quit with one other than 0).
  int run(const std::function<void()>& program);
  // From the window's thread, once the run was asked to end with code (its
  // display gone): returns when the program has ended. On a thread of its
  // own the program ends at its next call into the PC; on the window's
  // thread it is in one of its waits, under this call, and cannot be
  // unwound, so it ends here, at once.
  void end_now(int code);

 private:
  Machine& m_;
  SdlShared& shared_;
  Threads threads_;
  Turn turn_;
  std::function<void()> wake_;
};

}  // namespace pc
