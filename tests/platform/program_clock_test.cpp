// The program's clock driven by a fake pace: where its waits step, when the
// keys of a script and of the host reach the machine, what a poll does, the
// end, and late wakes, as every backend's clock does them.
#include <gtest/gtest.h>

#include <map>

#include "platform/program_clock.h"

namespace {

using pc::kFrameNs;
using pc::kNever;

// A pace whose host brings keys at given program times, and whose wakes may
// come late.
struct FakePace final : pc::ClockPace {
  std::map<int64_t, pc::KeyEvent> host_keys;  // by moment
  bool brings = true;
  int64_t late_by = 0;  // how far behind each wake the pace is
  std::vector<std::pair<int64_t, int64_t>> waits, spans;
  std::vector<int64_t> taken;
  int polls = 0;

  int64_t wait(int64_t from, int64_t until, std::vector<pc::KeyEvent>* keys) override {
    waits.emplace_back(from, until);
    const auto key = host_keys.upper_bound(from);  // the first to come after the wait began
    if (key == host_keys.end() || key->first > until) return until;
    keys->push_back(key->second);
    const int64_t at = key->first;
    host_keys.erase(key);
    return at;
  }
  bool brings_keys() const override { return brings; }
  void poll() override { ++polls; }
  int64_t shown_at(int64_t t) override { return t + late_by; }
  void moved(int64_t from, int64_t to) override { spans.emplace_back(from, to); }
  void took(const pc::ScriptedKey& key) override { taken.push_back(key.t_ns); }
};

// The frames the sampler hands over, and the retraces that begin a new picture.
struct Frames final : pc::DisplayOutput {
  std::vector<pc::Frame> got;
  std::vector<int64_t> new_pictures;
  void frame(const pc::Frame& f, bool joins) override {
    got.push_back(f);
    if (!joins) new_pictures.push_back(f.retrace);
  }
};

pc::KeyEvent esc(bool down = true) { return {1, down, down ? uint16_t{0x011B} : uint16_t{0}}; }

struct Rig {
  pc::Machine m;
  FakePace pace;
  Frames frames;
  std::unique_ptr<pc::ProgramClock> clock;
  explicit Rig(std::vector<pc::ScriptedKey> script = {}, int64_t end = kNever, int mode = pc::kModeVga) {
    m.mode = mode;
    clock = std::make_unique<pc::ProgramClock>(m, pace, std::move(script), end);
    clock->retraces().add(&frames);
  }
};

// A delay in mode 13h: the retrace begun as it begins shows the picture as
// it stands, and no other can show another, so the clock steps at once to
// its end; every retrace begun reaches the outputs once, in order, and the
// spans cover the time without a gap.
TEST(ProgramClock, AWaitInMode13hStepsToItsEnd) {
  Rig r;
  r.clock->advance_to(kFrameNs / 2);
  r.clock->advance_to(10 * kFrameNs + 5);
  EXPECT_EQ(r.clock->now_ns(), 10 * kFrameNs + 5);
  ASSERT_EQ(r.pace.waits.size(), 3u);
  EXPECT_EQ(r.pace.waits[0], (std::pair<int64_t, int64_t>{0, kFrameNs / 2}));
  // The second delay began between retraces: to the next one, then to its end.
  EXPECT_EQ(r.pace.waits[1], (std::pair<int64_t, int64_t>{kFrameNs / 2, kFrameNs}));
  EXPECT_EQ(r.pace.waits[2], (std::pair<int64_t, int64_t>{kFrameNs, 10 * kFrameNs + 5}));
  int64_t covered = 0;
  for (const auto& [from, to] : r.pace.spans) {
    EXPECT_EQ(from, covered);
    covered = to;
  }
  EXPECT_EQ(covered, 10 * kFrameNs + 5);
  int64_t retraces = 0;
  for (const pc::Frame& f : r.frames.got) {
    EXPECT_EQ(f.retrace, retraces + 1);
    retraces += f.retraces;
  }
  EXPECT_EQ(retraces, 11);  // begun at 0, kFrameNs, ..., 10 kFrameNs
  EXPECT_EQ(r.frames.new_pictures, std::vector<int64_t>{1}) << "one picture all along";
  EXPECT_EQ(r.pace.polls, 2) << "a wait ends as a poll does";
}

// In text modes the cursor blinks: a wait steps to each retrace that shows
// a new picture, and over those that show the same.
TEST(ProgramClock, InTextModesAWaitStepsAtEachNewBlinkPhase) {
  Rig r({}, kNever, pc::kModeText25);
  r.clock->advance_to(100 * kFrameNs);
  ASSERT_GE(r.frames.new_pictures.size(), 3u);
  std::vector<int64_t> ends;
  for (const auto& [from, until] : r.pace.waits) ends.push_back(until);
  ends.pop_back();  // the wait's own end
  std::vector<int64_t> starts;
  for (size_t i = 1; i < r.frames.new_pictures.size(); ++i) starts.push_back((r.frames.new_pictures[i] - 1) * kFrameNs);
  EXPECT_EQ(ends, starts) << "each step ends where a new picture begins";
}

// A script's keys reach the machine at their moments, wherever those fall
// (at 0, between retraces, on a retrace's start, two at once), in a wait or
// at a poll once due; a key wait returns with the first.
TEST(ProgramClock, AScriptsKeysComeAtTheirMoments) {
  const int64_t odd = 3 * kFrameNs + 1234;
  Rig r({{0, esc()}, {odd, esc(false)}, {5 * kFrameNs, esc()}, {5 * kFrameNs, esc(false)}, {9 * kFrameNs, esc()}});
  r.clock->poll_input();
  EXPECT_EQ(r.m.bios_queue.size(), 1u) << "a key due at 0 comes at the first poll";
  r.clock->advance_to(4 * kFrameNs);
  r.clock->await_input();
  EXPECT_EQ(r.clock->now_ns(), 5 * kFrameNs) << "the key wait ends at its key";
  r.clock->advance_to(8 * kFrameNs);
  r.clock->poll_input();
  EXPECT_EQ(r.m.bios_queue.size(), 2u) << "a poll lets no time pass: the key at 9 frames waits";
  std::vector<int64_t> moments;
  for (const pc::ScriptedKey& k : r.clock->keys_taken()) moments.push_back(k.t_ns);
  EXPECT_EQ(moments, (std::vector<int64_t>{0, odd, 5 * kFrameNs, 5 * kFrameNs}));
  EXPECT_EQ(r.pace.taken, moments) << "the pace is told of each";
}

// The host's keys come in a wait at the moment the pace brings them, also in
// the middle of a delay, which goes on to its end; a key wait returns with
// one.
TEST(ProgramClock, TheHostsKeysComeInAWaitAtTheirMoments) {
  Rig r;
  r.pace.host_keys = {{2 * kFrameNs + 77, esc()}, {7 * kFrameNs + 3, esc(false)}};
  r.clock->advance_to(5 * kFrameNs);
  EXPECT_EQ(r.clock->now_ns(), 5 * kFrameNs);
  EXPECT_EQ(r.m.port60, 0x01);
  r.clock->await_input();
  EXPECT_EQ(r.clock->now_ns(), 7 * kFrameNs + 3);
  EXPECT_EQ(r.m.port60, 0x81);
  ASSERT_EQ(r.clock->keys_taken().size(), 2u);
  EXPECT_EQ(r.clock->keys_taken()[0].t_ns, 2 * kFrameNs + 77);
}

// With no key left and none the pace brings, a key wait is told of and runs
// to the clock's end; any wait that would pass the end ends the run with 124.
TEST(ProgramClock, TheEndOfTheClockEndsTheRunWith124) {
  Rig r({}, 20 * kFrameNs);
  r.pace.brings = false;
  std::vector<int64_t> told;
  r.clock->on_wait_without_keys = [&](int64_t now) { told.push_back(now); };
  r.clock->advance_to(3 * kFrameNs);
  try {
    r.clock->await_input();
    FAIL() << "the wait ran past the end";
  } catch (const pc::Exit& e) {
    EXPECT_EQ(e.code, 124);
  }
  EXPECT_EQ(told, std::vector<int64_t>{3 * kFrameNs});
  EXPECT_EQ(r.clock->now_ns(), 20 * kFrameNs);
  Rig s({}, 20 * kFrameNs);
  EXPECT_THROW(s.clock->advance_to(30 * kFrameNs), pc::Exit);
  EXPECT_EQ(s.clock->now_ns(), 20 * kFrameNs);
}

// A pace that wakes late: the retraces it hands over a frame or more after
// they began are counted late; on time, none is.
TEST(ProgramClock, RetracesHandedOverLateAreCountedLate) {
  for (const int64_t late_by : {int64_t{0}, 3 * kFrameNs}) {
    Rig r;
    r.pace.late_by = late_by;
    r.clock->advance_to(4 * kFrameNs);
    int64_t late = 0;
    for (const pc::Frame& f : r.frames.got) late += f.late;
    EXPECT_EQ(late > 0, late_by > 0) << "late by " << late_by;
  }
}

}  // namespace
