// The signals that end a recording: SIGHUP, SIGINT and SIGTERM are caught for
// as long as a StopSignals lives (the run and the writing of its files), so a
// second one during the final writes cannot kill the process half-way.
// Writing to a pipe whose reader is gone gives an error, not SIGPIPE.
#pragma once

#include <atomic>
#include <csignal>

namespace loader {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The first signal caught, or 0.
  static int caught();
  // The flag the handler sets, for writes that must give up on a signal.
  static const std::atomic<int>* flag();

 private:
  struct sigaction old_[4]{};
};

}  // namespace loader
