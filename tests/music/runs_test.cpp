// The module runs: what each does around its foreground routine, the error
// line, the play events, the loop switch and what the sound output gets.
#include "main/runs.h"

#include "platform/pc/pc.h"
#include "tests/music/music_rig.h"

namespace {

using music_test::asset;
using music_test::MusicRig;
using music_test::peak_of;
using music_test::pull_seconds;
using music_test::rms_dbfs;

using Runs = MusicRig;

// Each bad file goes through both runs, since the check on the load sits ahead of the foreground
// in each. A failed load must leave four traces: no foreground call, exactly one console line, no
// play event and no open stream.
TEST_F(Runs, AModuleThatDoesNotLoadGivesTheLineAndSkipsTheForeground) {
  put("cut.669", [] {
    auto b = asset("apocalyp.669");
    // Offset 16 is the top byte of a sample record's little-endian length at 13 to 16, so 0x80
    // there claims at least 2 GiB whatever the lower three bytes hold. The file itself keeps its
    // full size.
    for (int i = 0; i < b[0x6E]; ++i) b[0x1F1 + i * 25 + 16] = 0x80;  // 2 GiB samples
    return b;
  }());
  put("shit.mod", {});  // the temporary module file of a program without its tail
  // Longer than the 79 characters of a name that the error line keeps: of these 85, the last 6 are
  // dropped.
  const std::string long_name(85, 'n');
  const struct {
    std::string name;
    std::string line;
  } cases[] = {
      {"apocalyp.669", "\rFile format error in apocalyp.669"},  // missing
      {"cut.669", "\rFile format error in cut.669"},            // damaged
      {"shit.MOD", "\rFile format error in shit.MOD"},          // empty
      {long_name, "\rFile format error in " + long_name.substr(0, 79)},
  };
  for (const auto& c : cases) {
    for (auto run : {loader::DoOneMOD2, loader::DoOneMOD}) {
      // The rig gathers lines and events for the whole test, so both are emptied before each run
      // or the exact comparisons below would see earlier runs too.
      lines.clear();
      events.clear();
      bool ran = false;
      run(c.name, "", [&] { ran = true; });
      EXPECT_FALSE(ran) << c.name;
      EXPECT_EQ(lines, std::vector<std::string>{c.line});
      EXPECT_TRUE(sound_events().empty()) << c.name;
      EXPECT_FALSE(pc::audio_format());
    }
  }
}

// The events are read twice, inside the foreground and after the return. Seeing only the start
// inside and the stop added afterwards pins the order: start, foreground, stop.
TEST_F(Runs, PlaybackRunsExactlyAroundTheForegroundOnTheChosenDeviceAndRate) {
  put("shit.mod", asset("speech.mod"));
  const struct {
    const char* id;
    uint16_t hz;
    const char* start;
    int channels;
  } cases[] = {
      {"dma-sb-stereo", 16000, "play start DMA-SB-Stereo 16000", 2},
      {"dma-sb-mono", 44000, "play start DMA-SB-Mono 44000", 1},
      {"adlib", 4000, "play start AdLib 4000", 1},
      {"DAC-mono", 4000, "play start DAC-Mono 4000", 1},
      {"Speaker", 34000, "play start Speaker 34000", 1},
  };
  for (const auto& c : cases) {
    music::DevID = c.id;
    music::DesiredHz = c.hz;
    events.clear();
    std::optional<pc::AudioFormat> during;
    std::vector<std::string> seen;
    loader::DoOneMOD2("shit.MOD", "", [&] {
      during = pc::audio_format();
      seen = sound_events();
      pc::delay_ms(100);
    });
    EXPECT_EQ(seen, std::vector<std::string>{c.start});
    EXPECT_EQ(sound_events(), (std::vector<std::string>{c.start, "play stop"}));
    // Stops the test here if no stream was open, as the next lines dereference the optional.
    ASSERT_TRUE(during) << c.id;
    EXPECT_EQ(during->rate_hz, c.hz);
    EXPECT_EQ(during->channels, c.channels);
    EXPECT_FALSE(pc::audio_format());  // stopped on return
    EXPECT_TRUE(lines.empty());
  }
}

// Unlike a damaged module, a file in no known format is no error to the run: the foreground is
// called and a stream opens, but it carries only zeros.
TEST_F(Runs, AFileNoReaderTakesPlaysSilenceWhileTheForegroundRuns) {
  put("apocalyp.669", std::vector<uint8_t>(3000, 'x'));
  bool ran = false;
  std::vector<int16_t> sound;
  loader::DoOneMOD("apocalyp.669", "", [&] {
    ran = true;
    sound = pull_seconds(0.5);
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(sound_events(), (std::vector<std::string>{"play start Speaker 16000", "play stop"}));
  // Half a second at the kit's starting rate of 16000 Hz on one channel.
  EXPECT_EQ(sound.size(), 8000u);
  EXPECT_EQ(peak_of(sound), 0);
}

// The speech lasts under 8 s: played once it falls silent, looped it sounds
// again; a valid restart byte of its own loops it too.
TEST_F(Runs, TheSpeechRunPlaysOnceAndTheMainRunLoops) {
  auto speech = asset("speech.mod");
  put("once.mod", speech);
  // Changed only after once.mod is written, so that file keeps its own restart byte. A MOD header
  // has a 20-byte title and 31 sample records of 30 bytes, then the order count at 950 and this
  // byte at 951.
  speech[951] = 0;  // restart at the first order position
  put("again.mod", speech);
  // In mono at this rate, second n begins at sample 8000 * n, which the ranges below rely on.
  music::DesiredHz = 8000;
  const struct {
    void (*run)(std::string_view, std::string_view, const std::function<void()>&);
    const char* file;
    bool sounds_later;
  } cases[] = {
      {loader::DoOneMOD2, "once.mod", false},
      {loader::DoOneMOD, "once.mod", true},
      {loader::DoOneMOD2, "again.mod", true},
  };
  for (const auto& c : cases) {
    std::vector<int16_t> sound;
    c.run(c.file, "", [&] { sound = pull_seconds(20); });
    ASSERT_EQ(sound.size(), 160000u);
    EXPECT_GT(peak_of(sound, 0, 8000 * 6), 1000) << c.file;
    // From 10 s on, well past the end of a first pass, so any sound here comes from a repeat.
    EXPECT_EQ(peak_of(sound, 8000 * 10) > 1000, c.sounds_later) << c.file;
  }
}

// The second run begins with whatever the first left in the kit and the sound output, so equal
// samples show that nothing carries over. Three seconds at 16000 Hz in stereo make 96000 samples.
TEST_F(Runs, TheSameRunRendersTheSameSound) {
  put("apocalyp.669", asset("apocalyp.669"));
  music::DevID = "dma-sb-stereo";
  std::vector<int16_t> first, second;
  loader::DoOneMOD("apocalyp.669", "", [&] { first = pull_seconds(3); });
  loader::DoOneMOD("apocalyp.669", "", [&] { second = pull_seconds(3); });
  ASSERT_EQ(first.size(), 96000u);
  EXPECT_EQ(first, second);
}

// The speech and the main module's first half minute as the recorder renders
// them: clearly audible and never clipped, in mono and in stereo; the speech
// in the middle.
TEST_F(Runs, BothModulesAreAudibleAndUnclipped) {
  put("apocalyp.669", asset("apocalyp.669"));
  put("shit.mod", asset("speech.mod"));
  music::DesiredHz = 16000;
  for (const char* id : {"Speaker", "dma-sb-stereo"}) {
    music::DevID = id;
    std::vector<int16_t> speech, main;
    loader::DoOneMOD2("shit.MOD", "", [&] { speech = pull_seconds(5); });
    loader::DoOneMOD("apocalyp.669", "", [&] { main = pull_seconds(30); });
    for (const auto* s : {&speech, &main}) {
      const int peak = peak_of(*s);
      EXPECT_GT(peak, 32768 / 2) << id << (s == &speech ? " speech" : " main");  // louder than -6 dBFS
      EXPECT_LT(peak, 32767) << id;
      // About 1036 on the 16-bit scale, so a single loud click over near silence would not pass.
      EXPECT_GT(rms_dbfs(*s), -30) << id;
    }
    if (music::ActiveDevice().channels == 2) {
      size_t unequal = 0;
      // Stereo samples are interleaved, left at i and right at i + 1; equal pairs throughout put
      // the speech in the middle.
      for (size_t i = 0; i + 1 < speech.size(); i += 2) unequal += speech[i] != speech[i + 1];
      EXPECT_EQ(unequal, 0u);
    }
  }
}

// The events are not cleared between the runs, so the list also shows that the speech's stream
// stops before the main one starts, at the same device and rate.
TEST_F(Runs, TheMainRunStartsAfreshAfterTheSpeechRun) {
  put("apocalyp.669", asset("apocalyp.669"));
  put("shit.mod", asset("speech.mod"));
  music::DevID = "dma-sb-stereo";
  music::DesiredHz = 34000;
  loader::DoOneMOD2("shit.MOD", "", [] { pc::delay_ms(500); });
  std::optional<pc::AudioFormat> during;
  loader::DoOneMOD("apocalyp.669", "", [&] { during = pc::audio_format(); });
  EXPECT_EQ(sound_events(), (std::vector<std::string>{"play start DMA-SB-Stereo 34000", "play stop",
                                                      "play start DMA-SB-Stereo 34000", "play stop"}));
  ASSERT_TRUE(during);
  EXPECT_EQ(during->channels, 2);
}

}  // namespace
