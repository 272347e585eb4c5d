// Where loader-record's files go: devices, FIFOs, terminals and standard
// output written in place, links kept, bad paths refused before the run, a
// failed write reported in the exit code, the run folder left alone.
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/record/recorder.h"
#include "tests/support/run_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::recorder;
using testing_support::run_recorder;
using testing_support::ScratchDir;

std::string text_of(const std::string& path) {
  const auto b = read_file(path);
  return std::string(b.begin(), b.end());
}

std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
    if (n > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

const std::vector<std::string> kShortRun = {"--keys", "ESC@0.5"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The same run's trace and sound written to regular files, to compare with.
struct Reference {
  ScratchDir dir;
  std::string trace, wav;
  Reference() {
    const auto r = run_recorder(
        with({"--dir", dir.path.string(), "--trace", dir.file("t.txt"), "--wav", dir.file("s.wav")}, kShortRun));
    EXPECT_EQ(r.code, 0) << r.err;
    trace = text_of(dir.file("t.txt"));
    wav = text_of(dir.file("s.wav"));
  }
};

TEST(RecorderOutputs, AFifoATerminalAndStandardOutputAreWrittenInPlace) {
  Reference ref;
  ASSERT_FALSE(ref.trace.empty());
  ScratchDir dir;
  // A FIFO stays a FIFO and its reader gets the trace.
  {
    const std::string fifo = dir.file("trace.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    testing_support::Process p(recorder(with({"--dir", dir.path.string(), "--trace", fifo}, kShortRun)));
    std::string got;
    for (bool ended = false; !ended;) {
      ended = !p.running();  // read once more after the end
      pollfd in{fd, POLLIN, 0};
      while (poll(&in, 1, 20) == 1 && (in.revents & POLLIN)) {
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
      }
    }
    close(fd);
    EXPECT_EQ(p.wait(), 0) << p.err();
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(got, ref.trace);
  }
  // A terminal (the far side of a pseudo-terminal) gets the trace's lines.
  {
    int master = -1, slave = -1;
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    const auto r = run_recorder(with({"--dir", dir.path.string(), "--trace", name}, kShortRun));
    EXPECT_EQ(r.code, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(lstat(name, &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    close(slave);
    const std::string got = read_all(master);
    close(master);
    EXPECT_NE(got.find("exit 0 retrace=36"), std::string::npos) << got;
  }
  // "-" is standard output, for the trace and for the sound; the program's
  // own text lines then go to stderr, so stdout carries the file alone.
  {
    const auto t = run_recorder(with({"--dir", dir.path.string(), "--trace", "-"}, kShortRun));
    EXPECT_EQ(t.code, 0) << t.err;
    EXPECT_EQ(t.out, ref.trace);
    const auto w = run_recorder(with({"--dir", dir.path.string(), "--wav", "-"}, kShortRun));
    EXPECT_EQ(w.code, 0) << w.err;
    ASSERT_EQ(w.out.size(), ref.wav.size());
    // A pipe cannot be gone back in: its sizes say "as long as the format allows".
    EXPECT_EQ(w.out.substr(44), ref.wav.substr(44));
    EXPECT_EQ(w.out.substr(0, 4), "RIFF");
    EXPECT_EQ(static_cast<uint8_t>(w.out[40]) | static_cast<uint8_t>(w.out[41]) << 8, 0xFFDB);
    EXPECT_FALSE(fs::exists(dir.file("-")));
    const auto both = run_recorder(with({"--dir", dir.path.string(), "--wav", "-", "--trace", "-"}, kShortRun));
    EXPECT_EQ(both.code, 2);
    const auto lines = run_recorder({"--dir", dir.path.string(), "--keys", "F10@0.5,ENTER@4", "--trace", "-"});
    EXPECT_NE(lines.err.find("File format error in apocalyp.669"), std::string::npos) << lines.err;
    std::istringstream out(lines.out);
    for (std::string l; std::getline(out, l);) EXPECT_NE(l.find(" retrace="), std::string::npos) << l;
  }
}

TEST(RecorderOutputs, ALinkToAFileStaysALinkAndTheFileIsReplaced) {
  Reference ref;
  ScratchDir dir;
  const std::string target = dir.file("real.txt"), link = dir.file("link.txt");
  testing_support::write_file(target, {'o', 'l', 'd'});
  fs::create_symlink(target, link);
  const auto r = run_recorder(with({"--dir", dir.path.string(), "--trace", link}, kShortRun));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(text_of(target), ref.trace);
}

// A dangling link names the file to make: the link stays and leads to it.
// Links that go round take no file.
TEST(RecorderOutputs, ADanglingLinkStaysALinkAndItsFileIsMadeWhereItPoints) {
  Reference ref;
  ScratchDir dir;
  fs::create_directory(dir.file("sub"));
  fs::create_symlink("sub/new.txt", dir.file("link.txt"));
  const auto r = run_recorder(with({"--dir", dir.path.string(), "--trace", dir.file("link.txt")}, kShortRun));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
  EXPECT_EQ(text_of(dir.file("sub/new.txt")), ref.trace);

  fs::create_symlink("b", dir.file("a"));
  fs::create_symlink("a", dir.file("b"));
  const auto loop = run_recorder(with({"--dir", dir.path.string(), "--wav", dir.file("a")}, kShortRun));
  EXPECT_EQ(loop.code, 2);
  EXPECT_NE(loop.err.find("cannot write " + dir.file("a")), std::string::npos) << loop.err;
  EXPECT_TRUE(fs::is_symlink(dir.file("a")));
}

// Two outputs to one file, by one name or two, would lose one: refused
// before the run, in one line. Devices may take any number.
TEST(RecorderOutputs, TwoOutputsToOneFileAreRefusedBeforeTheRun) {
  ScratchDir dir;
  testing_support::write_file(dir.file("old.txt"), {1});
  fs::create_symlink(dir.file("old.txt"), dir.file("link.txt"));
  fs::create_hard_link(dir.file("old.txt"), dir.file("hard.txt"));
  const std::vector<std::vector<std::string>> cases = {
      {"--wav", dir.file("x.wav"), "--trace", dir.file("x.wav")},
      {"--trace", dir.file("t.txt"), "--frame-hashes", dir.path.string() + "/./t.txt"},
      {"--shot", "1:" + dir.file("s.png"), "--shot", "2:" + dir.file("s.png")},
      {"--video", dir.file("v.mkv"), "--wav", dir.file("v.mkv")},
      {"--trace", dir.file("link.txt"), "--wav", dir.file("old.txt")},
      {"--trace", dir.file("hard.txt"), "--frame-hashes", dir.file("old.txt")},
      {"--frames", dir.file("f"), "--trace", dir.file("f")},
  };
  for (const auto& c : cases) {
    const std::string marker = dir.file("marker.png");
    const auto r = run_recorder(with({"--dir", dir.path.string(), "--shot", "0:" + marker}, with(c, kShortRun)));
    EXPECT_EQ(r.code, 2) << c[0] << " " << c[2];
    EXPECT_NE(r.err.find("are the same file"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(marker)) << c[0] << " " << c[2] << ": the run started";
  }
  EXPECT_EQ(text_of(dir.file("old.txt")), "\x01");
  const auto devices =
      run_recorder(with({"--dir", dir.path.string(), "--wav", "/dev/null", "--trace", "/dev/null"}, kShortRun));
  EXPECT_EQ(devices.code, 0) << devices.err;
}

// Standard output's reader goes away: the next write fails, and the run ends
// there with code 2 instead of computing on to --max-seconds.
TEST(RecorderOutputs, AReaderThatGoesAwayEndsTheRunAtOnceWithCode2) {
  ScratchDir dir;
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);  // the recorder holds no read end of its own
  testing_support::Command c =
      recorder({"--dir", dir.path.string(), "--keys", "F10@0.5", "--wav", "-", "--trace", dir.file("t.txt")});
  c.stdout_fd = p[1];
  testing_support::Process rec(c);
  close(p[1]);
  char buf[1000];
  size_t got = 0;
  while (got < sizeof buf) {
    const ssize_t n = read(p[0], buf, sizeof buf - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(p[0]);
  EXPECT_EQ(rec.wait(), 2) << rec.err();
  EXPECT_NE(rec.err().find("cannot write standard output: Broken pipe"), std::string::npos) << rec.err();
  // The run ended soon after the sound began, far from the 600 s limit.
  std::istringstream trace(text_of(dir.file("t.txt")));
  std::string line, last;
  while (std::getline(trace, line)) last = line;
  EXPECT_NE(last.find(" exit 2 retrace="), std::string::npos) << last;
  EXPECT_LT(std::stod(last), 10) << last;
}

// A recorder killed outright cannot remove its private run folder: the next
// one does, and leaves the folders of recorders still running alone.
TEST(RecorderOutputs, APrivateFolderLeftByAKilledRecorderGoesWithTheNextRun) {
  ScratchDir dir, tmp;
  const std::vector<std::string> env = {"TMPDIR=" + tmp.path.string()};
  auto folders = [&] {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(tmp.path)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  // Each waits for a reader of its trace, inside its private folder's life.
  auto waiting = [&](const std::string& fifo) {
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    return std::make_unique<testing_support::Process>(recorder({"--keys", "ESC@0.5", "--trace", fifo}, env));
  };
  auto until = [&](size_t n) {
    for (int i = 0; i < 5000 && folders().size() != n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return folders();
  };
  auto killed = waiting(dir.file("a.fifo"));
  const auto left = until(1);
  ASSERT_EQ(left.size(), 1u);
  killed->signal(SIGKILL);
  killed->wait();
  EXPECT_EQ(folders(), left) << "kill -9 leaves the folder";

  auto alive = waiting(dir.file("b.fifo"));
  // Until the next recorder has made its folder, however slow the machine.
  for (int i = 0; i < 5000 && !(folders().size() == 1 && folders().front() != left.front()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const auto now = folders();
  ASSERT_EQ(now.size(), 1u) << "the killed recorder's folder is gone, the running one's is there";
  EXPECT_NE(now.front(), left.front());
  const auto r = run_recorder(kShortRun, env);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(folders(), now);
  alive->signal(SIGTERM);
  EXPECT_EQ(alive->wait(), 128 + SIGTERM);
  EXPECT_TRUE(folders().empty());
}

// A path that cannot take its file stops the recorder before the run starts:
// one line, code 2, and no other output made.
TEST(RecorderOutputs, BadOutputPathsAreRefusedBeforeTheRun) {
  ScratchDir dir;
  testing_support::write_file(dir.file("plain"), {1});
  fs::create_directory(dir.file("folder.mp4"));
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--shot", "1:" + dir.file("no/such/x.png")}, "cannot write " + dir.file("no/such/x.png")},
      {{"--trace", dir.path.string()}, "it is a folder"},
      {{"--wav", dir.file("no/such/s.wav")}, "cannot write"},
      {{"--frames", dir.file("plain")}, "frames folder"},
      {{"--frames", dir.file("plain/sub")}, "frames folder"},
      {{"--frame-hashes", dir.file("no/such/h.txt")}, "cannot write"},
      {{"--video", dir.file("no/such/v.mp4")}, "cannot write " + dir.file("no/such/v.mp4")},
      {{"--video", dir.file("folder.mp4")}, "it is a folder"},
      {{"--video", dir.file("v.avi")}, "must end in .mp4, .webm or .mkv"},
      {{"--video", "-"}, "needs --video-format"},
  };
  for (const auto& c : cases) {
    const std::string marker = dir.file("marker.png");
    const auto r =
        run_recorder(with({"--dir", dir.path.string(), "--max-seconds", "50", "--shot", "0:" + marker}, c.args));
    EXPECT_EQ(r.code, 2) << c.args[1];
    EXPECT_EQ(r.err.find("loader-record: "), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(marker)) << c.args[1] << ": the run started";
  }
}

// /dev/full takes the path check and fails every write: the failure is the
// exit code whatever ended the run, the time limit included.
TEST(RecorderOutputs, AWriteThatFailsGivesCode2WhateverEndedTheRun) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full here";
  ScratchDir dir;
  for (const char* option : {"--trace", "--wav"}) {
    for (const auto& keys : {std::vector<std::string>{"--max-seconds", "2"}, kShortRun}) {
      const auto r = run_recorder(with({"--dir", dir.path.string(), option, "/dev/full"}, keys));
      EXPECT_EQ(r.code, 2) << option << " " << keys[0];
      EXPECT_NE(r.err.find("cannot write /dev/full"), std::string::npos) << r.err;
    }
  }
  struct stat st {};
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Without --dir each recording has a private run folder: four at once from
// the one recorder folder give one sound, and leave nothing behind there or
// in the temporary folder.
TEST(RecorderOutputs, ParallelRecordingsOfTheRunFolderGiveIdenticalFiles) {
  ScratchDir dir, tmp;
  const fs::path dist = fs::path(LOADER_RECORD).parent_path();
  std::vector<std::string> before;
  for (const auto& e : fs::directory_iterator(dist)) before.push_back(e.path().filename().string());
  std::vector<std::unique_ptr<testing_support::Process>> runs;
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    runs.push_back(std::make_unique<testing_support::Process>(recorder(
        {"--keys", "F10@0.5,ESC@12+3,ENTER@16", "--wav", dir.file(n + ".wav"), "--trace", dir.file(n + ".txt")},
        {"TMPDIR=" + tmp.path.string()})));
  }
  for (auto& r : runs) {
    EXPECT_EQ(r->wait(), 0) << r->err();
    EXPECT_EQ(r->out(), "") << "the main module was not found";
  }
  const auto wav0 = read_file(dir.file("0.wav"));
  ASSERT_GT(wav0.size(), 44u);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(read_file(dir.file(std::to_string(i) + ".wav")), wav0) << i;
    EXPECT_EQ(read_file(dir.file(std::to_string(i) + ".txt")), read_file(dir.file("0.txt"))) << i;
  }
  std::vector<std::string> after;
  for (const auto& e : fs::directory_iterator(dist)) after.push_back(e.path().filename().string());
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  EXPECT_TRUE(fs::is_empty(tmp.path));

  // The program sees the same folder as in a run folder of its own: the
  // same trace, line for line.
  ScratchDir own;
  fs::copy_file(dist / "apocalyp.669", own.file("apocalyp.669"));
  const auto r =
      run_recorder({"--dir", own.path.string(), "--keys", "F10@0.5,ESC@12+3,ENTER@16", "--trace", own.file("t.txt")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read_file(own.file("t.txt")), read_file(dir.file("0.txt")));
}

TEST(RecorderOutputs, UsageErrorsAreOneLineWithCode2AndVersionSaysTheVersion) {
  const auto v = run_recorder({"--version"});
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.out, "loader-record " LOADER_VERSION "\n");
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--bogus"},
        {"--max-seconds"},
        {"--max-seconds", "ten"},
        {"stray"},
        {"--video-size", "1439x1080"},
        {"--video-size", "big"},
        {"--video-fps", "75"},
        {"--video-fps", "29.97"},
        {"--video", "x.mp4", "--video-format", "avi"},
        // What a number reader would let by, and options that do nothing as given.
        {"--video-size", " 160x120", "--video", "x.mp4", "--max-seconds", "0.1"},
        {"--video-size", "+160x+120", "--video", "x.mp4", "--max-seconds", "0.1"},
        {"--keys", "F10@0x1p3", "--max-seconds", "0.1"},
        {"--keys", "F10@ 1", "--max-seconds", "0.1"},
        {"--video", "", "--max-seconds", "0.1"},
        {"--wav", "", "--max-seconds", "0.1"},
        {"--video-size", "320x240", "--max-seconds", "0.1"},
        {"--video-fps", "30", "--max-seconds", "0.1"},
        {"--video-format", "mkv", "--max-seconds", "0.1"},
        // Past the memory a video may take with one encoder.
        {"--video", "x.webm", "--video-size", "7680x4320", "--max-seconds", "0.1"},
        {"--video", "x.mkv", "--video-size", "5120x2880", "--max-seconds", "0.1"}}) {
    const auto r = run_recorder(bad);
    EXPECT_EQ(r.code, 2) << bad[0];
    EXPECT_EQ(r.err.find("loader-record: "), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// The key script runs out while the program waits for a key: one line says
// the clock jumped to the limit.
TEST(RecorderOutputs, AKeyWaitWithNoKeysLeftIsNoted) {
  ScratchDir dir;
  const auto r = run_recorder({"--dir", dir.path.string(), "--keys", "RIGHT@0.5", "--max-seconds", "7"});
  EXPECT_EQ(r.code, 124);
  EXPECT_NE(r.err.find("loader-record: at 0.550000 s the program waits for a key and the key script has none left"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  const auto none = run_recorder({"--dir", dir.path.string(), "--keys", "ESC@0.5"});
  EXPECT_EQ(none.err, "");
}

// The clock runs out in each scene: one line says what the program was
// doing, and the key that would have ended it as the key script writes it.
TEST(RecorderOutputs, WhenTheClockRunsOutOneLineSaysWhatTheProgramWasDoingAndWhichKeyEndsIt) {
  ScratchDir dir;
  fs::copy_file(fs::path(LOADER_RECORD).parent_path() / "apocalyp.669", dir.file("apocalyp.669"));
  std::ofstream(dir.file("run.keys")) << "# by hand\nF10@0.5\n";
  const struct {
    const char* scene;
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {"setup form",
       {"--max-seconds", "3"},
       "it is in the setup form, waiting for a key: F10 runs the show (ESC quits): --keys F10@1\n"},
      {"face",
       {"--keys", "F10@0.5", "--max-seconds", "4"},
       "with the program in the face's scene, which reads no key: the show follows it, within a later "
       "--max-seconds\n"},
      {"show",
       {"--keys", "F10@0.5", "--max-seconds", "20"},
       "with the program in the show, which looks for ESC only between its steps: hold ESC for 3 s: "
       "--keys F10@0.5,ESC@8+3\n"},
      {"show, after another key",
       {"--keys", "F10@0.5,x@9.5", "--max-seconds", "20"},
       "hold ESC for 3 s: --keys F10@0.5,x@9.5,ESC@10+3\n"},
      {"show, too little time for ESC",
       {"--keys", "F10@0.5", "--max-seconds", "9"},
       "hold ESC for 3 s: --keys F10@0.5,ESC@8+3 --max-seconds 12\n"},
      {"show, from a key file",
       {"--keys-file", dir.file("run.keys"), "--max-seconds", "20"},
       "hold ESC for 3 s: add ESC@8+3 to " + dir.file("run.keys") + "\n"},
      {"show, keys left after the end",
       {"--keys", "F10@0.5,ESC@30+3", "--max-seconds", "20"},
       "in the show, which looks for ESC only between its steps; the key script's next key, at 30 s, comes after "
       "the end: a --max-seconds past it lets it in\n"},
      {"fade-out",
       {"--keys", "F10@0.5,ESC@12+3", "--max-seconds", "12.5"},
       "with the program fading out after the show, which reads no key: the end screen follows, within a later "
       "--max-seconds\n"},
      {"end screen",
       {"--keys", "F10@0.5,ESC@12+3", "--max-seconds", "20"},
       "it is on the end screen, waiting for a key: any key ends the run: --keys F10@0.5,ESC@12+3,ENTER@16\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    const auto r = run_recorder(with({"--dir", dir.path.string()}, c.args));
    EXPECT_EQ(r.code, 124);
    EXPECT_EQ(r.err.rfind("loader-record: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    ASSERT_GE(r.err.size(), c.says.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - c.says.size()), c.says) << r.err;
  }
}

// On a terminal, stderr shows the virtual time reached and the frames
// written, on one line rewritten in place and cleared at the end.
TEST(RecorderOutputs, AProgressLineShowsOnATerminalOnly) {
  ScratchDir dir;
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  testing_support::Command c = recorder({"--dir", dir.path.string(), "--keys", "ESC@1", "--frames", dir.file("f")});
  c.stderr_fd = slave;
  testing_support::Process p(c);
  close(slave);
  std::string shown;
  std::thread reader([&] { shown = read_all(master); });
  EXPECT_EQ(p.wait(), 0);
  reader.join();
  close(master);
  EXPECT_NE(shown.find("\rloader-record: "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" frames"), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << shown;
  const auto piped = run_recorder({"--dir", dir.path.string(), "--keys", "ESC@1", "--frames", dir.file("g")});
  EXPECT_EQ(piped.err, "");
}

}  // namespace
