// Window backend: SIGHUP, SIGINT and SIGTERM end the run cleanly.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace pc {

// Blocks the three signals in this thread and every thread started after it,
// and waits for them on a thread of its own, which calls on_signal with the
// signal's number for each one that comes. Make it before any other thread.
// The signals stay blocked after it is gone, so one arriving during the
// program's last steps cannot cut them short.
class SignalWatch {
 public:
  explicit SignalWatch(std::function<void(int)> on_signal);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  std::function<void(int)> on_signal_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace pc
