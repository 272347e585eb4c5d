// The recorder's sound: each span of virtual time gets exactly its frames,
// rendered from the sound output, and the file takes the output's format.
#include "main/runs.h"
#include "platform/pc/pc.h"
#include "tests/music/music_rig.h"
#include "tools/record/wav.h"

namespace {

using music_test::asset;
using music_test::MusicRig;
using music_test::peak_of;
using music_test::rms_dbfs;

TEST(RecordingFrames, SpansOfAnyLengthAddUpToTheFramesOfTheWhole) {
  for (int rate : {4000, 11025, 16000, 44000}) {
    const int64_t steps[] = {1, 7, 14'268'000, 999'999'999, 1'000'000'000, 3};
    int64_t t = 0, sum = 0;
    for (int i = 0; i < 40; ++i) {
      const int64_t next = t + steps[i % 6];
      sum += loader::frames_by(next, rate) - loader::frames_by(t, rate);
      t = next;
    }
    EXPECT_EQ(sum, loader::frames_by(t, rate)) << rate;
  }
  EXPECT_EQ(loader::frames_by(1'000'000'000, 16000), 16000);
  EXPECT_EQ(loader::frames_by(1, 16000), 1);  // the frame at time 0
  EXPECT_EQ(loader::frames_by(1'000'000LL * 1'000'000'000, 44000), 44'000'000'000LL);
}

using Recording = MusicRig;

std::vector<int16_t> channel(const std::vector<int16_t>& s, int channels, int which) {
  std::vector<int16_t> out;
  for (size_t i = which; i < s.size(); i += channels) out.push_back(s[i]);
  return out;
}

// The main run as the recorder hears it: silence until play starts, then
// four seconds of the module at 16000 Hz in stereo, audible and unclipped,
// and the file in that format.
TEST_F(Recording, TheMainRunIsRecordedAtTheOutputsFormatFromTheClock) {
  put("apocalyp.669", asset("apocalyp.669"));
  music::DevID = "dma-sb-stereo";
  music::DesiredHz = 16000;
  std::vector<int16_t> s;
  loader::SoundRecording sound([&](std::span<const int16_t> b) { s.insert(s.end(), b.begin(), b.end()); });
  rig.clock.on_span = [&](int64_t, int64_t to) { sound.record_until(to); };
  pc::delay_ms(500);
  loader::DoOneMOD("apocalyp.669", "", [] {
    for (int i = 0; i < 280; ++i) pc::port_in(0x3DA);  // retrace waits: spans of many lengths
    pc::delay_ms(2000);
  });
  pc::delay_ms(250);
  sound.record_until(rig.clock.now_ns());

  EXPECT_EQ(sound.rate(), 16000);
  ASSERT_EQ(sound.channels(), 2);
  const int64_t end = rig.clock.now_ns();
  EXPECT_EQ(static_cast<int64_t>(s.size()), loader::frames_by(end, 16000) * 2);
  EXPECT_EQ(peak_of(s, 0, 16000), 0);             // before play start
  EXPECT_EQ(peak_of(s, s.size() - 2 * 3000), 0);  // after play stop
  const std::vector<int16_t> music(s.begin() + 16000, s.end() - 2 * 4000);
  for (int c = 0; c < 2; ++c) {
    EXPECT_LT(peak_of(channel(music, 2, c)), 32767);
    EXPECT_GT(rms_dbfs(channel(music, 2, c)), -40);  // the module opens quietly
  }

  testing_support::ScratchDir out;
  std::string error;
  loader::WavFile file;
  ASSERT_TRUE(file.open(out.file("a.wav"), &error)) << error;
  file.start(sound.rate(), sound.channels());
  ASSERT_TRUE(file.append(s, &error)) << error;
  ASSERT_TRUE(file.finish(&error)) << error;
  const auto wav = testing_support::read_file(out.file("a.wav"));
  ASSERT_EQ(wav.size(), 44 + s.size() * 2);
  EXPECT_EQ(wav[22], 2);                     // channels
  EXPECT_EQ(wav[24] | wav[25] << 8, 16000);  // rate
  EXPECT_EQ(wav[32], 4);                     // bytes a frame
}

TEST(RecordingFile, ARunThatNeverPlaysGivesSilenceAtTheDefaultFormat) {
  pc::reset_audio();
  std::vector<int16_t> s;
  loader::SoundRecording sound([&](std::span<const int16_t> b) { s.insert(s.end(), b.begin(), b.end()); });
  sound.record_until(250'000'000);
  sound.record_until(500'000'000);
  EXPECT_TRUE(s.empty());  // no format yet: the silence is owed
  sound.finish_format();
  EXPECT_EQ(sound.rate(), 16000);
  EXPECT_EQ(sound.channels(), 1);
  EXPECT_EQ(s, std::vector<int16_t>(8000, 0));
}

}  // namespace
