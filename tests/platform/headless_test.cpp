// The virtual clock.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"

namespace {

TEST(Clock, EndsTheRunAtItsLimitWithCode124) {
  pc::Machine m;
  pc::Headless clock(m, {}, 5 * pc::kNsPerSecond);
  std::vector<int64_t> waits;
  clock.on_wait_without_keys = [&](int64_t now) { waits.push_back(now); };
  clock.advance_to(4 * pc::kNsPerSecond);
  EXPECT_EQ(clock.now_ns(), 4 * pc::kNsPerSecond);
  try {
    clock.await_input();  // nothing scripted: the clock runs to the limit
    FAIL();
  } catch (const pc::Exit& e) {
    EXPECT_EQ(e.code, 124);
    EXPECT_EQ(clock.now_ns(), 5 * pc::kNsPerSecond);
  }
  // The wait was told of once, at the time it began.
  EXPECT_EQ(waits, std::vector<int64_t>{4 * pc::kNsPerSecond});
}

TEST(Clock, SpansCoverTimeWithoutGapsAndKeysArriveOnTime) {
  std::string error;
  pc::Machine m;
  pc::Headless clock(m, *pc::parse_key_script("x@1", &error), 10 * pc::kNsPerSecond);
  int64_t covered = 0;
  clock.on_span = [&](int64_t from, int64_t to) {
    EXPECT_EQ(from, covered);
    covered = to;
  };
  clock.advance_to(999'999'999);
  EXPECT_TRUE(m.bios_queue.empty());
  clock.advance_to(3 * pc::kNsPerSecond);
  EXPECT_EQ(m.bios_queue.size(), 1u);
  EXPECT_EQ(covered, 3 * pc::kNsPerSecond);
}

}  // namespace
