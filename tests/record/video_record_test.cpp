// loader-record --video: a short run in each container, as ffprobe and
// ffmpeg see it, against what the recorder's shots, frames and sound file
// hold for the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/pc/pc.h"
#include "tests/record/recorder.h"
#include "tests/record/video_probe.h"
#include "tests/support/png_read.h"
#include "tests/support/run_dir.h"
#include "tools/record/video/layout.h"
#include "tools/record/video/pace.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_recorder;
using testing_support::ScratchDir;

// F10 in the setup form: the face fades in from 0.5 s and speaks from 1.43 s;
// the run is cut at 4 s. Retraces to look at: the setup form (text), the
// fade-in and the speech.
const std::vector<std::string> kRun = {"--keys", "F10@0.5", "--max-seconds", "4"};
const std::vector<int> kRetraces = {20, 70, 160, 260};
constexpr double kRetraceSeconds = double(pc::kFrameNs) / pc::kNsPerSecond;

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Shots in the middle of each retrace: what the retrace shows.
std::vector<std::string> shots(const ScratchDir& dir) {
  std::vector<std::string> args;
  for (int r : kRetraces) {
    char t[32];
    std::snprintf(t, sizeof t, "%.6f", (r + 0.5) * kRetraceSeconds);
    args.insert(args.end(), {"--shot", std::string(t) + ":" + dir.file("shot" + std::to_string(r) + ".png")});
  }
  return args;
}

// A shot as the video frame should show it.
std::vector<uint8_t> enlarged(const testing_support::RgbPicture& shot, int w, int h, bool fill = false) {
  const auto l = loader::video::make_layout(shot.width, shot.height, w, h, fill);
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3, 0);
  for (int y = 0; y < l.area.height; ++y)
    for (int x = 0; x < l.area.width; ++x)
      std::memcpy(&out[(static_cast<size_t>(l.area.y + y) * w + l.area.x + x) * 3], shot.at(l.columns[x], l.rows[y]),
                  3);
  return out;
}

std::string key(const std::map<std::string, std::string>& facts, const std::string& kind, const std::string& name) {
  return "streams.stream." + std::to_string(testing_support::stream_of(facts, kind)) + "." + name;
}

// Seconds to the first sample louder than a whisper.
double first_sound(const std::vector<int16_t>& s, int rate) {
  const auto loud = std::find_if(s.begin(), s.end(), [](int16_t v) { return std::abs(v) > 200; });
  return loud == s.end() ? -1 : double(loud - s.begin()) / rate;
}

struct Case {
  const char* file;
  const char* video_codec;
  const char* audio_codec;
  double min_psnr;  // infinity: identical
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.file; }

class RecordedVideo : public ::testing::TestWithParam<Case> {};

TEST_P(RecordedVideo, StreamsFramesAndSoundAreTheRunsAtTheMachinesRate) {
  const Case& c = GetParam();
  ScratchDir dir;
  const std::string video = dir.file(c.file);
  const auto r = run_recorder(
      with(with({"--dir", dir.path.string(), "--video", video, "--wav", dir.file("s.wav")}, shots(dir)), kRun));
  ASSERT_EQ(r.code, 124) << r.err;
  // One line says where the clock ran out, and nothing else is said.
  EXPECT_EQ(r.err.rfind("loader-record: the clock reached --max-seconds (4.000000 s) with the program in the face's "
                        "scene",
                        0),
            0u)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

  const auto facts = testing_support::probe(video);
  EXPECT_EQ(facts.at(key(facts, "video", "codec_name")), c.video_codec);
  EXPECT_EQ(facts.at(key(facts, "audio", "codec_name")), c.audio_codec);
  EXPECT_EQ(testing_support::number(facts, key(facts, "video", "width")), 1440);
  EXPECT_EQ(testing_support::number(facts, key(facts, "video", "height")), 1080);
  // Every retrace begun in the 4 s a frame, at 70.086 a second.
  EXPECT_EQ(testing_support::number(facts, key(facts, "video", "nb_read_packets")), 281);
  EXPECT_NEAR(testing_support::number(facts, key(facts, "video", "r_frame_rate")), 70.086, 0.001);
  // As long as the run, to a frame of the sound's codec (Opus's are 20 ms).
  EXPECT_NEAR(testing_support::number(facts, "format.duration"), 4.0, 0.03);
  EXPECT_NEAR(testing_support::number(facts, key(facts, "audio", "start_time")), 0, kRetraceSeconds);
  // Sound Blaster at 286: 4000 Hz mono, kept by FLAC, made 48000 Hz for the others.
  EXPECT_EQ(testing_support::number(facts, key(facts, "audio", "channels")), 1);

  // The speech begins where the sound file has it, within one retrace.
  const auto wav = testing_support::decoded_sound(dir.file("s.wav"), 48000);
  const auto sound = testing_support::decoded_sound(video, 48000);
  const double speech = first_sound(wav, 48000);
  ASSERT_GT(speech, 1.4);
  EXPECT_NEAR(first_sound(sound, 48000), speech, kRetraceSeconds);
  EXPECT_NEAR(double(sound.size()) / 48000, 4.0, kRetraceSeconds);

  const auto frames = testing_support::decoded_frames(video, kRetraces);
  ASSERT_EQ(frames.size(), kRetraces.size());
  for (size_t i = 0; i < kRetraces.size(); ++i) {
    const auto shot = testing_support::read_png(dir.file("shot" + std::to_string(kRetraces[i]) + ".png"));
    ASSERT_TRUE(shot);
    const auto want = enlarged(*shot, 1440, 1080);
    if (std::isinf(c.min_psnr)) EXPECT_TRUE(frames[i] == want) << "retrace " << kRetraces[i];
    else
      EXPECT_GT(testing_support::psnr(testing_support::as_half_colour(want, 1440, 1080), frames[i]), c.min_psnr)
          << "retrace " << kRetraces[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, RecordedVideo,
                         ::testing::Values(Case{"run.mp4", "h264", "aac", 40}, Case{"run.webm", "vp9", "opus", 38},
                                           Case{"run.mkv", "ffv1", "flac", INFINITY}),
                         [](const auto& info) { return std::string(info.param.video_codec); });

// --video-size native: the display's own 720x400 in every container, shown
// at 4:3 (WebM stores the display width in whole pixels: 533 for 533.3);
// the lossless one holds the text form's pixels as they are and the
// picture's at 2 rows and 2 or 3 columns each.
TEST(RecordedVideo, NativeVideoHasTheDisplaysPixelsShownAtFourByThree) {
  ScratchDir dir;
  for (const char* name : {"n.mp4", "n.webm", "n.mkv"}) {
    SCOPED_TRACE(name);
    const std::string video = dir.file(name);
    const auto r = run_recorder(
        with({"--dir", dir.path.string(), "--video", video, "--video-size", "native"}, with(kRun, shots(dir))));
    ASSERT_EQ(r.code, 124) << r.err;
    const auto facts = testing_support::probe(video);
    EXPECT_EQ(testing_support::number(facts, key(facts, "video", "width")), 720);
    EXPECT_EQ(testing_support::number(facts, key(facts, "video", "height")), 400);
    EXPECT_NEAR(testing_support::number(facts, key(facts, "video", "display_aspect_ratio")), 4.0 / 3, 0.002);
    if (std::string(name) != "n.mkv") continue;
    const auto frames = testing_support::decoded_frames(video, kRetraces);
    ASSERT_EQ(frames.size(), kRetraces.size());
    for (size_t i = 0; i < kRetraces.size(); ++i) {
      const auto shot = testing_support::read_png(dir.file("shot" + std::to_string(kRetraces[i]) + ".png"));
      ASSERT_TRUE(shot);
      EXPECT_TRUE(frames[i] == enlarged(*shot, 720, 400, true)) << "retrace " << kRetraces[i];
    }
  }
}

// At 640x480 the lossless video holds the recorder's frames, and at 60 a
// second frame k holds the frame of the retrace a 60 Hz monitor caught.
TEST(RecordedVideo, LosslessFramesAreTheFramesOfTheRetracesEachRateCatches) {
  ScratchDir dir;
  const auto r = run_recorder(
      with({"--dir", dir.path.string(), "--frames", dir.file("frames"), "--video", dir.file("70.mkv")}, kRun));
  ASSERT_EQ(r.code, 124) << r.err;
  for (const char* fps : {"", "60", "30"}) {
    SCOPED_TRACE(*fps ? fps : "machine rate");
    std::string video = dir.file("70.mkv");
    if (*fps) {
      video = dir.file(std::string(fps) + ".mkv");
      const auto again = run_recorder(
          with({"--dir", dir.path.string(), "--video", video, "--video-size", "640x480", "--video-fps", fps}, kRun));
      ASSERT_EQ(again.code, 124) << again.err;
    } else {
      const auto again =
          run_recorder(with({"--dir", dir.path.string(), "--video", video, "--video-size", "640x480"}, kRun));
      ASSERT_EQ(again.code, 124) << again.err;
    }
    std::string error;
    const auto rate = loader::video::parse_rate(fps, &error);
    ASSERT_TRUE(rate) << error;
    const auto facts = testing_support::probe(video);
    EXPECT_EQ(testing_support::number(facts, key(facts, "video", "nb_read_packets")),
              loader::video::ticks_before(4 * pc::kNsPerSecond, *rate));
    const std::vector<int> ticks = {0, 30, 80, 100, 115};
    const auto decoded = testing_support::decoded_frames(video, ticks);
    ASSERT_EQ(decoded.size(), ticks.size());
    for (size_t i = 0; i < ticks.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "frames/%06lld.png",
                    static_cast<long long>(loader::video::retrace_at_tick(ticks[i], *rate)));
      const auto png = testing_support::read_png(dir.file(name));
      ASSERT_TRUE(png) << name;
      EXPECT_TRUE(decoded[i] == png->rgb) << "frame " << ticks[i] << " is not " << name;
    }
  }
}

}  // namespace

namespace {

// PSNR of a video's pictures against a folder of PNG frames, over all frames,
// as ffmpeg's psnr filter gives it (the video decoded to RGB by its own
// colour tags).
double psnr_against_frames(const std::string& video, const std::string& frames) {
  const auto r = testing_support::run(
      {.argv = {"ffmpeg", "-i", video, "-framerate", "200000000/2853637", "-i", frames + "/%06d.png", "-lavfi",
                "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr", "-f", "null", "-"}},
      120);
  EXPECT_EQ(r.code, 0) << r.err;
  const size_t at = r.err.find("average:");
  return at == std::string::npos ? NAN : std::stod(r.err.substr(at + 8));
}

}  // namespace

// The .mp4 of a run against the obvious way to make one: the run's frames
// and sound, then ffmpeg's H.264 at its fastest preset and default quality,
// in the colour format players take. At the frames' size it is as near to
// the frames and no larger. (Twelve seconds: the form, the face's fade-in and
// speech, the show's first letters.)
TEST(RecordedVideo, AnMp4IsAtLeastAsGoodAsFfmpegsFastestFromTheFramesAndNoLarger) {
  ScratchDir dir;
  const std::string ours = dir.file("ours.mp4"), theirs = dir.file("theirs.mp4");
  const auto r =
      run_recorder({"--keys", "RIGHT@0.5,TAB@0.8,RIGHT@1,RIGHT@1.2,RIGHT@1.4,F10@2", "--max-seconds", "12", "--frames",
                    dir.file("frames"), "--wav", dir.file("s.wav"), "--video", ours, "--video-size", "640x480"});
  ASSERT_EQ(r.code, 124) << r.err;
  const auto f =
      testing_support::run({.argv = {"ffmpeg", "-v", "error", "-framerate", "200000000/2853637", "-i",
                                     dir.file("frames") + "/%06d.png", "-i", dir.file("s.wav"), "-c:v", "libx264",
                                     "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", theirs}},
                           120);
  ASSERT_EQ(f.code, 0) << f.err;
  const double our_psnr = psnr_against_frames(ours, dir.file("frames"));
  const double their_psnr = psnr_against_frames(theirs, dir.file("frames"));
  EXPECT_GE(our_psnr, their_psnr);
  EXPECT_LE(fs::file_size(ours), fs::file_size(theirs));
  EXPECT_GT(our_psnr, 36);
}
