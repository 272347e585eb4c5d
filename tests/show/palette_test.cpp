// The palette effects: values after each step and the retraces they take.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/screen/display.h"
#include "show/data.h"
#include "show/vga.h"
#include "tests/support/run_dir.h"

namespace {

using testing_support::Rig;
using testing_support::ScratchDir;
using Dac = std::array<uint8_t, 768>;

// Collects the DAC as it stands when the clock leaves the start of a retrace:
// what a step wrote right after its wait.
struct DacLog {
  std::vector<Dac> states;
  explicit DacLog(Rig& r) {
    r.clock.on_span = [this, &r](int64_t from, int64_t) {
      if (from % pc::kFrameNs == 0) states.push_back(r.m.dac);
    };
  }
  // The states after each of the last 64 steps, the final one still standing.
  std::vector<Dac> last_steps(const Dac& now) const {
    std::vector<Dac> out(states.end() - 63, states.end());
    out.push_back(now);
    return out;
  }
};

TEST(Palette, SetpalzWaitsOneRetraceThenBlacksEveryEntry) {
  ScratchDir dir;
  Rig r(dir.path.string());
  show::VideoMode(0x13);
  ASSERT_NE(r.m.dac, Dac{});  // the mode's standard colours
  const int64_t before = r.retraces();
  show::setpalz();
  EXPECT_EQ(r.retraces() - before, 1);
  EXPECT_EQ(r.m.dac, Dac{});
}

TEST(Palette, FadeInRisesAdditivelyOneStepPerRetrace) {
  ScratchDir dir;
  Rig r(dir.path.string());
  show::VideoMode(0x13);
  show::setpalz();
  DacLog log(r);
  const int64_t before = r.retraces();
  show::fadein();
  EXPECT_EQ(r.retraces() - before, 64);
  ASSERT_GE(log.states.size(), 63u);
  const auto after_step = log.last_steps(r.m.dac);
  for (int k : {1, 5, 10, 40, 63, 64}) {
    const Dac& d = after_step[static_cast<size_t>(k) - 1];
    for (int i = 0; i < 768; ++i)
      ASSERT_EQ(d[i], std::min<int>(k, show::pal[i])) << "component " << i << " after step " << k;
  }
  EXPECT_TRUE(std::equal(r.m.dac.begin(), r.m.dac.end(), show::pal));
}

TEST(Palette, FadeOutStartsFromPalWhateverTheDacHolds) {
  ScratchDir dir;
  Rig r(dir.path.string());
  show::VideoMode(0x13);
  show::hired(30);  // in the middle of a red-out
  DacLog log(r);
  const int64_t before = r.retraces();
  show::fadeout();
  EXPECT_EQ(r.retraces() - before, 64);
  ASSERT_GE(log.states.size(), 63u);
  const Dac after_first = log.last_steps(r.m.dac)[0];  // a copy: the list is a temporary
  for (int i = 0; i < 768; ++i) ASSERT_EQ(after_first[i], std::max(show::pal[i] - 1, 0)) << i;
  EXPECT_EQ(r.m.dac, Dac{});
}

TEST(Palette, HiredShiftsTowardsRedWithoutWaiting) {
  ScratchDir dir;
  Rig r(dir.path.string());
  show::VideoMode(0x13);
  const struct { int p; } cases[] = {{0}, {1}, {10}, {30}, {63}, {64}, {200}};
  for (const auto& c : cases) {
    const int64_t before = r.retraces();
    show::hired(static_cast<uint16_t>(c.p));
    EXPECT_EQ(r.retraces(), before) << "p=" << c.p;
    for (int e = 0; e < 256; ++e) {
      const int red = std::min(show::pal[e * 3] + c.p, 63);
      const int green = std::max(show::pal[e * 3 + 1] - c.p, 0);
      const int blue = std::max(show::pal[e * 3 + 2] - c.p, 0);
      ASSERT_EQ(r.m.dac[e * 3], red) << "p=" << c.p << " entry " << e;
      ASSERT_EQ(r.m.dac[e * 3 + 1], green) << "p=" << c.p << " entry " << e;
      ASSERT_EQ(r.m.dac[e * 3 + 2], blue) << "p=" << c.p << " entry " << e;
    }
  }
  show::hired(63);
  for (int e = 0; e < 256; ++e)
    ASSERT_EQ(r.m.dac[e * 3] << 16 | r.m.dac[e * 3 + 1] << 8 | r.m.dac[e * 3 + 2], 63 << 16);
}

TEST(Palette, SetpalWritesIndexThenRedGreenBlueThroughThePorts) {
  ScratchDir dir;
  Rig r(dir.path.string());
  show::Setpal(7, 10, 20, 0x7F);  // the DAC keeps the low six bits
  EXPECT_EQ(r.m.dac[21], 10);
  EXPECT_EQ(r.m.dac[22], 20);
  EXPECT_EQ(r.m.dac[23], 63);
}

TEST(Palette, PixelsStoreAndOnlyTheFirst64000Show) {
  ScratchDir dir;
  Rig r(dir.path.string());
  show::VideoMode(0x13);
  show::putpix(0, 5);
  show::putpix(63999, 6);
  show::putpix(64000, 7);
  show::putpix(65535, 8);
  EXPECT_EQ(show::getpix(0), 5);
  EXPECT_EQ(show::getpix(63999), 6);
  EXPECT_EQ(show::getpix(64000), 7);
  EXPECT_EQ(show::getpix(65535), 8);
  // The last visible pixel is the bottom right corner.
  const host::Image img = pc::render(pc::snapshot(r.m), 0);
  ASSERT_EQ(img.width * img.height, 64000);
  const size_t last = 63999 * 3;
  for (int c = 0; c < 3; ++c) EXPECT_EQ(img.rgb[last + c], pc::dac_to_8bit(r.m.dac[6 * 3 + c]));
}

TEST(Palette, RastaReturnsAtTheStartOfTheNextRetrace) {
  ScratchDir dir;
  Rig r(dir.path.string());
  show::rasta();
  const int64_t t1 = r.clock.now_ns();
  EXPECT_TRUE(pc::in_retrace(t1));
  show::rasta();  // called inside a retrace: waits it out and the next one begins
  EXPECT_EQ(r.clock.now_ns() - t1, pc::kFrameNs);
  // Called in the middle of a frame after time has passed: the next retrace.
  pc::delay_ms(5);
  show::rasta();
  EXPECT_EQ(r.clock.now_ns() - t1, 2 * pc::kFrameNs);
}

}  // namespace
