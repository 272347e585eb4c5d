// The hand-over of retraces from the window backend's program side: the same
// frame for each retrace as the recorder's virtual clock gives, a full ring
// dropping its oldest and counting them, still retraces joining one frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/headless/headless.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/window_run.h"

namespace {

// A retrace-paced ramp of colour 0's red, as the fades do it: wait for the
// retrace to end and begin, then write the colour.
void ramp(int steps) {
  for (int k = 1; k <= steps; ++k) {
    while ((pc::port_in(0x3DA) & 8) != 0) {}
    while ((pc::port_in(0x3DA) & 8) == 0) {}
    pc::port_out(0x3C8, 0);
    pc::port_out(0x3C9, static_cast<uint8_t>(k));
    pc::port_out(0x3C9, 0);
    pc::port_out(0x3C9, 0);
  }
  pc::delay_ms(100);  // the last step's retraces go by
}

// Colour 0's red at every retrace from the one showing step 1 on.
std::vector<int> from_first_step(const std::vector<int>& per_retrace) {
  const auto first = std::find(per_retrace.begin(), per_retrace.end(), 1);
  return {first, per_retrace.end()};
}

std::vector<int> recorded(int steps) {
  pc::Machine m;
  pc::Headless clock(m, {}, 60 * pc::kNsPerSecond);
  m.backend = &clock;
  pc::Bind bind(m);
  std::vector<int> reds;
  int64_t next = 0;
  // As the recorder does: the display of every retrace the span covers.
  clock.on_span = [&](int64_t from, int64_t to) {
    for (; next < to; next += pc::kFrameNs)
      if (next >= from) reds.push_back(m.dac[0]);
  };
  pc::set_video_mode(pc::kModeVga);
  clock.advance_to(pc::kFrameNs / 3);  // start mid-frame, as a program does
  ramp(steps);
  return from_first_step(reds);
}

struct LiveRun {
  pc::Machine m;
  pc::SdlShared shared;
  std::vector<int> reds;  // colour 0's red per retrace
  bool take = true;

  // The program on a thread of its own; the window's side drains the ring
  // every 2 ms, or, with take false, lets it fill.
  void run(const std::function<void()>& body) {
    pc::WindowRun run(
        m, shared, pc::WindowRun::Threads::kProgramsOwn,
        [&](int64_t) {
          if (take) drain();
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        [] {});
    run.run([&] {
      pc::set_video_mode(pc::kModeVga);
      body();
    });
    if (take) drain();
  }

  void drain() {
    std::unique_ptr<pc::Frame> f;
    while (shared.frames.take(&f))
      for (int64_t i = 0; i < f->retraces; ++i) reds.push_back(f->screen.dac[0]);
  }
};

TEST(HandOver, EveryRetraceShowsWhatTheRecorderShows) {
  constexpr int kSteps = 63;  // the DAC keeps six bits
  const std::vector<int> want = recorded(kSteps);
  ASSERT_EQ(static_cast<int>(want.size()), kSteps + 7) << "the recorder shows one step a retrace";
  LiveRun live;
  live.run([] { ramp(kSteps); });
  const std::vector<int> got = from_first_step(live.reds);
  const pc::FrameRing::Counts c = live.shared.frames.counts();
  const std::string counts =
      std::to_string(c.late) + " retraces handed over late, " + std::to_string(c.dropped) + " dropped";
  // Every step reaches the presenter, in order, whatever the machine's load.
  std::vector<int> steps;
  for (const int r : got)
    if (steps.empty() || steps.back() != r) steps.push_back(r);
  ASSERT_GE(steps.size(), static_cast<size_t>(kSteps)) << counts;
  for (int k = 0; k < kSteps; ++k) EXPECT_EQ(steps[static_cast<size_t>(k)], k + 1) << counts;
  // Woken on time, each retrace shows exactly the recorder's frame.
  if (c.late == 0) {
    const size_t n = std::min(got.size(), want.size());
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + static_cast<long>(n)), want);
  }
  EXPECT_EQ(c.dropped, 0) << counts;
}

TEST(HandOver, APresenterFarBehindLosesTheOldestFramesAndTheyAreCounted) {
  LiveRun live;
  live.take = false;
  live.run([] { ramp(20); });
  const pc::FrameRing::Counts c = live.shared.frames.counts();
  EXPECT_EQ(live.shared.frames.size(), pc::FrameRing::kSize);
  EXPECT_GE(c.dropped, 20 - pc::FrameRing::kSize);
  int64_t kept = 0;
  for (std::unique_ptr<pc::Frame> f; live.shared.frames.take(&f);) kept += f->retraces;
  EXPECT_EQ(kept + c.dropped, c.handed);
}

TEST(HandOver, StillRetracesJoinOneFrameAndWakeThePresenterOnce) {
  LiveRun live;
  int wakes = 0;
  live.shared.frames.on_new_picture = [&] { ++wakes; };
  live.take = false;
  live.run([] { pc::delay_ms(500); });
  const pc::FrameRing::Counts c = live.shared.frames.counts();
  EXPECT_LE(live.shared.frames.size(), 2);
  EXPECT_LE(wakes, 2);
  EXPECT_GE(c.handed, 30);
  EXPECT_EQ(c.dropped, 0);
}

}  // namespace
