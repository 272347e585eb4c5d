// What waking alone costs on this machine: threads that do nothing but sleep
// to their next deadline, each at its own rate, for some seconds; prints the
// process's share of one core, the wakes a second made and the CPU time a
// wake. A program whose threads wake at such rates cannot cost less than this.
//
// usage: wake_floor [--seconds S] RATE_HZ...
//   wake_floor 70          one thread at 70 Hz for 5 s
//   wake_floor 67 50 62    three threads at those rates
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kNsPerSecond = 1000000000;
constexpr double kMaxRateHz = 100000;

int64_t now_ns(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec * kNsPerSecond + t.tv_nsec;
}

// Sleeps to absolute deadlines start + k / rate, so the rate does not drift
// with the time a wake takes; counts the wakes made before `end_ns`.
long wake_until(double rate_hz, int64_t start_ns, int64_t end_ns) {
  long wakes = 0;
  for (long k = 1;; ++k) {
    const int64_t deadline = start_ns + static_cast<int64_t>(k * (kNsPerSecond / rate_hz));
    if (deadline > end_ns) return wakes;
    const timespec t{static_cast<time_t>(deadline / kNsPerSecond), static_cast<long>(deadline % kNsPerSecond)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {}
    ++wakes;
  }
}

// A positive number no larger than `max`, all of `text`, or false.
bool parse_positive(const char* text, double max, double* value) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !(v > 0) || v > max) return false;
  *value = v;
  return true;
}

int usage(FILE* out, int code) {
  std::fprintf(out,
               "usage: wake_floor [--seconds S] RATE_HZ...\n"
               "  runs one thread per rate, each doing nothing but sleeping to its next\n"
               "  deadline, for S seconds (default 5), and prints the process's CPU share\n"
               "  of one core, the wakes a second and the CPU time a wake.\n"
               "  example: wake_floor 70 50 62\n");
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  std::vector<double> rates_hz;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") return usage(stdout, 0);
    if (arg == "--seconds") {
      if (i + 1 == argc || !parse_positive(argv[++i], 3600, &seconds)) {
        std::fprintf(stderr, "wake_floor: --seconds needs a number of seconds above 0, at most 3600\n");
        return usage(stderr, 2);
      }
      continue;
    }
    double rate = 0;
    if (!parse_positive(argv[i], kMaxRateHz, &rate)) {
      std::fprintf(stderr, "wake_floor: '%s' is not a rate in Hz above 0, at most %.0f\n", argv[i], kMaxRateHz);
      return usage(stderr, 2);
    }
    rates_hz.push_back(rate);
  }
  if (rates_hz.empty()) return usage(stderr, 2);

  // The process's CPU clock: the scheduler's own count of all its threads'
  // run time, ended threads included, in nanoseconds; the same count as the
  // first figure of /proc/PID/task/*/schedstat, which the window benchmark
  // reads. getrusage gives that total only to the microsecond, split into
  // user and system time by sampling at clock ticks.
  const int64_t cpu_before = now_ns(CLOCK_PROCESS_CPUTIME_ID);
  const int64_t start_ns = now_ns(CLOCK_MONOTONIC);
  const int64_t end_ns = start_ns + static_cast<int64_t>(seconds * kNsPerSecond);
  std::vector<long> wakes(rates_hz.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < rates_hz.size(); ++i)
    threads.emplace_back([&, i] { wakes[i] = wake_until(rates_hz[i], start_ns, end_ns); });
  for (auto& t : threads) t.join();
  const double cpu_s = static_cast<double>(now_ns(CLOCK_PROCESS_CPUTIME_ID) - cpu_before) / kNsPerSecond;
  const double wall_s = static_cast<double>(now_ns(CLOCK_MONOTONIC) - start_ns) / kNsPerSecond;

  long total = 0;
  std::string rates;
  for (size_t i = 0; i < rates_hz.size(); ++i) {
    total += wakes[i];
    char r[32];
    std::snprintf(r, sizeof r, "%s%g", i ? " " : "", rates_hz[i]);
    rates += r;
  }
  std::printf("%zu thread%s at %s Hz for %.1f s: %.2f %% of one core, %.1f wakes a second, %.1f us of CPU a wake\n",
              rates_hz.size(), rates_hz.size() == 1 ? "" : "s", rates.c_str(), wall_s, 100 * cpu_s / wall_s,
              total / wall_s, total ? 1e6 * cpu_s / total : 0.0);
  return 0;
}
