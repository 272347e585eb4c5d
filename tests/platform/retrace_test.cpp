// The retrace: when the next one starts.
#include <gtest/gtest.h>

#include "platform/pc.h"

namespace {

using pc::kFrameNs;

TEST(Retrace, NextStartIsTheFirstRetraceAfterATime) {
  const struct {
    int64_t t, want;
  } cases[] = {{-5, 0}, {-1, 0}, {0, kFrameNs}, {1, kFrameNs}, {kFrameNs - 1, kFrameNs}, {kFrameNs, 2 * kFrameNs},
               {10 * kFrameNs + 7, 11 * kFrameNs}};
  for (const auto& c : cases) EXPECT_EQ(pc::next_retrace_start(c.t), c.want) << c.t;
}

}  // namespace
