/*
 * Construction clears the stored signal and installs the handlers, destruction restores the saved
 * actions, and in between one process-wide atomic carries the result out of the handler.
 */
#include "tools/record/signals.h"

namespace loader {

namespace {
std::atomic<int> g_caught{0};
constexpr int kCaught[] = {SIGHUP, SIGINT, SIGTERM};

extern "C" void on_stop_signal(int sig) {
  int none = 0;
  // The exchange succeeds only while the value is 0, so SIGINT followed by SIGTERM still reads as
  // SIGINT.
  g_caught.compare_exchange_strong(none, sig);
}
}  // namespace

StopSignals::StopSignals() {
  g_caught.store(0);
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a write blocked on a pipe returns, so the run can end.
  for (int i = 0; i < 3; ++i) sigaction(kCaught[i], &sa, &old_[i]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &old_[3]);
}

StopSignals::~StopSignals() {
  for (int i = 0; i < 3; ++i) sigaction(kCaught[i], &old_[i], nullptr);
  sigaction(SIGPIPE, &old_[3], nullptr);
}

int StopSignals::caught() { return g_caught.load(); }

const std::atomic<int>* StopSignals::flag() { return &g_caught; }

}  // namespace loader
