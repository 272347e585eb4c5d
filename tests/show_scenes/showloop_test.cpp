// The show loop: the ESC test on the keyboard latch between passes, the
// interrupt mask, and the teardown down to the end screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/face.h"
#include "show/fnt2.h"
#include "show/showloop.h"
#include "tests/show_scenes/scene.h"

namespace {

using scene_test::picture_byte;
using scene_test::Scene;

constexpr int64_t kSecond = pc::kNsPerSecond;

struct Event {
  int64_t t;
  std::string what;
  size_t heap_blocks;
};

// What a whole show run let us see.
struct ShowRun {
  std::vector<Event> events;
  int64_t blink_start = -1;  // first moment in state 5
  int64_t show_end = -1;     // the mask lifted: the loop has been left
  uint16_t status_at_end = 0;
  bool eyes_open_at_end = false, band_clean_at_end = false, palette_at_end = false;
  size_t bios_keys_at_end = 0;
  bool heap_empty_on_end_screen = true;
  int64_t finished = 0;
  uint8_t final_mask = 0xFF;
};

bool eyes_open(const pc::Machine& m) {
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 94; ++x)
      if (m.vga[(82 + y) * 320 + 122 + x] != fnt2::frame[y * 320 + x]) return false;
  return true;
}

bool band_clean(const pc::Machine& m) {
  for (int ou = 140 * 320; ou < 64000; ++ou)
    if (m.vga[ou] != picture_byte(ou)) return false;
  return true;
}

ShowRun run_show(const std::string& keys, uint8_t mask_before = 0) {
  Scene s(keys, 120);
  ShowRun out;
  s.r.m.irq_mask = mask_before;
  s.r.m.trace = [&](std::string_view e) {
    out.events.push_back({s.now(), std::string(e), s.r.m.heap_blocks.size()});
    if (e == "irqmask 0x00" && out.show_end < 0) {
      out.show_end = s.now();
      out.status_at_end = show::status;
      out.eyes_open_at_end = eyes_open(s.r.m);
      out.band_clean_at_end = band_clean(s.r.m);
      out.palette_at_end = std::equal(s.r.m.dac.begin(), s.r.m.dac.end(), show::pal);
      out.bios_keys_at_end = s.r.m.bios_queue.size();
    }
  };
  s.spy = [&](int64_t from, int64_t) {
    if (out.blink_start < 0 && show::status == 5) out.blink_start = from;
    if (s.r.m.mode == pc::kModeText50 && !s.r.m.heap_blocks.empty()) out.heap_empty_on_end_screen = false;
  };
  show::doloader();
  out.finished = s.now();
  out.final_mask = s.r.m.irq_mask;
  EXPECT_EQ(show::pp, nullptr);
  EXPECT_TRUE(s.r.m.heap_blocks.empty());
  return out;
}

std::string at(double seconds) { return std::to_string(seconds); }
double secs(int64_t ns) { return static_cast<double>(ns) / kSecond; }

TEST(ShowLoop, EscEndsTheShowThenTheSceneIsTornDownToTheEndScreen) {
  // A letter key during the show stays away from the BIOS queue.
  const ShowRun run = run_show("a@0.5,ESC@1.0+5,ENTER@9", 0xB8);
  ASSERT_GE(run.show_end, 0);
  EXPECT_GE(run.show_end, 1 * kSecond);
  EXPECT_LE(run.show_end, 1 * kSecond + pc::kFrameNs);  // ESC in flight is seen after one frame
  EXPECT_TRUE(run.status_at_end == 2 || run.status_at_end == 3) << run.status_at_end;
  EXPECT_EQ(run.bios_keys_at_end, 0u);
  EXPECT_GE(run.finished, 9 * kSecond);  // the end screen waited for its key
  EXPECT_EQ(run.final_mask, 0);
  EXPECT_TRUE(run.heap_empty_on_end_screen);

  std::vector<std::string> spine;
  std::vector<size_t> heap;
  std::vector<int64_t> when;
  for (const Event& e : run.events)
    if (e.what.starts_with("irqmask") || e.what.starts_with("mode")) {
      spine.push_back(e.what);
      heap.push_back(e.heap_blocks);
      when.push_back(e.t);
    }
  const std::vector<std::string> want = {"irqmask 0x7A", "irqmask 0x00", "mode 3", "mode 259", "mode 3"};
  EXPECT_EQ(spine, want);
  // The picture copy is held until text mode is back, and released before the end screen.
  ASSERT_EQ(heap.size(), want.size());
  EXPECT_EQ(heap[2], 1u);
  EXPECT_EQ(heap[3], 0u);
  // The fade-out lies between the loop's end and text mode: 64 retraces.
  const int64_t fade = when[2] - when[1];
  EXPECT_GE(fade, 63 * pc::kFrameNs);
  EXPECT_LE(fade, 65 * pc::kFrameNs);
}

TEST(ShowLoop, EscIsTestedOnTheLatchOncePerPass) {
  // A long run tells when the first blink begins; the show is the same up to
  // any key, since keys change nothing but the latch.
  const ShowRun probe = run_show("ESC@30+1,ENTER@40");
  ASSERT_GT(probe.blink_start, 0);
  ASSERT_LT(probe.blink_start, 25 * kSecond);
  const double blink = secs(probe.blink_start);
  // The blink pass: four eye frames and the wipe's 129 retraces.
  const int64_t blink_pass_min = 4 * 150'000'000LL + 129 * pc::kFrameNs;

  {
    SCOPED_TRACE("ESC already down as the show starts: the first pass still runs");
    const ShowRun run = run_show("ESC@0+5,ENTER@40");
    EXPECT_EQ(run.show_end, 0);
    EXPECT_EQ(run.status_at_end, 2);  // the first letter was prepared
  }
  {
    SCOPED_TRACE("ESC held down during the page pause");
    const ShowRun run = run_show("ESC@" + at(blink - 1.0) + "+5,ENTER@40");
    EXPECT_EQ(run.status_at_end, 4);
    EXPECT_LE(run.show_end - (probe.blink_start - kSecond), pc::kFrameNs + 1'000'000);
  }
  {
    SCOPED_TRACE("ESC held down during the blink and wipe");
    const ShowRun run = run_show("ESC@" + at(blink + 0.5) + "+5,ENTER@40");
    EXPECT_GE(run.show_end, probe.blink_start + blink_pass_min);
    EXPECT_LE(run.show_end, probe.blink_start + blink_pass_min + 8 * pc::kFrameNs);
    EXPECT_TRUE(run.eyes_open_at_end);
    EXPECT_TRUE(run.band_clean_at_end);
    EXPECT_TRUE(run.palette_at_end);
    EXPECT_EQ(run.status_at_end, 1);
  }
  {
    SCOPED_TRACE("ESC pressed and released within the blink pass goes unseen");
    const ShowRun run = run_show("ESC@" + at(blink + 0.5) + "+0.1,ESC@" + at(blink + 6) + "+5,ENTER@40");
    EXPECT_GE(run.show_end, probe.blink_start + 6 * kSecond);
    EXPECT_LE(run.show_end, probe.blink_start + 6 * kSecond + pc::kFrameNs + 1'000'000);
  }
}

}  // namespace
