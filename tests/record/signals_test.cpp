// loader-record under real signals: each of SIGHUP, SIGINT and SIGTERM ends
// the run at once with 128 + the signal and the temporary module file gone,
// also inside one long span of virtual time; more signals during the final
// writes leave no temporary file behind; outputs written as the run goes
// are cut there; FFmpeg's libraries are there for a video only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/record/recorder.h"
#include "tests/support/run_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Process;
using testing_support::recorder;
using testing_support::ScratchDir;

// Waits until ready() holds; false after seconds.
template <typename F>
bool wait_for(F ready, double seconds = 60) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().find(".tmp") != std::string::npos) out.push_back(e.path().string());
  return out;
}

std::string last_line(const std::string& path) {
  const auto bytes = testing_support::read_file(path);
  std::string text(bytes.begin(), bytes.end());
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

// The sound goes to a FIFO the test holds open and does not read: once its
// one page of buffer is full, the recorder blocks writing the speech run's
// sound, with the temporary module file in the run folder. Then the signal.
TEST(RecorderSignals, EachStopSignalEndsTheRunAtOnceWithTheModuleFileRemoved) {
  for (const int sig : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    ScratchDir dir;
    const std::string fifo = dir.file("sound.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETPIPE_SZ, 4096);
    Process p(recorder({"--dir", dir.path.string(), "--keys", "F10@0.5", "--max-seconds", "100", "--wav", fifo,
                        "--trace", dir.file("t.txt")}));
    const bool blocked = wait_for([&] {
      int queued = 0;
      return ioctl(reader, FIONREAD, &queued) == 0 && queued >= 4096 && fs::exists(dir.file("shit.mod"));
    });
    ASSERT_TRUE(blocked) << p.err();
    p.signal(sig);
    EXPECT_EQ(p.wait(30), 128 + sig) << p.err();
    close(reader);
    EXPECT_FALSE(fs::exists(dir.file("shit.mod")));
    EXPECT_NE(last_line(dir.file("t.txt")).find(" exit " + std::to_string(128 + sig) + " retrace="), std::string::npos);
    EXPECT_TRUE(leftovers(dir.path).empty());
  }
}

// The frame hashes of a ten-hour show go to a FIFO the test holds open and
// does not read: they are written as the run goes, so the FIFO fills while
// the show still runs, and the signal ends the run there (the trace's exit
// line says so), not after ten hours held in memory.
TEST(RecorderSignals, FrameHashesAreWrittenAsTheRunGoes) {
  ScratchDir dir;
  const std::string fifo = dir.file("hashes.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, 4096);
  Process p(
      recorder({"--keys", "F10@0.5", "--max-seconds", "36000", "--frame-hashes", fifo, "--trace", dir.file("t.txt")}));
  ASSERT_TRUE(wait_for([&] {
    int queued = 0;
    return ioctl(reader, FIONREAD, &queued) == 0 && queued >= 4096;
  })) << p.err();
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(30), 143) << p.err();
  char first[32] = {};
  ASSERT_GT(read(reader, first, sizeof first - 1), 0);
  close(reader);
  EXPECT_EQ(std::string(first).rfind("0 ", 0), 0u) << first;
  EXPECT_NE(last_line(dir.file("t.txt")).find(" exit 143 retrace="), std::string::npos) << last_line(dir.file("t.txt"));
}

// FFmpeg's libraries are loaded for a video only: a run without one never
// maps them. The sound goes to a FIFO the test does not read, so the run
// stands still, blocked in its first writes, while its maps are read.
TEST(RecorderSignals, FfmpegsLibrariesAreLoadedOnlyForAVideo) {
  for (const bool video : {false, true}) {
    SCOPED_TRACE(video ? "--video" : "no video");
    ScratchDir dir;
    const std::string fifo = dir.file("sound.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETPIPE_SZ, 4096);
    std::vector<std::string> args = {"--dir", dir.path.string(), "--keys", "F10@0.5", "--max-seconds",
                                     "100",   "--wav",           fifo};
    if (video) args.insert(args.end(), {"--video", dir.file("v.mkv"), "--video-size", "320x240"});
    Process p(recorder(args));
    ASSERT_TRUE(wait_for([&] {
      int queued = 0;
      return ioctl(reader, FIONREAD, &queued) == 0 && queued >= 4096;
    })) << p.err();
    const auto maps = testing_support::read_file("/proc/" + std::to_string(p.pid) + "/maps");
    const std::string text(maps.begin(), maps.end());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("libavcodec.so") != std::string::npos, video);
    EXPECT_EQ(text.find("libavformat.so") != std::string::npos, video);
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(30), 143) << p.err();
    close(reader);
  }
}

// No keys: the setup form waits, and the clock runs to --max-seconds in one
// span, frame after frame; the signal is seen within that span.
TEST(RecorderSignals, ASignalIsSeenInsideOneLongSpan) {
  ScratchDir dir;
  Process p(recorder({"--dir", dir.path.string(), "--max-seconds", "100000", "--frames", dir.file("frames"), "--wav",
                      dir.file("s.wav")}));
  ASSERT_TRUE(wait_for([&] { return fs::exists(dir.file("frames/000010.png")); })) << p.err();
  p.signal(SIGINT);
  EXPECT_EQ(p.wait(30), 130) << p.err();
  EXPECT_NE(p.err().find("none left"), std::string::npos) << p.err();
  EXPECT_TRUE(fs::exists(dir.file("s.wav")));
  EXPECT_TRUE(leftovers(dir.path).empty());
}

// A stream of signals from the moment frames appear until the process is
// gone: the first ends the run, the rest land while it writes its files.
TEST(RecorderSignals, MoreSignalsDuringTheFinalWritesLeaveNoTemporaryFile) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    ScratchDir dir;
    Process p(recorder({"--dir", dir.path.string(), "--keys", "F10@0.5", "--max-seconds", "3000", "--frames",
                        dir.file("frames"), "--wav", dir.file("s.wav"), "--trace", dir.file("t.txt"), "--shot",
                        "2000:" + dir.file("late.png")}));
    ASSERT_TRUE(wait_for([&] { return fs::exists(dir.file("frames/000100.png")); })) << p.err();
    while (p.running()) {
      p.signal(sig);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    EXPECT_EQ(p.wait(30), 128 + sig) << p.err();
    EXPECT_EQ(p.killed_by(), 0) << "the process was killed instead of ending";
    EXPECT_TRUE(leftovers(dir.path).empty());
    EXPECT_TRUE(fs::exists(dir.file("s.wav")));
    EXPECT_TRUE(fs::exists(dir.file("late.png")));  // shots after the end show the last display
  }
}

}  // namespace
