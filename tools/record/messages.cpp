/*
 * Prints the recorder's messages and its progress line on stderr; say() leaves the progress line
 * alone, so a caller must clear() it first.
 */
#include "tools/record/messages.h"

#include <time.h>

#include <cstdio>

#include "platform/input/key_script.h"
#include "platform/pc/pc.h"

namespace loader {

namespace {

int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * pc::kNsPerSecond + ts.tv_nsec;
}

}  // namespace

void say(const std::string& line) { std::fprintf(stderr, "loader-record: %s\n", pc::printable(line).c_str()); }

void Progress::show(int64_t t_ns, int64_t end_ns, int64_t frames) {
  if (!on_) return;
  // Redraws are paced by real time, not by the run's virtual t_ns.
  const int64_t now = monotonic_ns();
  if (now < next_ns_) return;
  next_ns_ = now + 200'000'000;
  std::fprintf(stderr, "\rloader-record: %.1f s of %.0f s", static_cast<double>(t_ns) / pc::kNsPerSecond,
               static_cast<double>(end_ns) / pc::kNsPerSecond);
  if (frames >= 0) std::fprintf(stderr, ", %lld frames", static_cast<long long>(frames));
  // Erases the tail a longer earlier line would leave.
  std::fputs("\033[K", stderr);
  std::fflush(stderr);
  shown_ = true;
}

void Progress::clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
  // Lets the next show() redraw at once, not wait out the 200 ms.
  next_ns_ = 0;
}

}  // namespace loader
