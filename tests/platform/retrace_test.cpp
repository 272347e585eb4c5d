// The retrace sampler: which display each retrace shows, fed as each clock
// feeds it (the virtual clock's spans, the window's waits and polls, the
// page's steps), and the window's frame ring behind it.
#include <gtest/gtest.h>

#include <ostream>

#include "platform/sdl/frame_ring.h"
#include "platform/headless/headless.h"
#include "platform/screen/retrace.h"

namespace {

using pc::kFrameNs;
using pc::kRetracePulseNs;
// Feeds pc::RetraceSampler a scripted series of waits and checks which picture each retrace is
// given, how many retraces a frame stands for, and how many count as late. A test writes a value
// into the machine, then calls hand_over, which passes the display to the outputs added to the
// sampler; that order matters, since the display is taken as it stands at the call. Small
// recording outputs keep one value per picture in place of the whole screen. Later tests run the
// sampler behind the headless clock, and check the ring that queues frames and the arithmetic of
// retrace starts.
constexpr int64_t kMs = 1'000'000;

// The display, told apart by one value: colour 0's red in mode 13h, the first
// cell's character in text.
int value_of(const pc::Screen& s) { return s.mode == pc::kModeVga ? s.dac[0] : s.text[0]; }

// What one frame is reduced to for comparison. The tables below fill it by position, so the order
// of the fields matters. A frame for retraces 2 to 5 has retrace 2 and retraces 4.
struct Got {
  int64_t retrace, retraces, late;
  bool joins;
  int value;
  bool operator==(const Got&) const = default;
};

// Lets GoogleTest print a mismatch readably, as in "{retrace 2 x4, late 3, value 2}".
std::ostream& operator<<(std::ostream& o, const Got& g) {
  return o << "{retrace " << g.retrace << " x" << g.retraces << ", late " << g.late << (g.joins ? ", joins" : "")
           << ", value " << g.value << "}";
}

struct Recorded final : pc::DisplayOutput {
  std::vector<Got> frames;
  void frame(const pc::Frame& f, bool joins) override {
    frames.push_back({f.retrace, f.retraces, f.late, joins, value_of(f.screen)});
  }
};

// One call of a clock: the program waits with the display showing value;
// retraces begun through `through` are due; the call is made at `now`.
struct Wait {
  int value;
  int64_t through, now;
};

struct Case {
  const char* name;
  const char* what;
  int mode;
  std::vector<Wait> waits;
  std::vector<Got> want;
};

// Writes the very place value_of reads in the machine's current mode, so the mode must be set
// first. Values are cut to a byte.
void show(pc::Machine& m, int value) {
  if (m.mode == pc::kModeVga) m.dac[0] = static_cast<uint8_t>(value);
  else m.text[0] = static_cast<uint8_t>(value);
}

// Retrace r begins at (r - 1) * kFrameNs, and a wait takes in those begun up to and including its
// through; one nanosecond less leaves the retrace at that edge to the next wait. In these cases a
// retrace is late if it began a frame or more before its picture was first handed over. In
// WindowLateWake the picture comes at 4 frames and 2 ms: retraces 2, 3 and 4, begun at 1, 2 and 3
// frames, are late, while 5, begun 2 ms before, is not.
const Case kCases[] = {
    {"VirtualRetraceWaits",
     "retrace waits on the virtual clock: each retrace shows what was written right after the wait ending at it",
     pc::kModeVga,
     {{1, kRetracePulseNs - 1, 0},
      {1, kFrameNs - 1, kRetracePulseNs},
      {2, kFrameNs + kRetracePulseNs - 1, kFrameNs},
      {2, 2 * kFrameNs - 1, kFrameNs + kRetracePulseNs},
      {3, 2 * kFrameNs + kRetracePulseNs - 1, 2 * kFrameNs}},
     {{1, 1, 0, false, 1}, {2, 1, 0, false, 2}, {3, 1, 0, false, 3}}},
    {"VirtualDelay",
     "a delay on the virtual clock: one frame for every retrace it covers",
     pc::kModeVga,
     {{5, 500 * kMs - 1, 0}},
     {{1, 36, 0, false, 5}}},
    {"StillDisplayJoins",
     "a display that stays the same over several waits joins the frame before",
     pc::kModeVga,
     {{5, kRetracePulseNs - 1, 0},
      {5, kFrameNs - 1, kRetracePulseNs},
      {5, kFrameNs + kRetracePulseNs - 1, kFrameNs},
      {6, 2 * kFrameNs - 1, kFrameNs + kRetracePulseNs},
      {6, 3 * kFrameNs - 1, 2 * kFrameNs}},
     {{1, 1, 0, false, 5}, {2, 1, 0, true, 5}, {3, 1, 0, false, 6}}},
    {"TextPhases",
     "text: a long wait is one picture per blink and cursor phase, eight retraces each",
     pc::kModeText25,
     {{'A', 20 * kFrameNs - 1, 0}, {'A', 24 * kFrameNs - 1, 20 * kFrameNs}},
     {{1, 7, 0, false, 'A'},
      {8, 8, 0, false, 'A'},
      {16, 5, 0, false, 'A'},
      {21, 3, 0, true, 'A'},
      {24, 1, 0, false, 'A'}}},
    {"WindowSpin",
     "the window's tight loop on the status bit: it waits at each read, as each wakes before and after an edge",
     pc::kModeVga,
     {{1, 1 * kMs, 1 * kMs},                      // waits for the retrace at 1 frame
      {1, kFrameNs - 1, kFrameNs + 30'000},       // woken at it
      {2, kFrameNs + 50'000, kFrameNs + 50'000},  // written, waits for the pulse to end
      {2, kFrameNs + kRetracePulseNs - 1, kFrameNs + kRetracePulseNs + 20'000},
      {2, kFrameNs + kRetracePulseNs + 30'000, kFrameNs + kRetracePulseNs + 30'000}},  // and for the next
     {{1, 1, 0, false, 1}, {2, 1, 0, false, 2}}},
    {"WindowLateWake",
     "the window woken three frames late: the retraces it slept through show the next wait, counted late",
     pc::kModeVga,
     {{1, kMs / 2, kMs / 2},                                 // a retrace wait for the one at 1 frame begins
      {1, kFrameNs - 1, 4 * kFrameNs + 2 * kMs},             // woken late: nothing due before its target
      {2, 4 * kFrameNs + 2 * kMs, 4 * kFrameNs + 2 * kMs}},  // the next wait
     {{1, 1, 0, false, 1}, {2, 4, 3, false, 2}}},
    {"StillRunSleptThrough",
     "a still display slept through: the retraces handed over together long after they began continue a picture "
     "that came in time, and are not late",
     pc::kModeVga,
     {{1, kMs / 2, kMs / 2}, {1, 8 * kFrameNs - 1, 8 * kFrameNs + kMs}},
     {{1, 1, 0, false, 1}, {2, 7, 0, true, 1}}},
    {"LatePictureThenStill",
     "a picture that came three frames late, then stood still: only the retraces before it came are late",
     pc::kModeVga,
     {{1, kMs / 2, kMs / 2}, {2, 4 * kFrameNs + 2 * kMs, 4 * kFrameNs + 2 * kMs}, {2, 8 * kFrameNs - 1, 9 * kFrameNs}},
     {{1, 1, 0, false, 1}, {2, 4, 3, false, 2}, {6, 3, 0, true, 2}}},
    {"LaggingClockStill",
     "the program's clock four frames behind: the still retraces begun before their picture came are late",
     pc::kModeVga,
     {{1, kMs / 2, kMs / 2}, {2, kFrameNs + kMs, 5 * kFrameNs}, {2, 4 * kFrameNs + kMs, 5 * kFrameNs + kMs}},
     {{1, 1, 0, false, 1}, {2, 1, 1, false, 2}, {3, 3, 3, true, 2}}},
    {"PageSteps",
     "the page's steps: a step at a retrace hands it while the program waits on, not when the wait ends there",
     pc::kModeVga,
     {{1, kFrameNs, kFrameNs},
      {1, 2 * kFrameNs - 1, 2 * kFrameNs},
      {2, 2 * kFrameNs + 10 * kMs - 1, 2 * kFrameNs + 10 * kMs}},
     {{1, 2, 1, false, 1}, {3, 1, 0, false, 2}}},
    {"EarlierTimeIgnored",
     "a hand-over for a time already handed over changes nothing",
     pc::kModeVga,
     {{1, kFrameNs, kFrameNs}, {2, kFrameNs - 5, kFrameNs}, {2, kFrameNs, kFrameNs}, {3, 2 * kFrameNs, 2 * kFrameNs}},
     {{1, 2, 1, false, 1}, {3, 1, 0, false, 3}}},
};

// The instantiation's prefix makes this suite Clocks/Sampler, which keeps it apart from the plain
// TEST(Sampler, ...) tests that use no fixture.
class Sampler : public testing::TestWithParam<Case> {};

TEST_P(Sampler, HandsEachRetraceOnceWithTheDisplayOfTheFirstWaitAtOrAfterIt) {
  const Case& c = GetParam();
  pc::Machine m;
  m.mode = c.mode;
  pc::RetraceSampler sampler;
  Recorded out;
  sampler.add(&out);
  for (const Wait& w : c.waits) {
    show(m, w.value);
    sampler.hand_over(m, w.through, w.now);
  }
  EXPECT_EQ(out.frames, c.want) << c.what;
  // handed() is the number of the last retrace given out: a last frame of {24, 1} means 24, and
  // one of {2, 7} means 8.
  EXPECT_EQ(sampler.handed(), c.want.empty() ? 0 : c.want.back().retrace + c.want.back().retraces - 1) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Clocks, Sampler, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Where a waiting program must wake next for a new picture while the display
// stays: the next blink or cursor phase in text, never in mode 13h.
TEST(Sampler, TheNextPictureOfAStillDisplayIsItsNextPhase) {
  pc::Machine m;
  pc::RetraceSampler sampler;
  Recorded out;
  sampler.add(&out);
  EXPECT_EQ(sampler.next_picture_start(), pc::kNever) << "nothing handed over yet";
  sampler.hand_over(m, 2 * kFrameNs, 2 * kFrameNs);  // retraces 1 to 3 of the first phase
  EXPECT_EQ(sampler.next_picture_start(), 7 * kFrameNs) << "the eighth retrace begins the next phase";
  // Retraces 4 to 8 are now out. Phases change at retrace numbers that are multiples of eight, so
  // the next change is at retrace 16, which begins at 15 frames.
  sampler.hand_over(m, 7 * kFrameNs, 7 * kFrameNs);
  EXPECT_EQ(sampler.next_picture_start(), 15 * kFrameNs);
  m.mode = pc::kModeVga;
  sampler.hand_over(m, 9 * kFrameNs, 9 * kFrameNs);
  EXPECT_EQ(sampler.next_picture_start(), pc::kNever) << "mode 13h has no phases";
}

// An output that wants the display at given times, as shots do.
struct Times final : pc::DisplayOutput {
  std::vector<int64_t> want;
  size_t next = 0;
  std::vector<std::pair<int64_t, int>> seen;  // time, value
  Got end{};
  int64_t end_t = -1;
  int64_t next_time() const override { return next < want.size() ? want[next] : pc::kNever; }
  // A span leaves out after and includes through, so a time on the border of two spans belongs to
  // the earlier one. One span may answer several wanted times.
  void held(const pc::Screen& s, int64_t after, int64_t through) override {
    for (; next < want.size() && want[next] <= through; ++next) {
      EXPECT_GT(want[next], after);
      seen.emplace_back(want[next], value_of(s));
    }
  }
  void ended(const pc::Frame& f, int64_t t) override {
    end = {f.retrace, f.retraces, f.late, false, value_of(f.screen)};
    end_t = t;
  }
};

TEST(Sampler, ATimeSeesTheDisplayHeldThenAndTheEndTheFirstRetraceAfterIt) {
  pc::Machine m;
  m.mode = pc::kModeVga;
  pc::RetraceSampler sampler;
  Times times;
  times.want = {0, 5 * kMs, 5 * kMs + 1, 20 * kMs};
  sampler.add(&times);
  show(m, 1);
  sampler.hand_over(m, 5 * kMs, 0);  // held over [0, 5 ms]
  show(m, 2);
  sampler.hand_over(m, 30 * kMs - 1, 5 * kMs + 1);
  show(m, 3);
  // This end lies before the 30 ms already handed over, and is still answered with the display as
  // it is now. Retrace 3 began one nanosecond earlier, so the frame is for retrace 4, at 3 frames.
  sampler.end(m, 2 * kFrameNs + 1);
  EXPECT_EQ(times.seen, (std::vector<std::pair<int64_t, int>>{{0, 1}, {5 * kMs, 1}, {5 * kMs + 1, 2}, {20 * kMs, 2}}));
  EXPECT_EQ(times.end, (Got{4, 1, 0, false, 3})) << "the retrace begun at or after the end";
  EXPECT_EQ(times.end_t, 2 * kFrameNs + 1);
  sampler.end(m, 2 * kFrameNs);
  EXPECT_EQ(times.end.retrace, 3) << "a retrace that begins as the run ends";
}

// On the virtual clock, every retrace shows what the machine held over the
// span it began in, whatever the program does: retrace waits, delays, polls.
TEST(Sampler, OnTheVirtualClockEveryRetraceShowsTheSpanItBeganIn) {
  pc::Machine m;
  pc::Headless clock(m, {}, 60 * pc::kNsPerSecond);
  m.backend = &clock;
  // The port and delay calls below name no machine, so the binding has to stay in scope until the
  // last of them.
  pc::Bind bind(m);
  std::vector<int> spans, sampled;
  int64_t next = 0;
  // Builds the expected list without the sampler: for each retrace start in [from, to) it notes
  // the colour the machine holds over that span. next moves on past starts before from, so no
  // start is noted twice.
  clock.on_span = [&](int64_t from, int64_t to) {
    for (; next < to; next += kFrameNs)
      if (next >= from) spans.push_back(m.dac[0]);
  };
  struct PerRetrace final : pc::DisplayOutput {
    std::vector<int>* out;
    // Unfolds a frame into one entry per retrace, so that a long still picture has as many entries
    // here as in spans.
    void frame(const pc::Frame& f, bool) override {
      for (int64_t i = 0; i < f.retraces; ++i) out->push_back(f.screen.dac[0]);
    }
  } per_retrace;
  per_retrace.out = &sampled;
  clock.retraces().add(&per_retrace);
  pc::set_video_mode(pc::kModeVga);
  uint8_t v = 0;
  // Sets colour 0: its index goes to 0x3C8, then red, green and blue to 0x3C9. There are 13 steps
  // in all, so each gives a new red that fits the DAC's six bits.
  auto step = [&] {
    pc::port_out(0x3C8, 0);
    pc::port_out(0x3C9, ++v);
    pc::port_out(0x3C9, 0);
    pc::port_out(0x3C9, 0);
  };
  // Waits for the beginning of a retrace, which is bit 3 of port 0x3DA. The first loop lets one
  // already under way finish; without it a call made during a retrace would return at once.
  auto rasta = [] {
    while ((pc::port_in(0x3DA) & 8) != 0) {}
    while ((pc::port_in(0x3DA) & 8) == 0) {}
  };
  clock.advance_to(kFrameNs / 3);
  for (int k = 0; k < 10; ++k) {
    rasta();
    step();
    if (k % 3 == 0) pc::delay_ms(100);
    // Keyboard port reads move the program off the retrace edge before it changes the colour
    // again, at k = 0, 4 and 8; at 4 and 8 no delay comes between the two changes.
    if (k % 4 == 0) {
      for (int i = 0; i < 5; ++i) pc::port_in(0x60);
      step();
    }
  }
  pc::delay_ms(50);
  EXPECT_EQ(sampled, spans);
  // Two empty lists would match as well, so this makes sure that the run covered a good number of
  // retraces.
  EXPECT_GT(spans.size(), 40u);
}

TEST(FrameRing, JoinsStillPicturesDropsTheOldestWhenFullAndCountsEveryRetrace) {
  pc::FrameRing ring;
  int wakes = 0;
  ring.on_new_picture = [&] { ++wakes; };
  pc::Frame f;
  auto hand = [&](int64_t retrace, int64_t retraces, int64_t late, bool joins) {
    f.retrace = retrace;
    f.retraces = retraces;
    f.late = late;
    ring.frame(f, joins);
  };
  hand(1, 1, 0, false);
  hand(2, 3, 1, true);  // joins the newest, wakes nobody
  EXPECT_EQ(ring.size(), 1);
  EXPECT_EQ(wakes, 1);
  std::unique_ptr<pc::Frame> taken;
  ASSERT_TRUE(ring.take(&taken));
  EXPECT_EQ(taken->retrace, 1);
  EXPECT_EQ(taken->retraces, 4);
  EXPECT_EQ(taken->late, 1);
  hand(5, 1, 0, true);  // still, but the frame it joins is gone: kept, and no wake
  EXPECT_EQ(ring.size(), 1);
  EXPECT_EQ(wakes, 1);
  // With the still frame already queued, kSize more make one too many, and the oldest goes. Each
  // of these stands for two retraces, hence the 2 * kSize in the handed count, which still
  // includes the frames taken or dropped.
  for (int64_t r = 6; r < 6 + pc::FrameRing::kSize; ++r) hand(r, 2, 0, false);
  EXPECT_EQ(ring.size(), pc::FrameRing::kSize);
  const pc::FrameRing::Counts c = ring.counts();
  EXPECT_EQ(c.handed, 4 + 1 + 2 * pc::FrameRing::kSize);
  EXPECT_EQ(c.late, 1);
  EXPECT_EQ(c.dropped, 1) << "the still frame at retrace 5 went first";
  ASSERT_TRUE(ring.take(&taken));
  EXPECT_EQ(taken->retrace, 6);
}

// The result is strictly after t: a time right on a start gives the one after it. The negative
// times matter because integer division rounds towards zero, so a bare t / kFrameNs + 1 would give
// frame 1 for -5 where 0 is due.
TEST(Retrace, NextStartIsTheFirstRetraceAfterATime) {
  const struct {
    int64_t t, want;
  } cases[] = {{-5, 0},
               {-1, 0},
               {0, kFrameNs},
               {1, kFrameNs},
               {kFrameNs - 1, kFrameNs},
               {kFrameNs, 2 * kFrameNs},
               {10 * kFrameNs + 7, 11 * kFrameNs}};
  for (const auto& c : cases) EXPECT_EQ(pc::next_retrace_start(c.t), c.want) << c.t;
}

}  // namespace
