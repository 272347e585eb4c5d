// loader-record --video ended early, in each container: at once, by a key
// file's stop=0, on standard output, by SIGINT in the setup form's long key
// wait and in the show. Each ends with its exit code and a file that holds a
// video stream and a sound stream, the sound as long as the pictures, and
// nothing beside it. The suite runs these under ASan too (ci-sanitize.sh).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/pc/pc.h"
#include "tests/record/recorder.h"
#include "tests/record/video_probe.h"
#include "tests/support/run_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Process;
using testing_support::recorder;
using testing_support::ScratchDir;

template <typename F>
bool wait_for(F ready, double seconds = 60) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

enum class How { run, to_a_pipe, signal_in_the_form, signal_in_the_show };

struct Ending {
  const char* name;
  How how;
  std::vector<std::string> args;
  int code;
};

const Ending kEndings[] = {
    {"at_once", How::run, {"--keys", "ESC@0"}, 0},
    {"stop_at_0", How::run, {"--keys-file", "KEYS"}, 124},
    {"at_once_to_a_pipe", How::to_a_pipe, {"--keys", "ESC@0"}, 0},
    {"short_to_a_pipe", How::to_a_pipe, {"--keys", "ESC@0.3"}, 0},
    {"signal_in_the_form", How::signal_in_the_form, {"--max-seconds", "100000"}, 130},
    {"signal_in_the_show",
     How::signal_in_the_show,
     {"--keys", "F10@0.5", "--max-seconds", "100000", "--trace", "-"},
     130},
};

struct Case {
  const char* container;
  const Ending* ending;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.container << "_" << c.ending->name; }

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const char* c : {"mp4", "webm", "mkv"})
    for (const Ending& e : kEndings) out.push_back({c, &e});
  return out;
}

class VideoEnds : public ::testing::TestWithParam<Case> {};

TEST_P(VideoEnds, WithBothStreamsAsLongAsEachOtherAndNothingLeftBeside) {
  const Case& c = GetParam();
  const Ending& e = *c.ending;
  ScratchDir dir;
  fs::copy_file(fs::path(LOADER_RECORD).parent_path() / "apocalyp.669", dir.file("apocalyp.669"));
  std::ofstream(dir.file("stop.keys")) << "stop=0\n";
  const std::string video = dir.file(std::string("run.") + c.container);
  std::vector<std::string> args = {
      "--dir",          dir.path.string(), "--video-size", "320x240",
      "--video-format", c.container,       "--video",      e.how == How::to_a_pipe ? "-" : video};
  for (const std::string& a : e.args) args.push_back(a == "KEYS" ? dir.file("stop.keys") : a);
  Process p(recorder(args));
  if (e.how == How::signal_in_the_form) {
    // The form waits for a key to the end of the clock: the pictures of that
    // wait go out as fast as they are made, until the signal.
    ASSERT_TRUE(wait_for([&] {
      for (const auto& f : fs::directory_iterator(dir.path))
        if (f.path().filename().string().find(".tmp") != std::string::npos) return true;
      return false;
    })) << p.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    p.signal(SIGINT);
  } else if (e.how == How::signal_in_the_show) {
    ASSERT_TRUE(wait_for([&] { return p.out().find(" irqmask 0x7A ") != std::string::npos; })) << p.err();
    p.signal(SIGINT);
  }
  EXPECT_EQ(p.wait(), e.code) << p.err();
  if (e.how == How::to_a_pipe) {
    const std::string bytes = p.out();
    std::ofstream(video, std::ios::binary) << bytes;
  }

  const auto facts = testing_support::probe(video);
  const int v = testing_support::stream_of(facts, "video"), a = testing_support::stream_of(facts, "audio");
  ASSERT_GE(v, 0) << "no video stream";
  ASSERT_GE(a, 0) << "no sound stream";
  auto of = [&](int stream, const std::string& k) {
    return testing_support::number(facts, "streams.stream." + std::to_string(stream) + "." + k);
  };
  EXPECT_GE(of(v, "nb_read_packets"), 1);
  EXPECT_GE(of(a, "nb_read_packets"), 1);
  // Decoded, the sound lasts as long as the pictures, to a frame of each.
  const double pictures = of(v, "nb_read_packets") * double(pc::kFrameNs) / pc::kNsPerSecond;
  const double sound = double(testing_support::decoded_sound(video, 48000).size()) / 48000;
  EXPECT_NEAR(sound, pictures, 0.05) << "pictures " << pictures << " s, sound " << sound << " s";

  std::vector<std::string> beside;
  for (const auto& f : fs::directory_iterator(dir.path)) beside.push_back(f.path().filename().string());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"apocalyp.669", std::string("run.") + c.container, "stop.keys"}));
}

INSTANTIATE_TEST_SUITE_P(Runs, VideoEnds, ::testing::ValuesIn(cases()), [](const auto& info) {
  return std::string(info.param.container) + "_" + info.param.ending->name;
});

}  // namespace
