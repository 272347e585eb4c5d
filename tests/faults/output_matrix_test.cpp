// The recorder's outputs, faulted one way each: outputs that would overwrite
// each other (a name among the frames folder's frames, standard output under
// two names), symbolic links the kernel's fs.protected_symlinks would or
// would not follow, standard output by another name. For every row: the exit
// code, one line naming the fault when the run is refused, the files that
// must keep what they held, and what the outputs written hold.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <map>

#include "tests/support/command.h"
#include "tests/support/run_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::ScratchDir;

constexpr uid_t kOther = 65534;  // nobody

struct Planted {
  ScratchDir root;
  fs::path run = root.path / "run";
  std::vector<std::string> args;              // the outputs' options
  bool stdout_to_pipe = false;                // else to a file
  std::map<std::string, std::string> keep;    // path: bytes it must still hold
  std::map<std::string, std::string> starts;  // path: bytes it must begin with
  std::string stdout_starts;                  // what standard output begins with
  std::string skip;
  Planted() { fs::create_directories(run); }
  std::string at(const std::string& name) const { return (root.path / name).string(); }
  void file(const std::string& name, const std::string& text) {
    fs::create_directories(fs::path(at(name)).parent_path());
    std::ofstream(at(name)) << text;
    keep[at(name)] = text;
  }
  // A symbolic link at name to target, owned by uid (root may give it away).
  void link(const std::string& name, const std::string& target, uid_t uid) {
    fs::create_symlink(target, at(name));
    if (uid != geteuid() && lchown(at(name).c_str(), uid, static_cast<gid_t>(-1)) != 0)
      skip = "cannot give a link to another user here (needs root)";
  }
  void folder(const std::string& name, mode_t mode, uid_t uid) {
    fs::create_directories(at(name));
    chmod(at(name).c_str(), mode);
    if (uid != geteuid() && chown(at(name).c_str(), uid, static_cast<gid_t>(-1)) != 0)
      skip = "cannot give a folder to another user here (needs root)";
  }
};

struct Row {
  const char* name;
  std::function<void(Planted&)> plant;
  int code;
  std::string says;  // in the one line of a refused run
};

const std::string kRiff = "RIFF", kPng = "\x89PNG";

std::vector<Row> rows() {
  std::vector<Row> r;
  // A name the frames folder's frames take.
  r.push_back(
      {"video_as_the_first_frame",
       [](Planted& s) { s.args = {"--frames", s.at("fr"), "--video", s.at("fr/000000.png"), "--video-format", "mp4"}; },
       2, "is where --frames "});
  r.push_back({"shot_and_hashes_among_the_frames",
               [](Planted& s) {
                 s.args = {"--frames",       s.at("fr"),           "--shot", "0.1:" + s.at("fr/000010.png"),
                           "--frame-hashes", s.at("fr/000020.png")};
               },
               2, "is where --frames "});
  r.push_back({"wav_through_a_link_to_a_frame_of_a_folder_there",
               [](Planted& s) {
                 s.file("fr/000003.png", "an old frame");
                 s.link("sound.wav", s.at("fr/000003.png"), geteuid());
                 s.args = {"--frames", s.at("fr/"), "--wav", s.at("sound.wav")};
               },
               2, "is where --frames "});
  r.push_back({"other_names_in_the_frames_folder_are_fine",
               [](Planted& s) {
                 s.args = {"--frames", s.at("fr"), "--wav", s.at("fr/sound.wav"), "--shot", "0.1:" + s.at("fr/1.png")};
                 fs::create_directories(s.at("fr"));
                 s.starts[s.at("fr/sound.wav")] = kRiff;
                 s.starts[s.at("fr/000000.png")] = kPng;
               },
               0, ""});
  // Standard output under two names, to a file and to a pipe.
  for (const bool pipe : {false, true}) {
    r.push_back({pipe ? "video_and_dev_stdout_to_a_pipe" : "video_and_dev_stdout_to_a_file",
                 [pipe](Planted& s) {
                   s.stdout_to_pipe = pipe;
                   s.args = {"--video",      "-",       "--video-format", "mp4",
                             "--video-size", "160x120", "--wav",          "/dev/stdout"};
                 },
                 2, "both write to standard output"});
    r.push_back({pipe ? "trace_and_proc_fd_1_to_a_pipe" : "trace_and_proc_fd_1_to_a_file",
                 [pipe](Planted& s) {
                   s.stdout_to_pipe = pipe;
                   s.args = {"--trace", "-", "--wav", "/proc/self/fd/1"};
                 },
                 2, "both write to standard output"});
    // One output by another name of standard output is written there, as
    // "-" is.
    r.push_back({pipe ? "wav_to_dev_stdout_a_pipe" : "wav_to_dev_stdout_a_file",
                 [pipe](Planted& s) {
                   s.stdout_to_pipe = pipe;
                   s.args = {"--wav", "/dev/stdout"};
                   s.stdout_starts = kRiff;
                 },
                 0, ""});
  }
  // Links in a sticky folder anyone may write to: another user's is not
  // followed, unless that user owns the folder; one's own is.
  r.push_back({"another_users_link_in_a_sticky_shared_folder",
               [](Planted& s) {
                 s.folder("shared", 01777, geteuid());
                 s.file("mine.wav", "my own file");
                 s.link("shared/out.wav", s.at("mine.wav"), kOther);
                 s.args = {"--wav", s.at("shared/out.wav")};
               },
               2, "is another user's (uid 65534) in the sticky folder"});
  r.push_back({"another_users_shot_link_in_a_sticky_shared_folder",
               [](Planted& s) {
                 s.folder("shared", 01777, geteuid());
                 s.file("mine.png", "my own picture");
                 s.link("shared/shot.png", s.at("mine.png"), kOther);
                 s.args = {"--shot", "0.1:" + s.at("shared/shot.png")};
               },
               2, "is another user's (uid 65534) in the sticky folder"});
  r.push_back({"own_link_in_a_sticky_shared_folder",
               [](Planted& s) {
                 s.folder("shared", 01777, geteuid());
                 s.link("shared/out.wav", s.at("mine.wav"), geteuid());
                 s.args = {"--wav", s.at("shared/out.wav")};
                 s.starts[s.at("mine.wav")] = kRiff;
               },
               0, ""});
  r.push_back({"folder_owners_link_in_its_sticky_shared_folder",
               [](Planted& s) {
                 s.folder("theirs", 01777, kOther);
                 s.link("theirs/out.wav", s.at("mine.wav"), kOther);
                 s.args = {"--wav", s.at("theirs/out.wav")};
                 s.starts[s.at("mine.wav")] = kRiff;
               },
               0, ""});
  r.push_back({"another_users_link_in_a_shared_folder_not_sticky",
               [](Planted& s) {
                 s.folder("open", 0777, geteuid());
                 s.link("open/out.wav", s.at("mine.wav"), kOther);
                 s.args = {"--wav", s.at("open/out.wav")};
                 s.starts[s.at("mine.wav")] = kRiff;
               },
               0, ""});
  return r;
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class OutputFaults : public ::testing::TestWithParam<Row> {};

TEST_P(OutputFaults, RefusedWithOneLineOrWrittenAndNothingElseTouched) {
  const Row& row = GetParam();
  Planted s;
  row.plant(s);
  if (!s.skip.empty()) GTEST_SKIP() << s.skip;
  testing_support::Command c{.argv = {LOADER_RECORD, "--dir", s.run.string(), "--keys", "ESC@0.3"}};
  c.argv.insert(c.argv.end(), s.args.begin(), s.args.end());
  if (!s.stdout_to_pipe) c.stdout_file = s.at("stdout");
  const auto done = testing_support::run(c, 120);
  const std::string out = s.stdout_to_pipe ? done.out : [&] {
    const auto b = read_file(s.at("stdout"));
    return std::string(b.begin(), b.end());
  }();

  EXPECT_EQ(done.code, row.code) << done.err;
  if (row.code == 2) {
    EXPECT_EQ(done.err.rfind("loader-record: ", 0), 0u) << done.err;
    EXPECT_NE(done.err.find(row.says), std::string::npos) << done.err;
    EXPECT_EQ(std::count(done.err.begin(), done.err.end(), '\n'), 1) << done.err;
    EXPECT_EQ(out, "") << "nothing written to standard output";
  } else {
    EXPECT_EQ(done.err, "");
  }
  for (const auto& [path, text] : s.keep) {
    const auto b = read_file(path);
    EXPECT_EQ(std::string(b.begin(), b.end()), text) << path;
  }
  for (const auto& [path, begins] : s.starts) {
    const auto b = read_file(path);
    EXPECT_EQ(std::string(b.begin(), b.end()).substr(0, begins.size()), begins) << path;
  }
  EXPECT_EQ(out.substr(0, s.stdout_starts.size()), s.stdout_starts);
  for (const auto& e : fs::recursive_directory_iterator(s.root.path))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(Rows, OutputFaults, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
