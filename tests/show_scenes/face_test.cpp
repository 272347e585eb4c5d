// The talking face: where eye and mouth frames land, what they take from the
// face sheet, their pacing, and the speaking animation's fixed sequence.
#include <gtest/gtest.h>

#include <vector>

#include "show/face.h"
#include "show/fnt2.h"
#include "show/vga.h"
#include "tests/show_scenes/scene.h"

namespace {

using scene_test::ms_ns;
using scene_test::Scene;

struct FrameCase {
  const char* name;
  void (*draw)(int16_t);
  int sheet_row;     // first sheet row copied
  int first_col[4];  // first sheet column of frames 1..3
  int left, top, width, height;
  int64_t pause_ms;
};

const FrameCase kFrames[] = {
    {"eyes", show::affyeux, 0, {0, 0, 96, 192}, 122, 82, 94, 20, 150},
    {"mouth", show::affbouche, 21, {0, 0, 39, 79}, 150, 133, 38, 13, 100},
};

TEST(Face, FramesCopyTheirSheetRectangleAfterOneRetraceAndPause) {
  for (const FrameCase& c : kFrames) {
    for (int bb = 1; bb <= 3; ++bb) {
      SCOPED_TRACE(std::string(c.name) + " frame " + std::to_string(bb));
      Scene s;
      s.r.m.vga.fill(0xEE);
      // Drawn once the retrace has begun, before the pause.
      bool drawn_before_wait = false, drawn_in_pause = false;
      const int probe = (c.top + 5) * 320 + c.left + 5;
      s.spy = [&](int64_t from, int64_t to) {
        if (to % pc::kFrameNs == 0) drawn_before_wait |= s.r.m.vga[probe] != 0xEE;
        if (to - from == ms_ns(c.pause_ms)) drawn_in_pause = s.r.m.vga[probe] != 0xEE;
      };
      const int64_t t0 = s.now(), w0 = s.waits;
      c.draw(static_cast<int16_t>(bb));
      EXPECT_EQ(s.waits - w0, 1);
      EXPECT_FALSE(drawn_before_wait);
      EXPECT_TRUE(drawn_in_pause);
      const int64_t took = s.now() - t0;
      EXPECT_GE(took, ms_ns(c.pause_ms));
      EXPECT_LE(took, ms_ns(c.pause_ms) + pc::kFrameNs);
      for (int ou = 0; ou < pc::kVgaWindowBytes; ++ou) {
        const int x = ou % 320, y = ou / 320;
        const bool inside = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
        const uint8_t want =
            inside ? fnt2::frame[(c.sheet_row + y - c.top) * 320 + c.first_col[bb] + x - c.left] : 0xEE;
        ASSERT_EQ(s.r.m.vga[ou], want) << "x " << x << " y " << y;
      }
    }
  }
}

// Which mouth frame the screen shows, 0 for none of them.
int mouth_frame_shown(const pc::Machine& m) {
  for (int bb = 1; bb <= 3; ++bb) {
    const int first = kFrames[1].first_col[bb];
    bool same = true;
    for (int y = 0; y < 13 && same; ++y)
      for (int x = 0; x < 38 && same; ++x)
        same = m.vga[(133 + y) * 320 + 150 + x] == fnt2::frame[(21 + y) * 320 + first + x];
    if (same) return bb;
  }
  return 0;
}

// The mouth frame standing through each 100 ms pause of parle.
std::vector<int> speak(Scene& s, int64_t* retraces) {
  std::vector<int> shown;
  s.spy = [&](int64_t from, int64_t to) {
    if (to - from == ms_ns(100)) shown.push_back(mouth_frame_shown(s.r.m));
  };
  const int64_t w0 = s.waits;
  show::parle();
  *retraces = s.waits - w0;
  s.spy = nullptr;
  return shown;
}

TEST(Face, ParleShowsTheSameFiftyThreeFramesOnEveryRunAndEndsClosed) {
  // The three mouth frames must be told apart for the sequence to mean anything.
  for (int a = 1; a <= 3; ++a)
    for (int b = a + 1; b <= 3; ++b) {
      bool differ = false;
      for (int y = 21; y < 34; ++y)
        for (int x = 0; x < 38; ++x)
          differ |=
              fnt2::frame[y * 320 + kFrames[1].first_col[a] + x] != fnt2::frame[y * 320 + kFrames[1].first_col[b] + x];
      ASSERT_TRUE(differ) << "mouth frames " << a << " and " << b;
    }

  int64_t retraces_a = 0, retraces_b = 0;
  std::vector<int> first, second;
  {
    Scene s;
    first = speak(s, &retraces_a);
    EXPECT_EQ(mouth_frame_shown(s.r.m), 1);
  }
  {
    Scene s;  // started later on the clock: no seeding from the time
    pc::delay_ms(3717);
    show::rasta();  // the status bit's first read after a long idle may cost a frame
    second = speak(s, &retraces_b);
  }
  ASSERT_EQ(first.size(), 53u);
  EXPECT_EQ(retraces_a, 53);
  EXPECT_EQ(retraces_b, 53);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.back(), 1);
  int count[4] = {};
  for (size_t i = 0; i + 1 < first.size(); ++i) ++count[first[i]];
  EXPECT_EQ(count[0], 0);
  for (int bb = 1; bb <= 3; ++bb) EXPECT_GE(count[bb], 8) << "frame " << bb << " is drawn too seldom";
}

}  // namespace
