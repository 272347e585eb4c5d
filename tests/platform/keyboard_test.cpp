// The keyboard: BIOS words for every key the program reads, the port-0x60
// latch, and interrupt line 1 masked at port 0x21.
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "tests/support/run_dir.h"

namespace {

using testing_support::Rig;
using testing_support::ScratchDir;

// The two reads ReadKey gives for a key: the character, then for an
// extended key the scan code.
std::vector<int> reads_for(const std::string& name) {
  ScratchDir dir;
  Rig r(dir.path.string(), name + "@0.1");
  std::vector<int> out{pc::read_key()};
  if (out[0] == 0) out.push_back(pc::read_key());
  EXPECT_FALSE(pc::key_pressed());
  return out;
}

TEST(Keyboard, EveryKeyGivesItsCodes) {
  const struct {
    const char* key;
    std::vector<int> reads;
  } cases[] = {
      {"F10", {0, 68}},  {"SHIFT+TAB", {0, 15}}, {"ESC", {27}},     {"ENTER", {13}},   {"TAB", {9}},
      {"BKSP", {8}},     {"SPACE", {32}},        {"UP", {0, 72}},   {"DOWN", {0, 80}}, {"LEFT", {0, 75}},
      {"RIGHT", {0, 77}}, {"HOME", {0, 71}},     {"END", {0, 79}},  {"PGUP", {0, 73}}, {"PGDN", {0, 81}},
      {"INS", {0, 82}},  {"DEL", {0, 83}},       {"a", {'a'}},      {"Z", {'Z'}},      {"7", {'7'}},
      {"!", {'!'}},      {",", {','}},
  };
  for (const auto& c : cases) EXPECT_EQ(reads_for(c.key), c.reads) << c.key;
}

TEST(Keyboard, TheLatchHoldsTheLatestMakeOrBreak) {
  ScratchDir dir;
  Rig r(dir.path.string(), "ESC@1+0.5");
  EXPECT_EQ(pc::port_in(0x60), 0);
  r.clock.advance_to(pc::kNsPerSecond);
  EXPECT_EQ(pc::port_in(0x60), 1);
  r.clock.advance_to(2 * pc::kNsPerSecond);
  EXPECT_EQ(pc::port_in(0x60), 0x81);
}

TEST(Keyboard, MaskedLineOneReachesTheLatchButNotTheBiosBuffer) {
  ScratchDir dir;
  Rig r(dir.path.string(), "a@1,b@3");
  std::vector<std::string> events;
  r.m.trace = [&](std::string_view e) { events.emplace_back(e); };
  pc::port_out(0x21, 0x02);
  EXPECT_EQ(pc::port_in(0x21), 0x02);
  r.clock.advance_to(2 * pc::kNsPerSecond);
  EXPECT_EQ(pc::port_in(0x60), 0x9E);  // 'a' released
  EXPECT_FALSE(pc::key_pressed());
  pc::port_out(0x21, 0x00);
  EXPECT_EQ(pc::read_key(), 'b');
  EXPECT_EQ(events[0], "irqmask 0x02");
  EXPECT_EQ(events[1], "key 0x1E down masked");
}

TEST(Keyboard, ABlockingReadWaitsForTheNextScriptedKey) {
  ScratchDir dir;
  Rig r(dir.path.string(), "x@2.5");
  EXPECT_FALSE(pc::key_pressed());
  EXPECT_EQ(pc::read_key(), 'x');
  EXPECT_EQ(r.clock.now_ns(), 2'500'000'000);
}

}  // namespace
