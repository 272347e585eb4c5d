// The page's program clock: steps land on their own times, never ahead of
// the browser, and a long stall holds the machine still.
#include <gtest/gtest.h>

#include "platform/web/page_clock.h"

namespace {

constexpr int64_t kMs = 1'000'000;

TEST(PageClock, AStepWaitsForTheBrowserAndLandsOnItsOwnTime) {
  pc::PageClock clock;
  EXPECT_EQ(clock.wait_ns(14 * kMs, 2 * kMs), 12 * kMs);
  EXPECT_EQ(clock.wait_ns(14 * kMs, 14 * kMs), 0);
  // Woken 4 ms late by the browser's timers: the program is at 14 ms, not 18.
  clock.arrive(14 * kMs, 18 * kMs);
  EXPECT_EQ(clock.now_ns(), 14 * kMs);
  EXPECT_EQ(clock.held_ns(), 0);
  // The next step is already due.
  EXPECT_EQ(clock.wait_ns(15 * kMs, 18 * kMs), 0);
}

TEST(PageClock, TimeNeverGoesBack) {
  pc::PageClock clock;
  clock.arrive(30 * kMs, 30 * kMs);
  clock.arrive(20 * kMs, 31 * kMs);
  EXPECT_EQ(clock.now_ns(), 30 * kMs);
}

TEST(PageClock, LagUpToTheLimitIsCaughtUpAndBeyondItHeld) {
  const struct {
    int64_t late_ns;
    int64_t held_ns;
  } cases[] = {
      {0, 0},
      {pc::PageClock::kMaxLagNs, 0},
      {pc::PageClock::kMaxLagNs + 1, pc::PageClock::kMaxLagNs + 1},
      {5'000 * kMs, 5'000 * kMs},  // a hidden tab
  };
  for (const auto& c : cases) {
    pc::PageClock clock;
    clock.arrive(100 * kMs, 100 * kMs + c.late_ns);
    EXPECT_EQ(clock.held_ns(), c.held_ns) << c.late_ns;
    EXPECT_EQ(clock.now_ns(), 100 * kMs);
    // After a hold the next frame waits its whole length again.
    EXPECT_EQ(clock.wait_ns(114 * kMs, 100 * kMs + c.late_ns),
              c.held_ns ? 14 * kMs : std::max<int64_t>(0, 14 * kMs - c.late_ns))
        << c.late_ns;
  }
}

// A hold (a file on its way, the sound starting) adds to the held span at
// once: the step after it waits its whole length, whatever the span.
TEST(PageClock, AHoldKeepsProgramTimeWhereItWas) {
  for (const int64_t span : {int64_t{0}, 30 * kMs, 2'000 * kMs}) {
    pc::PageClock clock;
    clock.arrive(14 * kMs, 14 * kMs);
    clock.hold(span);
    EXPECT_EQ(clock.now_ns(), 14 * kMs);
    EXPECT_EQ(clock.wait_ns(28 * kMs, 14 * kMs + span), 14 * kMs) << span;
    clock.arrive(28 * kMs, 28 * kMs + span);
    EXPECT_EQ(clock.held_ns(), span) << "no lag on top of the hold";
  }
  pc::PageClock clock;
  clock.hold(-5 * kMs);
  EXPECT_EQ(clock.held_ns(), 0) << "a span is never negative";
}

}  // namespace
