// The fault matrix: the recorder run on a run folder or program file that is
// broken in one way each. For every row: the exit code, the lines the program
// printed (or the one line refusing the run), which module runs played, and
// that the run leaves the folder as it found it (apart from a leftover module
// file it is meant to remove).
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <sstream>

#include "tests/support/command.h"
#include "tests/support/run_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

const char* const kKeys = "F10@1,ESC@20+3,ENTER@30";  // ESC held: the show tests it once a pass, whatever the board
const std::string kSpeechError = "\rFile format error in shit.MOD";
const std::string kMainError = "\rFile format error in apocalyp.669";

std::vector<uint8_t> data(const std::string& name) { return read_file(std::string(LOADER_DATA) + "/" + name); }

std::vector<uint8_t> cut(std::vector<uint8_t> b, size_t n) {
  b.resize(std::min(n, b.size()));
  return b;
}

// What a folder holds: per name its kind, link count and bytes.
using Listing = std::map<std::string, std::string>;

Listing list(const fs::path& dir) {
  Listing out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    struct stat st {};
    lstat(e.path().c_str(), &st);
    std::ostringstream s;
    s << (S_ISLNK(st.st_mode)    ? "link"
          : S_ISDIR(st.st_mode)  ? "dir"
          : S_ISFIFO(st.st_mode) ? "fifo"
                                 : "file")
      << " mode " << (st.st_mode & 0777) << " links " << st.st_nlink;
    if (S_ISREG(st.st_mode)) {
      const auto b = read_file(e.path().string());
      s << " bytes " << b.size() << " sum " << std::accumulate(b.begin(), b.end(), uint64_t{0});
    }
    if (S_ISLNK(st.st_mode)) s << " to " << fs::read_symlink(e.path()).string();
    out[e.path().filename().string()] = s.str();
  }
  return out;
}

// The run folder, the program file and a folder outside both for what the
// test keeps (trace, sound, victims of planted links).
struct RunSetup {
  ScratchDir root;
  fs::path dir = root.path / "run";
  fs::path outside = root.path / "outside";
  std::string program = LOADER_PROGRAM;
  std::string recorder = LOADER_RECORD;
  bool as_other_user = false;  // root writes into read-only folders
  bool mounted = false;
  std::string skip;  // set when the machine cannot make the row
  RunSetup() {
    fs::create_directories(dir);
    fs::create_directories(outside);
  }
  ~RunSetup() {
    if (mounted) umount(dir.c_str());
  }
  std::string in(const std::string& name) const { return (dir / name).string(); }
  std::string out(const std::string& name) const { return (outside / name).string(); }
  void module() const { write_file(in("apocalyp.669"), data("apocalyp.669")); }
};

struct Outcome {
  int code = -1;
  std::vector<std::string> lines;   // standard output
  std::string errors;               // standard error
  std::vector<std::string> events;  // create, delete and play events of the trace
  std::vector<int16_t> sound;
};

std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::vector<int16_t> wav_samples(const std::string& path) {
  const auto b = read_file(path);
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t n = b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | uint32_t{b[at + 7]} << 24;
    if (std::equal(b.begin() + at, b.begin() + at + 4, "data")) {
      std::vector<int16_t> s(std::min<size_t>(n, b.size() - at - 8) / 2);
      std::memcpy(s.data(), b.data() + at + 8, s.size() * 2);
      return s;
    }
    at += 8 + n + (n & 1);
  }
  return {};
}

Outcome record(const RunSetup& s, bool with_sound) {
  testing_support::Command c{.stdout_file = s.out("stdout"), .stderr_file = s.out("stderr")};
  if (s.as_other_user) c.argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  c.argv.insert(c.argv.end(), {s.recorder, "--program", s.program, "--dir", s.dir.string(), "--keys", kKeys,
                               "--max-seconds", "40", "--trace", s.out("trace")});
  if (with_sound) c.argv.insert(c.argv.end(), {"--wav", s.out("sound.wav")});
  Outcome o;
  o.code = testing_support::run(c, 120).code;
  o.lines = lines_of(s.out("stdout"));
  const auto err = read_file(s.out("stderr"));
  o.errors.assign(err.begin(), err.end());
  for (const auto& l : lines_of(s.out("trace"))) {
    std::istringstream words(l);
    std::string t, what, arg;
    words >> t >> what >> arg;
    if (what == "create" || what == "delete" || what == "play") o.events.push_back(what + " " + arg);
  }
  if (with_sound) o.sound = wav_samples(s.out("sound.wav"));
  return o;
}

// Both runs played; the speech run failed (only the main run played); the
// main run failed (only the speech run played).
const std::vector<std::string> kBoth = {"create shit.mod", "play start", "play stop",
                                        "delete shit.mod", "play start", "play stop"};
const std::vector<std::string> kNoSpeech = {"create shit.mod", "delete shit.mod", "play start", "play stop"};
const std::vector<std::string> kNoSpeechNoFile = {"play start", "play stop"};
const std::vector<std::string> kNoMain = {"create shit.mod", "play start", "play stop", "delete shit.mod"};
// Nothing created or deleted, both runs played: the speech run played the
// module file it found.
const std::vector<std::string> kFoundSpeech = {"play start", "play stop", "play start", "play stop"};

// A speech module that loads but is not the one the program carries: its
// title says it was left behind, so its bytes differ from an extracted one.
std::vector<uint8_t> stale_speech() {
  auto b = data("speech.mod");
  const std::string title = "left behind";
  std::copy(title.begin(), title.end(), b.begin());
  return b;
}

// A run refused before it starts: its exit code and what its one line says.
struct Refusal {
  int code = 0;
  std::string says;
};

struct Row {
  const char* name;
  std::function<void(RunSetup&)> plant;
  std::vector<std::string> lines;
  std::vector<std::string> events;
  std::vector<std::string> removed = {};  // names the run takes away
  bool sound_without_bias = false;        // the WAV's mean stays near 0
  Refusal refused = {};
};

void fifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; }

// Mounts a small memory file system on the run folder holding the main module
// and `room` bytes of free space, if the machine lets the test (the module
// takes about 210 KB of its 320 KB).
void small_disk(RunSetup& s, size_t room) {
  if (geteuid() != 0 || mount("tmpfs", s.dir.c_str(), "tmpfs", 0, "size=320k") != 0) {
    s.skip = "cannot mount a small tmpfs here (needs root and mount rights)";
    return;
  }
  s.mounted = true;
  s.module();
  // Fill it, then give back `room` bytes.
  {
    std::ofstream f(s.in("filler"), std::ios::binary);
    const std::vector<char> block(4096, 0);
    while (f.write(block.data(), block.size())) {}
  }
  const auto size = fs::file_size(s.in("filler"));
  fs::resize_file(s.in("filler"), size > room ? size - room : 0);
}

std::vector<Row> rows() {
  std::vector<Row> r;
  r.push_back({"normal", [](RunSetup& s) { s.module(); }, {}, kBoth});
  // The program file: one that does not carry the board's data (and the
  // picture and speech after it) is refused before anything runs or is
  // written, with one line and exit code 1.
  r.push_back({"program_shorter_than_its_tail",
               [](RunSetup& s) {
                 s.module();
                 s.program = s.out("short");
                 write_file(s.program, cut(read_file(LOADER_PROGRAM), 131607));
               },
               {},
               {},
               {},
               false,
               {1, "is too short to hold the board's data, the picture and the speech module"}});
  r.push_back({"program_missing",
               [](RunSetup& s) {
                 s.module();
                 s.program = s.out("missing");
               },
               {},
               {},
               {},
               false,
               {1, "cannot be read: No such file or directory"}});
  r.push_back({"program_without_its_data",
               [](RunSetup& s) {
                 s.module();
                 s.program = LOADER_BARE;
               },
               {},
               {},
               {},
               false,
               {1, "carries no board data block"}});
  // The parts in the wrong order: the data block after the tail.
  r.push_back({"program_data_after_its_tail",
               [](RunSetup& s) {
                 s.module();
                 s.program = s.out("reordered");
                 const auto whole = read_file(LOADER_PROGRAM), block = data("block.bin");
                 auto b = read_file(LOADER_BARE);
                 b.insert(b.end(), whole.end() - 131608, whole.end());
                 b.insert(b.end(), block.begin(), block.end());
                 write_file(s.program, b);
               },
               {},
               {},
               {},
               false,
               {1, "has its board data block after the picture and the speech module"}});
  // The main module.
  r.push_back({"module_missing", [](RunSetup&) {}, {kMainError}, kNoMain});
  r.push_back({"module_empty", [](RunSetup& s) { write_file(s.in("apocalyp.669"), {}); }, {kMainError}, kNoMain});
  r.push_back({"module_random",
               [](RunSetup& s) {
                 std::mt19937 g(7);
                 std::vector<uint8_t> b(4096);
                 for (auto& v : b) v = static_cast<uint8_t>(g() % 200 + 50);  // no signature
                 write_file(s.in("apocalyp.669"), b);
               },
               {},
               kBoth});
  r.push_back({"module_cut",
               [](RunSetup& s) { write_file(s.in("apocalyp.669"), cut(data("apocalyp.669"), 60000)); },
               {},
               kBoth,
               {},
               true});
  r.push_back({"module_signature_only",
               [](RunSetup& s) {
                 write_file(s.in("apocalyp.669"), {'i', 'f'});
               },
               {kMainError},
               kNoMain});
  r.push_back({"module_255_samples",
               [](RunSetup& s) {
                 auto b = data("apocalyp.669");
                 b[0x6E] = 255;
                 write_file(s.in("apocalyp.669"), b);
               },
               {kMainError},
               kNoMain});
  r.push_back(
      {"module_folder", [](RunSetup& s) { fs::create_directory(s.in("apocalyp.669")); }, {kMainError}, kNoMain});
  r.push_back({"module_fifo", [](RunSetup& s) { fifo(s.in("apocalyp.669")); }, {kMainError}, kNoMain});
  // The temporary module file's name taken by something that is no plain file:
  // it is not written, it stays as it is, and the speech run plays the module
  // it finds there when one loads (through a link, or a read-only file) or
  // reports that none does (a folder, a FIFO).
  r.push_back({"temp_symlink",
               [](RunSetup& s) {
                 s.module();
                 write_file(s.out("victim"), stale_speech());
                 fs::create_symlink(s.out("victim"), s.in("shit.mod"));
               },
               {},
               kFoundSpeech});
  r.push_back({"temp_hard_link",
               [](RunSetup& s) {
                 s.module();
                 write_file(s.out("victim"), stale_speech());
                 fs::create_hard_link(s.out("victim"), s.in("shit.mod"));
               },
               {},
               kFoundSpeech});
  r.push_back({"temp_folder",
               [](RunSetup& s) {
                 s.module();
                 fs::create_directory(s.in("shit.mod"));
               },
               {kSpeechError},
               kNoSpeechNoFile});
  r.push_back({"temp_fifo",
               [](RunSetup& s) {
                 s.module();
                 fifo(s.in("shit.mod"));
               },
               {kSpeechError},
               kNoSpeechNoFile});
  r.push_back({"temp_read_only",
               [](RunSetup& s) {
                 s.module();
                 write_file(s.in("shit.mod"), stale_speech());
                 fs::permissions(s.in("shit.mod"), fs::perms::owner_read | fs::perms::group_read);
               },
               {},
               kFoundSpeech});
  // A leftover of the same name is overwritten and removed; a stale other
  // spelling beside the exact one is not touched.
  r.push_back({"temp_leftover",
               [](RunSetup& s) {
                 s.module();
                 write_file(s.in("shit.mod"), std::vector<uint8_t>(100000, 0xEE));
               },
               {},
               kBoth,
               {"shit.mod"}});
  r.push_back({"temp_stale_other_spelling",
               [](RunSetup& s) {
                 s.module();
                 write_file(s.in("shit.mod"), {7});
                 write_file(s.in("SHIT.MOD"), {9, 9, 9});
               },
               {},
               kBoth,
               {"shit.mod"}});
  r.push_back({"temp_leftover_in_other_spellings",
               [](RunSetup& s) {
                 s.module();
                 write_file(s.in("Shit.Mod"), {9, 9, 9});
                 write_file(s.in("SHIT.MOD"), {8, 8});
               },
               {},
               {"create SHIT.MOD", "play start", "play stop", "delete SHIT.MOD", "play start", "play stop"},
               {"SHIT.MOD"}});
  // The run folder.
  r.push_back({"read_only_folder",
               [](RunSetup& s) {
                 s.module();
                 fs::permissions(s.dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
                 if (geteuid() == 0) {
                   // Root writes anyway: run as nobody, who may read the
                   // program and the module and write only outside.
                   if (testing_support::run({.argv = {"setpriv", "--version"}}).code != 0) {
                     s.skip = "running as root without setpriv to drop to another user";
                     return;
                   }
                   s.as_other_user = true;
                   fs::permissions(s.root.path, fs::perms::all);
                   fs::permissions(s.outside, fs::perms::all);
                   // The build folder may be out of that user's reach.
                   const fs::path bin = s.root.path / "bin";
                   fs::create_directory(bin);
                   fs::copy_file(LOADER_RECORD, bin / "loader-record");
                   fs::copy_file(LOADER_PROGRAM, bin / "loader");
                   fs::permissions(bin, fs::perms::all);
                   s.recorder = (bin / "loader-record").string();
                   s.program = (bin / "loader").string();
                 }
               },
               {kSpeechError},
               kNoSpeechNoFile});
  r.push_back({"full_disk", [](RunSetup& s) { small_disk(s, 0); }, {kSpeechError}, kNoSpeech});
  // Room for the first blocks only: the speech plays what was written.
  r.push_back({"nearly_full_disk", [](RunSetup& s) { small_disk(s, 8192); }, {}, kBoth});
  return r;
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class FaultMatrix : public ::testing::TestWithParam<Row> {};

TEST_P(FaultMatrix, ExitLinesRunsAndNothingLeftBehind) {
  const Row& row = GetParam();
  RunSetup s;
  row.plant(s);
  if (!s.skip.empty()) GTEST_SKIP() << s.skip;
  const Listing before = list(s.dir);
  const Listing outside_before = list(s.outside);
  const Outcome o = record(s, row.sound_without_bias);

  EXPECT_EQ(o.code, row.refused.code) << o.errors;
  EXPECT_EQ(o.lines, row.lines);
  if (row.refused.code == 0) {
    EXPECT_EQ(o.errors, "");
  } else {
    // One line, naming the program file, and nothing written.
    EXPECT_EQ(std::count(o.errors.begin(), o.errors.end(), '\n'), 1) << o.errors;
    EXPECT_NE(o.errors.find("the program file " + s.program + " " + row.refused.says), std::string::npos) << o.errors;
    EXPECT_FALSE(fs::exists(s.out("trace")));
    EXPECT_FALSE(fs::exists(s.out("sound.wav")));
  }
  std::vector<std::string> events;
  for (const auto& e : o.events) events.push_back(e.rfind("play", 0) == 0 ? e.substr(0, e.find(' ', 5)) : e);
  EXPECT_EQ(events, row.events);

  Listing expected = before;
  for (const auto& name : row.removed) expected.erase(name);
  EXPECT_EQ(list(s.dir), expected);
  // Victims outside are untouched; only the test's own files are new there.
  Listing outside = list(s.outside);
  for (const char* own : {"trace", "stdout", "stderr", "sound.wav"}) outside.erase(own);
  EXPECT_EQ(outside, outside_before);

  if (row.sound_without_bias) {
    ASSERT_FALSE(o.sound.empty());
    double sum = 0;
    for (int16_t v : o.sound) sum += v;
    EXPECT_LT(std::abs(sum / double(o.sound.size())), 200);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
