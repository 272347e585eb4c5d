// The key script: key names, times and holds, and the scripts it refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "platform/input/key_script.h"
#include "tests/support/run_dir.h"

namespace {

TEST(KeyScript, ParsesKeysTimesAndHolds) {
  std::string error;
  const auto keys = pc::parse_key_script("F10@1,ESC@40+3,,@2,a@0.5", &error);
  ASSERT_TRUE(keys) << error;
  ASSERT_EQ(keys->size(), 8u);
  // In time order: a, ",", F10, ESC with their breaks.
  EXPECT_EQ((*keys)[0].t_ns, 500'000'000);
  EXPECT_EQ((*keys)[0].event.bios, 0x1E61);
  EXPECT_EQ((*keys)[1].t_ns, 550'000'000);
  EXPECT_FALSE((*keys)[1].event.make);
  EXPECT_EQ((*keys)[2].t_ns, 1'000'000'000);
  EXPECT_EQ((*keys)[2].event.bios, 0x4400);
  EXPECT_EQ((*keys)[4].event.bios & 0xFF, ',');
  EXPECT_EQ((*keys)[6].event.scan, 1);
  EXPECT_EQ((*keys)[7].t_ns, 43'000'000'000);
  EXPECT_TRUE(pc::parse_key_script("", &error)->empty());
}

TEST(Seconds, ParsesPlainDecimalsOnly) {
  const struct {
    const char* text;
    std::optional<int64_t> ns;
  } cases[] = {{"0", 0},
               {"1.5", 1'500'000'000},
               {"0.0000000004", 0},
               {"0.0000000006", 1},
               {"1e6", 1'000'000LL * 1'000'000'000},
               {"1000000.1", std::nullopt},
               {"-1", std::nullopt},
               {"", std::nullopt},
               {"1s", std::nullopt},
               {"1 ", std::nullopt},
               {"inf", std::nullopt},
               {"nan", std::nullopt},
               // What a number reader takes besides decimals is no time here.
               {" 1", std::nullopt},
               {"+1", std::nullopt},
               {"0x1p3", std::nullopt},
               {"0x10", std::nullopt},
               {"1e", std::nullopt},
               {".", std::nullopt},
               {"1e+", std::nullopt},
               // Decimals in their other spellings still are.
               {".5", 500'000'000},
               {"2.", 2'000'000'000},
               {"1.5E-1", 150'000'000},
               {"1e+1", 10'000'000'000}};
  for (const auto& c : cases) EXPECT_EQ(pc::parse_seconds(c.text), c.ns) << c.text;
}

TEST(KeyScript, RejectsBadItemsWithAReason) {
  for (const char* bad : {"F10", "F10@", "NOPE@1", "F10@-1", "F10@x", "F10@1+", "ab@1", "@1", "F10@1,",
                          "clock=08:00:00,F10@1", "stop=5"}) {
    std::string error;
    EXPECT_FALSE(pc::parse_key_script(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

// What a script holds is quoted in its messages with control characters
// and bytes that are no UTF-8 escaped: an escape sequence, a terminal's
// title, a NUL or a C1 control never reach the terminal; text that is
// printable, UTF-8 included, stays as it is.
TEST(KeyScript, ItsMessagesShowTheScriptsTextEscaped) {
  const struct {
    std::string script, shown;
  } cases[] = {
      {"\x1b[2J@1", "'\\x1B[2J'"},
      {std::string("F10@1\n\x1b]0;owned\x07@2"), "'\\x1B]0;owned\\x07'"},
      {std::string("F10@\0", 5), "'F10@\\x00'"},
      {"\xc2\x9b"
       "31m@1",
       "'\\xC2\\x9B31m'"},
      {"\xff\xfe@1", "'\\xFF\\xFE'"},
      {"\xf8\x88\x80@1", "'\\xF8\\x88\\x80'"},  // a byte that begins no character, then two that continue one
      {"M\xc3\xbcller@1", "'M\xc3\xbcller'"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(pc::parse_run_script(c.script, &error));
    EXPECT_NE(error.find(c.shown), std::string::npos) << error;
    EXPECT_TRUE(std::none_of(error.begin(), error.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x20; }))
        << error;
    EXPECT_EQ(pc::printable(error), error) << "escaped twice";
  }
}

// A run's script: its clock and stop, keys without names, comments, and
// lines from another system.
TEST(RunScript, ReadsTheClockTheStopRawKeysAndComments) {
  std::string error;
  const auto run = pc::parse_run_script(
      "# a run of the intro\r\n"
      "clock=23:59:58.25\r\n"
      "\n"
      "1E:1E01@1.000000001+0.1,#@2\n"
      "#@3+1\n"
      "stop=4.5\n",
      &error);
  ASSERT_TRUE(run) << error;
  EXPECT_EQ(run->day_start_ns, (int64_t{23} * 3600 + 59 * 60 + 58) * pc::kNsPerSecond + 250'000'000);
  EXPECT_EQ(run->stop_ns, 4'500'000'000);
  ASSERT_EQ(run->keys.size(), 6u);
  EXPECT_EQ(run->keys[0].t_ns, 1'000'000'001);
  EXPECT_EQ(run->keys[0].event.scan, 0x1E);
  EXPECT_EQ(run->keys[0].event.bios, 0x1E01);  // Ctrl+A
  EXPECT_EQ(run->keys[1].t_ns, 1'100'000'001);
  EXPECT_EQ(run->keys[2].event.bios, 0x0423);  // '#', an item, not a comment
  EXPECT_EQ(run->keys[4].t_ns, 3'000'000'000);

  const pc::RunScript none = *pc::parse_run_script("F10@1", &error);
  EXPECT_FALSE(none.day_start_ns);
  EXPECT_FALSE(none.stop_ns);
}

TEST(RunScript, RefusesBadSettingsAndKeysWithTheirLine) {
  const struct {
    const char* script;
    const char* reason;  // a part of the message
  } cases[] = {
      {"clock=24:00:00", "time of day"},
      {"clock=8:00:00", "time of day"},
      {"clock=08:00:60", "time of day"},
      {"clock=08:00:00.", "time of day"},
      {"clock=08:00:00.5x", "time of day"},
      {"clock=08:00:00,clock=09:00:00", "twice"},
      {"stop=-1", "bad time"},
      {"stop=", "bad time"},
      {"80:0000@1", "unknown key"},
      {"00:0000@1", "unknown key"},
      {"1E:1E0G@1", "unknown key"},
      {"1E:1E01@1.5s", "bad time"},
      {"F10@1\n\nNOPE@2\n", "line 3: unknown key 'NOPE'"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(pc::parse_run_script(c.script, &error)) << c.script;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.script << ": " << error;
  }
}

// What the window writes reads back as the same events, to the nanosecond:
// presses that overlap, the same key again, keys with and without names, a
// key still held at the stop, times far into a run.
TEST(RunScript, WrittenScriptsReadBackAsTheSameEvents) {
  const auto make = [](int64_t t, uint8_t scan, uint16_t bios) { return pc::ScriptedKey{t, {scan, true, bios}}; };
  const auto brk = [](int64_t t, uint8_t scan) { return pc::ScriptedKey{t, {scan, false, 0}}; };
  std::vector<pc::RunScript> runs = {
      {{make(1'000'000'000, 0x44, 0x4400), brk(1'080'000'123, 0x44)}, std::nullopt, std::nullopt},
      {{make(5, 0x01, 0x011B), make(7, 0x1E, 0x1E01), brk(9, 0x01), make(11, 0x2D, 0x2D00), brk(12, 0x2D),
        brk(13, 0x1E), make(14, 0x33, 0x332C), brk(15, 0x33), make(16, 0x04, 0x0423), brk(17, 0x04),
        make(18, 0x39, 0x3920), brk(19, 0x39), make(20, 0x4C, 0)},
       int64_t{86399} * pc::kNsPerSecond + 999'999'999,
       int64_t{25}},
      {{make(999'999'999'999'999, 0x1C, 0x1C0D)}, int64_t{0}, std::nullopt},
  };
  // And a long run of presses made up at random, some of them held over others.
  std::mt19937 rng(17);
  pc::RunScript random;
  int64_t t = 0;
  std::vector<uint8_t> down;
  for (int i = 0; i < 400; ++i) {
    t += 1 + rng() % 3'000'000'000u;
    if (!down.empty() && rng() % 2) {
      const size_t k = rng() % down.size();
      random.keys.push_back(brk(t, down[k]));
      down.erase(down.begin() + static_cast<long>(k));
    } else {
      const auto scan = static_cast<uint8_t>(1 + rng() % 0x58);
      if (std::find(down.begin(), down.end(), scan) != down.end()) continue;
      random.keys.push_back(make(t, scan, static_cast<uint16_t>(rng() % 2 ? scan << 8 | rng() % 128 : 0)));
      down.push_back(scan);
    }
  }
  random.stop_ns = t + 1;
  runs.push_back(random);

  for (const auto& run : runs) {
    const std::string text = pc::format_run_script(run, {"the window's run", ""});
    std::string error;
    const auto back = pc::parse_run_script(text, &error);
    ASSERT_TRUE(back) << error << "\n" << text;
    EXPECT_EQ(back->day_start_ns, run.day_start_ns);
    EXPECT_EQ(back->stop_ns, run.stop_ns);
    // A key held to the end gets its break at the stop (or the last event),
    // where the run no longer takes it.
    std::vector<pc::ScriptedKey> events = back->keys;
    const int64_t end = std::max(run.stop_ns.value_or(0), run.keys.back().t_ns);
    while (!events.empty() && !events.back().event.make && events.back().t_ns == end && events.size() > run.keys.size())
      events.pop_back();
    ASSERT_EQ(events.size(), run.keys.size()) << text;
    for (size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].t_ns, run.keys[i].t_ns) << i << "\n" << text;
      EXPECT_EQ(events[i].event.scan, run.keys[i].event.scan) << i;
      EXPECT_EQ(events[i].event.make, run.keys[i].event.make) << i;
      EXPECT_EQ(events[i].event.bios, run.keys[i].event.bios) << i;
    }
  }
  // Presses of one key over each other, the last break a million seconds
  // on: the first press is held as long as a script can say, and reads again.
  std::string error;
  const auto overlapping = pc::parse_run_script("a@0+1000000,a@1+1000000", &error);
  ASSERT_TRUE(overlapping) << error;
  EXPECT_TRUE(pc::parse_run_script(pc::format_run_script(*overlapping, {}), &error)) << error;

  const std::string named = pc::format_run_script(runs[1], {});
  EXPECT_NE(named.find("ESC@0.000000005+0.000000004\n"), std::string::npos) << named;
  EXPECT_NE(named.find("1E:1E01@"), std::string::npos) << named;  // Ctrl+A has no name
  EXPECT_NE(named.find(",@0.000000014+"), std::string::npos) << named;
  EXPECT_NE(named.find("SPACE@"), std::string::npos) << named;
  EXPECT_NE(named.find("clock=23:59:59.999999999\n"), std::string::npos) << named;
}

// A script file: a regular file only (a FIFO nobody writes is refused at
// once), its name in every message.
TEST(RunScript, FromAFileOnlyARegularOne) {
  testing_support::ScratchDir dir;
  std::ofstream(dir.file("run.keys")) << "# saved\nclock=10:00:00\nF10@1\n";
  std::string error;
  const auto run = pc::read_run_script(dir.file("run.keys"), &error);
  ASSERT_TRUE(run) << error;
  EXPECT_EQ(run->keys.size(), 2u);
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  std::ofstream(dir.file("bad.keys")) << "F10@1\nF99@2\n";
  std::ofstream(dir.file("big.keys")) << "F10@1\n";
  ASSERT_EQ(::truncate(dir.file("big.keys").c_str(), 17 << 20), 0);
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {{"missing.keys", "No such file"},
               {"fifo", "not a regular file"},
               {".", "not a regular file"},
               {"big.keys", "16 MiB"},
               {"bad.keys", "line 2: unknown key 'F99'"}};
  for (const auto& c : cases) {
    EXPECT_FALSE(pc::read_run_script(dir.file(c.file), &error)) << c.file;
    EXPECT_NE(error.find(dir.file(c.file) + ": "), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
