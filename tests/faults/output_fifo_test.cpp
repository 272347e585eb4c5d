// Every output of loader-record given a FIFO: read by someone, it is written
// in place and holds what a file would; opened by nobody, or by a reader
// that never reads, the recorder still ends at once on SIGINT or SIGTERM
// with 128 + the signal, giving that output up, and leaves nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string_view>
#include <filesystem>
#include <thread>

#include "tests/support/command.h"
#include "tests/support/run_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Process;
using testing_support::ScratchDir;

// One output, its option written for a path.
struct Output {
  const char* name;
  std::vector<std::string> (*args)(const std::string& path);
  std::string_view starts_with;  // the first bytes a reader gets
};

using namespace std::string_view_literals;

const Output kOutputs[] = {
    {"trace",
     [](const std::string& p) {
       return std::vector<std::string>{"--trace", p};
     },
     "0.000000 "sv},
    {"wav",
     [](const std::string& p) {
       return std::vector<std::string>{"--wav", p};
     },
     "RIFF"sv},
    {"frame_hashes",
     [](const std::string& p) {
       return std::vector<std::string>{"--frame-hashes", p};
     },
     "0 "sv},
    {"shot",
     [](const std::string& p) {
       return std::vector<std::string>{"--shot", "1:" + p};
     },
     "\x89PNG"sv},
    {"video_mkv",
     [](const std::string& p) {
       return std::vector<std::string>{"--video", p, "--video-format", "mkv", "--video-size", "320x240"};
     },
     "\x1a\x45\xdf\xa3"sv},
    {"video_mp4",
     [](const std::string& p) {
       return std::vector<std::string>{"--video", p, "--video-format", "mp4", "--video-size", "320x240"};
     },
     "\0\0\0"sv},
};

void PrintTo(const Output& o, std::ostream* os) { *os << o.name; }

Process start(const ScratchDir& dir, const Output& o, const std::string& fifo, const char* keys, double seconds) {
  std::vector<std::string> argv = {LOADER_RECORD, "--dir",         dir.path.string(),      "--keys",
                                   keys,          "--max-seconds", std::to_string(seconds)};
  for (auto& a : o.args(fifo)) argv.push_back(a);
  return Process({.argv = argv});
}

template <typename F>
bool wait_for(F ready, double seconds = 60) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Nothing the recorder writes beside its outputs stays: no fresh file
// beside a target, no module file.
void expect_nothing_left(const ScratchDir& dir) {
  for (const auto& e : fs::recursive_directory_iterator(dir.path)) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    EXPECT_NE(name, "shit.mod");
  }
}

class OutputFifo : public ::testing::TestWithParam<Output> {};

TEST_P(OutputFifo, AReaderGetsTheOutputInPlace) {
  const Output& o = GetParam();
  ScratchDir dir;
  fs::copy_file(fs::path(LOADER_RECORD).parent_path() / "apocalyp.669", dir.file("apocalyp.669"));
  const std::string fifo = dir.file("out.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  Process p = start(dir, o, fifo, "ESC@0.5", 10);
  std::string got;
  for (bool ended = false; !ended;) {
    ended = !p.running();  // read once more after the end
    pollfd in{fd, POLLIN, 0};
    while (poll(&in, 1, 20) == 1 && (in.revents & POLLIN)) {
      char buf[65536];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
  }
  close(fd);
  EXPECT_EQ(p.wait(), 0) << p.err();
  EXPECT_EQ(p.err(), "");
  EXPECT_EQ(got.substr(0, o.starts_with.size()), o.starts_with) << got.size() << " bytes";
  struct stat st {};
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  expect_nothing_left(dir);
}

// Opened by nobody: the recorder waits for a reader (or for the output's
// time to come) until the signal.
TEST_P(OutputFifo, NobodyReadingAndASignalEndsTheRunAtOnce) {
  const Output& o = GetParam();
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    ScratchDir dir;
    const std::string fifo = dir.file("out.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Process p = start(dir, o, fifo, "F10@0.5", 100000);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    p.signal(sig);
    EXPECT_EQ(p.wait(20), 128 + sig) << p.err();
    expect_nothing_left(dir);
  }
}

// A reader that opens it and never reads: once the pipe is full the
// recorder is stuck writing, and the signal still ends it.
TEST_P(OutputFifo, AReaderThatNeverReadsIsGivenUpOnASignal) {
  const Output& o = GetParam();
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    ScratchDir dir;
    fs::copy_file(fs::path(LOADER_RECORD).parent_path() / "apocalyp.669", dir.file("apocalyp.669"));
    const std::string fifo = dir.file("out.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETPIPE_SZ, 4096);
    // The run ends at 30 s (the frame hashes are written then): once the
    // first bytes are in the pipe, the recorder soon has to wait for room.
    // An output smaller than the pipe is written whole.
    Process p = start(dir, o, fifo, "F10@0.5", 30);
    int queued = 0;
    ASSERT_TRUE(wait_for([&] { return (ioctl(reader, FIONREAD, &queued) == 0 && queued > 0) || !p.running(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!p.running()) {
      EXPECT_EQ(p.wait(), 124) << p.err();
      close(reader);
      continue;
    }
    p.signal(sig);
    EXPECT_EQ(p.wait(20), 128 + sig) << p.err();
    close(reader);
    expect_nothing_left(dir);
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputFifo, ::testing::ValuesIn(kOutputs),
                         [](const ::testing::TestParamInfo<Output>& info) { return std::string(info.param.name); });

}  // namespace
