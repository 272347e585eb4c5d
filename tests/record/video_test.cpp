// The video writer on its own, fed pictures and sound made here: which
// retrace each frame shows, where the picture goes in the frame, and files
// in each container as ffprobe and ffmpeg see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/screen/display.h"
#include "tests/record/video_probe.h"
#include "tests/support/run_dir.h"
#include "tools/record/video/layout.h"
#include "tools/record/video/pace.h"
#include "tools/record/video/video_file.h"

namespace {

namespace fs = std::filesystem;
using loader::video::Container;
using loader::video::Rate;
using testing_support::ScratchDir;

TEST(VideoPace, EachFrameShowsTheLastRetraceBegunByItsTime) {
  const Rate machine = loader::video::machine_rate();
  // One retrace every kFrameNs: the rate is its exact inverse.
  EXPECT_EQ(machine.num * pc::kFrameNs, machine.den * pc::kNsPerSecond);
  const struct {
    int fps;
    std::vector<std::pair<int64_t, int64_t>> tick_retrace;
  } rows[] = {
      // Every retrace a frame.
      {0, {{0, 0}, {1, 1}, {69, 69}, {70, 70}, {100000, 100000}}},
      // 70.086 retraces a second shown 60 times: one in about seven is never caught.
      {60, {{0, 0}, {1, 1}, {5, 5}, {6, 7}, {7, 8}, {59, 68}, {60, 70}, {61, 71}, {600, 700}}},
      {50, {{0, 0}, {1, 1}, {2, 2}, {5, 7}, {6, 8}, {30, 42}, {50, 70}, {600, 841}}},
      {30, {{0, 0}, {1, 2}, {2, 4}, {6, 14}, {29, 67}, {30, 70}, {600, 1401}}},
  };
  for (const auto& row : rows) {
    std::string error;
    const auto rate = loader::video::parse_rate(row.fps ? std::to_string(row.fps) : "", &error);
    ASSERT_TRUE(rate) << error;
    for (const auto& [tick, retrace] : row.tick_retrace)
      EXPECT_EQ(loader::video::retrace_at_tick(tick, *rate), retrace) << row.fps << " fps, frame " << tick;
    // In order, never twice the same retrace, never one not begun.
    for (int64_t k = 1; k < 5000; ++k) {
      const int64_t a = loader::video::retrace_at_tick(k - 1, *rate), b = loader::video::retrace_at_tick(k, *rate);
      ASSERT_GT(b, a) << row.fps << " fps, frame " << k;
      ASSERT_LE(__int128{b} * pc::kFrameNs * rate->num, __int128{k} * rate->den * pc::kNsPerSecond);
    }
  }
  // A run of two seconds: frames whose time falls before its end.
  EXPECT_EQ(loader::video::ticks_before(2 * pc::kNsPerSecond, machine), 141);
  EXPECT_EQ(loader::video::ticks_before(pc::kFrameNs, machine), 1);
  EXPECT_EQ(loader::video::ticks_before(pc::kFrameNs + 1, machine), 2);
  EXPECT_EQ(loader::video::ticks_before(2 * pc::kNsPerSecond, Rate{60, 1}), 120);
  EXPECT_EQ(loader::video::ticks_before(0, machine), 0);
  for (const char* bad : {"0", "71", "60.5", "sixty", "-30", "60x"}) {
    std::string error;
    EXPECT_FALSE(loader::video::parse_rate(bad, &error)) << bad;
    EXPECT_NE(error.find("--video-fps"), std::string::npos);
  }
}

TEST(VideoLayout, TheFourByThreeAreaIsCentredAndEachPixelIsAWholeCell) {
  using loader::video::picture_area;
  const auto a = picture_area(1440, 1080);
  EXPECT_EQ(std::vector<int>({a.x, a.y, a.width, a.height}), std::vector<int>({0, 0, 1440, 1080}));
  const auto wide = picture_area(1920, 1080);
  EXPECT_EQ(std::vector<int>({wide.x, wide.y, wide.width, wide.height}), std::vector<int>({240, 0, 1440, 1080}));
  const auto tall = picture_area(1000, 1000);
  EXPECT_EQ(std::vector<int>({tall.x, tall.y, tall.width, tall.height}), std::vector<int>({0, 124, 1000, 750}));

  // The same pixels as the recorder's 640x480 frames, whatever the container.
  const host::Image src = [] {
    host::Image img;
    img.width = 320;
    img.height = 200;
    img.rgb.resize(320 * 200 * 3);
    for (size_t i = 0; i < img.rgb.size(); ++i) img.rgb[i] = static_cast<uint8_t>(i * 7 % 251);
    return img;
  }();
  const auto l = loader::video::make_layout(320, 200, 640, 480);
  const host::Image frames = pc::scale_nearest(src, 640, 480);
  std::vector<uint32_t> words(640 * 480);
  loader::video::fill_rgb_words(l, src, reinterpret_cast<uint8_t*>(words.data()), 640 * 4);
  for (int i = 0; i < 640 * 480; ++i) {
    const uint8_t* px = &frames.rgb[3 * static_cast<size_t>(i)];
    ASSERT_EQ(words[static_cast<size_t>(i)], uint32_t{px[0]} << 16 | uint32_t{px[1]} << 8 | px[2]) << i;
  }

  // Each picture pixel covers a run of whole cells, the runs differing by one
  // cell at most.
  const struct {
    int source, out;
    int shortest, longest;
  } maps[] = {{320, 1440, 4, 5}, {200, 1080, 5, 6}, {320, 640, 2, 2}, {200, 480, 2, 3}, {400, 1080, 2, 3},
              {720, 1440, 2, 2}, {200, 1200, 6, 6}, {320, 600, 1, 2}, {400, 720, 1, 2}, {720, 720, 1, 1}};
  for (const auto& m : maps) {
    const auto map = loader::video::nearest_map(m.source, m.out);
    ASSERT_EQ(map.front(), 0);
    ASSERT_EQ(map.back(), m.source - 1);
    std::vector<int> runs(static_cast<size_t>(m.source), 0);
    for (size_t i = 0; i < map.size(); ++i) {
      if (i > 0) {
        ASSERT_TRUE(map[i] == map[i - 1] || map[i] == map[i - 1] + 1) << i;
      }
      ++runs[static_cast<size_t>(map[i])];
    }
    EXPECT_EQ(*std::min_element(runs.begin(), runs.end()), m.shortest) << m.source << " in " << m.out;
    EXPECT_EQ(*std::max_element(runs.begin(), runs.end()), m.longest) << m.source << " in " << m.out;
  }
}

// ---- files -------------------------------------------------------------------------

// A colourful mode-13h picture that moves with its phase.
std::shared_ptr<const loader::video::Shown> picture(int phase, int64_t retrace) {
  auto s = std::make_shared<loader::video::Shown>();
  s->screen.mode = pc::kModeVga;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) s->screen.vga[y * 320 + x] = static_cast<uint8_t>((x / 10 + y / 8 + phase) % 24);
  }
  for (int i = 0; i < 24; ++i) {
    s->screen.dac[3 * i] = static_cast<uint8_t>(i * 5 % 64);
    s->screen.dac[3 * i + 1] = static_cast<uint8_t>(i * 11 % 64);
    s->screen.dac[3 * i + 2] = static_cast<uint8_t>(63 - i * 2);
  }
  s->retrace_count = retrace + 1;
  return s;
}

// The frame as the video should show it: the picture placed by the layout.
std::vector<uint8_t> expected_frame(const host::Image& img, int w, int h) {
  const auto l = loader::video::make_layout(img.width, img.height, w, h);
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3, 0);
  for (int y = 0; y < l.area.height; ++y)
    for (int x = 0; x < l.area.width; ++x)
      std::memcpy(&out[(static_cast<size_t>(l.area.y + y) * w + l.area.x + x) * 3],
                  &img.rgb[(static_cast<size_t>(l.rows[y]) * img.width + l.columns[x]) * 3], 3);
  return out;
}

constexpr int kSoundRate = 44000;
constexpr double kSoundStart = 0.5;  // seconds of silence before the tone

struct Written {
  std::string file;
  std::vector<std::shared_ptr<const loader::video::Shown>> shown;  // per frame
};

// Two seconds: the picture moves every third frame; the sound is silent for
// half a second, then a tone.
struct Encoders {
  int count = 4, threads = 1;
};

Written write_video(const ScratchDir& dir, Container c, const std::string& name, int w, int h, Rate rate,
                    Encoders encoders = {}) {
  Written out;
  out.file = dir.file(name);
  loader::video::VideoFile v;
  std::string error;
  const loader::video::VideoSettings settings{.container = c,
                                              .width = w,
                                              .height = h,
                                              .rate = rate,
                                              .encoders = encoders.count,
                                              .encoder_threads = encoders.threads};
  EXPECT_TRUE(v.open(out.file, settings, nullptr, &error)) << error;
  const int64_t ticks = loader::video::ticks_before(2 * pc::kNsPerSecond, rate);
  std::vector<int16_t> sound;
  for (int i = 0; i < 2 * kSoundRate; ++i) {
    const int16_t s = i < kSoundStart * kSoundRate ? 0 : static_cast<int16_t>(8000 * std::sin(i * 0.0628));
    sound.push_back(s);
    sound.push_back(s);
  }
  std::shared_ptr<const loader::video::Shown> last;
  size_t given = 0;
  for (int64_t k = 0; k < ticks; ++k) {
    if (k % 3 == 0) last = picture(static_cast<int>(k / 3), loader::video::retrace_at_tick(k, rate));
    out.shown.push_back(last);
    EXPECT_TRUE(v.picture(last)) << v.error();
    // The sound's format is known only after some frames, as in a run.
    if (k == 10) v.sound_format(kSoundRate, 2);
    // Then the sound up to this frame's end, in the blocks it comes in.
    if (k >= 10) {
      const size_t to = std::min(sound.size(), static_cast<size_t>((k + 1) * kSoundRate * rate.den / rate.num) * 2);
      EXPECT_TRUE(v.sound(std::span(sound).subspan(given, to - given))) << v.error();
      given = to;
    }
  }
  EXPECT_TRUE(v.sound(std::span(sound).subspan(given))) << v.error();
  EXPECT_TRUE(v.finish(&error)) << error;
  EXPECT_EQ(v.frames(), ticks);
  return out;
}

struct ContainerCase {
  Container container;
  const char* name;
  const char* video_codec;
  const char* audio_codec;
  int audio_rate;
  int width, height;
  double min_psnr;  // infinity: identical
};

void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.name; }

class VideoFiles : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(VideoFiles, StreamsFramesPicturesAndSoundAreWhatWasGiven) {
  const ContainerCase& c = GetParam();
  ScratchDir dir;
  const Rate rate = loader::video::machine_rate();
  const Written w = write_video(dir, c.container, c.name, c.width, c.height, rate);
  const auto facts = testing_support::probe(w.file);
  const int v = testing_support::stream_of(facts, "video"), a = testing_support::stream_of(facts, "audio");
  ASSERT_GE(v, 0);
  ASSERT_GE(a, 0);
  const std::string vs = "streams.stream." + std::to_string(v) + ".", as = "streams.stream." + std::to_string(a) + ".";
  EXPECT_EQ(facts.at(vs + "codec_name"), c.video_codec);
  EXPECT_EQ(facts.at(as + "codec_name"), c.audio_codec);
  EXPECT_EQ(testing_support::number(facts, vs + "width"), c.width);
  EXPECT_EQ(testing_support::number(facts, vs + "height"), c.height);
  EXPECT_EQ(testing_support::number(facts, vs + "nb_read_packets"), 141);
  EXPECT_NEAR(testing_support::number(facts, vs + "r_frame_rate"), 70.086, 0.001);
  EXPECT_NEAR(testing_support::number(facts, "format.duration"), 2.0, 0.03);
  EXPECT_EQ(testing_support::number(facts, as + "sample_rate"), c.audio_rate);
  EXPECT_EQ(testing_support::number(facts, as + "channels"), 2);

  // The tone starts where it was given, within one retrace.
  const auto sound = testing_support::decoded_sound(w.file, 48000);
  const auto loud = std::find_if(sound.begin(), sound.end(), [](int16_t s) { return std::abs(s) > 1000; });
  ASSERT_NE(loud, sound.end());
  EXPECT_NEAR(double(loud - sound.begin()) / 48000, kSoundStart, double(pc::kFrameNs) / pc::kNsPerSecond);
  EXPECT_NEAR(double(sound.size()) / 48000, 2.0, 0.03);

  const std::vector<int> numbers = {0, 1, 50, 140};
  const auto frames = testing_support::decoded_frames(w.file, numbers);
  ASSERT_EQ(frames.size(), numbers.size());
  for (size_t i = 0; i < numbers.size(); ++i) {
    const auto& shown = *w.shown[static_cast<size_t>(numbers[i])];
    const auto want = expected_frame(pc::render(shown.screen, shown.retrace_count), c.width, c.height);
    if (std::isinf(c.min_psnr)) EXPECT_TRUE(frames[i] == want) << "frame " << numbers[i];
    else
      EXPECT_GT(testing_support::psnr(testing_support::as_half_colour(want, c.width, c.height), frames[i]), c.min_psnr)
          << "frame " << numbers[i];
  }
}

// The same pictures and sound give the same file, byte for byte, however
// many encoders share the parts, whichever of them takes which part, and
// however many threads each has (so whatever the machine's cores).
TEST_P(VideoFiles, TheSamePicturesAndSoundGiveTheSameBytesWhateverTheEncoders) {
  const ContainerCase& c = GetParam();
  ScratchDir dir;
  const Rate rate = loader::video::machine_rate();
  const std::vector<std::pair<Encoders, const char*>> runs = {
      {{1, 1}, "1 encoder, 1 thread"},  {{3, 1}, "3 encoders"},           {{3, 1}, "3 encoders, again"},
      {{1, 2}, "1 encoder, 2 threads"}, {{1, 5}, "1 encoder, 5 threads"}, {{2, 3}, "2 encoders, 3 threads each"}};
  std::vector<uint8_t> first;
  for (const auto& [encoders, what] : runs) {
    const std::string name = std::to_string(encoders.count) + "x" + std::to_string(encoders.threads) + c.name;
    const auto file = testing_support::read_file(write_video(dir, c.container, name, 320, 240, rate, encoders).file);
    if (first.empty()) first = file;
    ASSERT_FALSE(file.empty()) << what;
    EXPECT_TRUE(file == first) << what << " against 1 encoder with 1 thread";
  }
}

// At the default size each container's encoders together fit in their
// budget, however many cores (one encoder at least), and take the cores
// they can use; the memory a lossless one sets aside fits even one in
// only by itself.
TEST(VideoEncoders, AtTheDefaultSizeFitInTheirMemoryWhateverTheCores) {
  struct Case {
    Container container;
    int cores;
    int encoders, threads;
  };
  const Case cases[] = {
      {Container::mp4, 1, 1, 1},  {Container::mp4, 2, 1, 1},  {Container::mp4, 15, 6, 1},  {Container::mp4, 64, 6, 1},
      {Container::webm, 1, 1, 1}, {Container::webm, 2, 1, 2}, {Container::webm, 15, 1, 7}, {Container::webm, 64, 1, 7},
      {Container::mkv, 1, 1, 1},  {Container::mkv, 2, 1, 2},  {Container::mkv, 15, 1, 15}, {Container::mkv, 64, 1, 36},
  };
  for (const Case& c : cases) {
    loader::video::VideoSettings s{.container = c.container};
    std::string error;
    ASSERT_TRUE(loader::video::plan_encoders(&s, c.cores, &error)) << error;
    const std::string what =
        std::string(loader::video::extension_of(c.container)) + " on " + std::to_string(c.cores) + " cores";
    EXPECT_EQ(s.encoders, c.encoders) << what;
    EXPECT_EQ(s.encoder_threads, c.threads) << what;
    const size_t bytes = static_cast<size_t>(s.encoders) *
                         loader::video::encoder_bytes(c.container, s.width, s.height, s.encoder_threads);
    if (s.encoders > 1) {
      EXPECT_LE(bytes, loader::video::kEncoderBudget) << what;
    }
  }
}

// A run that first plays after five minutes: the pictures stop waiting for
// the sound's format, silence stands for the sound (16000 Hz mono), and the
// sound that then comes is heard at its time, the silence it brings for the
// minutes before left out.
TEST_P(VideoFiles, SoundThatComesAfterFiveMinutesIsHeardAtItsTime) {
  const ContainerCase& c = GetParam();
  ScratchDir dir;
  const std::string file = dir.file(std::string("late.") + loader::video::extension_of(c.container));
  loader::video::VideoFile v;
  std::string error;
  const Rate rate{1, 1};  // a frame a second, so five minutes are quick to make
  ASSERT_TRUE(v.open(file, {.container = c.container, .width = 160, .height = 120, .rate = rate, .encoders = 2},
                     nullptr, &error))
      << error;
  constexpr int kPlays = 306, kEnd = 310;  // seconds
  for (int k = 0; k < kEnd; ++k) {
    ASSERT_TRUE(v.picture(picture(k, k))) << v.error();
    if (k < kPlays) {
      v.silence_until(int64_t{k + 1} * pc::kNsPerSecond);
      continue;
    }
    if (k == kPlays) {
      v.sound_format(kSoundRate, 2);
      // The sound recording's silence for the time before it played.
      const std::vector<int16_t> before(size_t{kPlays} * kSoundRate * 2, 0);
      ASSERT_TRUE(v.sound(before)) << v.error();
    }
    std::vector<int16_t> tone;
    for (int i = 0; i < kSoundRate; ++i) {
      const auto s = static_cast<int16_t>(8000 * std::sin(i * 0.0628));
      tone.insert(tone.end(), {s, s});
    }
    ASSERT_TRUE(v.sound(tone)) << v.error();
  }
  ASSERT_TRUE(v.finish(&error)) << error;
  const auto facts = testing_support::probe(file);
  const int a = testing_support::stream_of(facts, "audio");
  ASSERT_GE(a, 0);
  EXPECT_EQ(testing_support::number(facts, "streams.stream." + std::to_string(a) + ".channels"), 1);
  if (c.container == Container::mkv) {
    EXPECT_EQ(testing_support::number(facts, "streams.stream." + std::to_string(a) + ".sample_rate"), 16000);
  }
  const auto sound = testing_support::decoded_sound(file, 16000);
  const auto loud = std::find_if(sound.begin(), sound.end(), [](int16_t s) { return std::abs(s) > 1000; });
  ASSERT_NE(loud, sound.end());
  EXPECT_NEAR(double(loud - sound.begin()) / 16000, kPlays, 0.03);
  EXPECT_NEAR(double(sound.size()) / 16000, kEnd, 0.03);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, VideoFiles,
    ::testing::Values(ContainerCase{Container::mp4, "a.mp4", "h264", "aac", 48000, 1440, 1080, 40},
                      ContainerCase{Container::webm, "a.webm", "vp9", "opus", 48000, 1920, 1080, 38},
                      ContainerCase{Container::mkv, "a.mkv", "ffv1", "flac", kSoundRate, 640, 480, INFINITY}),
    [](const auto& info) { return std::string(loader::video::extension_of(info.param.container)); });

}  // namespace
