// A run's key script given to the recorder: from a file as from --keys, its
// clock seeding the show's random draws, its stop ending the recording.
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <string>
#include <vector>

#include "tests/record/recorder.h"
#include "tests/support/run_dir.h"

namespace {

using testing_support::read_file;
using testing_support::run_recorder;
using testing_support::ScratchDir;

// Runs the real recorder with key scripts and compares what it leaves behind: frame hashes, sound,
// the trace's last line, stderr and the exit code. The script comes either inline through --keys,
// with commas between items, or from a file with one item a line, and both forms must lead to the
// same recording. Each test works in its own scratch folder, and the key file is written and
// closed before the recorder starts.
const char* const kKeys = "F10@0.5,ESC@22+3,ENTER@30";

// Gives an empty string if the file is missing or empty, so a trace that was not written fails the
// comparison instead of stopping the test.
std::string last_line(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line)) last = line;
  return last;
}

struct Recorded {
  std::vector<uint8_t> hashes, wav;
};

// Adds the two output options to the caller's arguments and reads both files back after the
// recorder has ended. A failed run is reported but does not stop the test, so the caller may get
// empty contents.
Recorded record(const ScratchDir& dir, const std::string& name, std::vector<std::string> args) {
  const std::string hashes = dir.file(name + ".hashes"), wav = dir.file(name + ".wav");
  args.insert(args.end(), {"--frame-hashes", hashes, "--wav", wav});
  const auto r = run_recorder(args);
  EXPECT_EQ(r.code, 0) << name << ": " << r.err;
  return {read_file(hashes), read_file(wav)};
}

TEST(RecorderKeysFile, AFileIsTheScriptOneItemALineAndItsClockSeedsTheShow) {
  ScratchDir dir;
  // The file holds the items of kKeys plus a clock, with a comment, a blank line and a CR LF line
  // ending mixed in, none of which may change the recording.
  const std::string file = dir.file("run.keys");
  std::ofstream(file) << "# saved by the window\n"
                         "clock=08:00:00.00\n"
                         "F10@0.5\n"
                         "\n"
                         "ESC@22+3\r\n"
                         "ENTER@30\n";
  const Recorded from_file = record(dir, "file", {"--keys-file", file});
  const Recorded inline_clock = record(dir, "inline", {"--keys", std::string("clock=08:00:00.00,") + kKeys});
  // Two runs that wrote nothing would also compare equal, so the hashes must not be empty.
  EXPECT_FALSE(from_file.hashes.empty());
  EXPECT_EQ(from_file.hashes, inline_clock.hashes);
  EXPECT_EQ(from_file.wav, inline_clock.wav);

  // One hundredth of a second later the show draws other letters' start
  // patterns; noon is the recorder's own clock.
  const Recorded later = record(dir, "later", {"--keys", std::string("clock=08:00:00.01,") + kKeys});
  EXPECT_NE(later.hashes, from_file.hashes);
  EXPECT_EQ(record(dir, "noon", {"--keys", std::string("clock=12:00:00,") + kKeys}).hashes,
            record(dir, "plain", {"--keys", kKeys}).hashes);
}

TEST(RecorderKeysFile, AStopEndsTheRecordingThereUnlessMaxSecondsIsGiven) {
  ScratchDir dir;
  const std::string file = dir.file("run.keys"), trace = dir.file("t.txt");
  std::ofstream(file) << "F10@0.5+0.1\nstop=4.25\n";
  auto r = run_recorder({"--keys-file", file, "--trace", trace});
  EXPECT_EQ(r.code, 124) << r.err;
  // The 14 characters are the time with six decimals and the word exit with its spaces; the rest
  // of the line is left open.
  EXPECT_EQ(last_line(trace).substr(0, 14), "4.250000 exit ") << last_line(trace);
  // The same file with both limits: --max-seconds wins over stop=, even though it is the later of
  // the two, and the trace runs on from 4.25 to 6 s.
  r = run_recorder({"--keys-file", file, "--trace", trace, "--max-seconds", "6"});
  EXPECT_EQ(r.code, 124) << r.err;
  EXPECT_EQ(last_line(trace).substr(0, 14), "6.000000 exit ") << last_line(trace);
}

// A saved run whose keys end in a key wait stops where it was saved, and
// one line says so; with --max-seconds the clock runs on to it, as for any
// key script.
TEST(RecorderKeysFile, ASavedRunEndingInAKeyWaitSaysItStoppedWhereItWasSaved) {
  ScratchDir dir;
  const std::string file = dir.file("run.keys");
  // RIGHT leaves the program in the setup form, so after 0.55 s only the stop or the time limit
  // can end the run.
  std::ofstream(file) << "RIGHT@0.5\nstop=3.5\n";
  const struct {
    std::vector<std::string> extra;
    std::string says;
  } cases[] = {
      {{}, "loader-record: the run was stopped at 3.500000 s, where it was saved (the key file's stop=)\n"},
      {{"--max-seconds", "4"},
       "loader-record: at 0.550000 s the program waits for a key and the key script has none left: the clock runs on "
       "to --max-seconds (4.000000 s); it is in the setup form, waiting for a key: F10 runs the show (ESC quits): "
       "add F10@1 to " +
           file + "\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"--keys-file", file};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto r = run_recorder(args);
    EXPECT_EQ(r.code, 124) << r.err;
    // The whole of stderr is compared, so an extra line fails the test as surely as a wrong one.
    EXPECT_EQ(r.err, c.says);
  }
}

TEST(RecorderKeysFile, BadFilesAndBothScriptsAreOneLineAndCode2) {
  ScratchDir dir;
  std::ofstream(dir.file("bad.keys")) << "F10@1\nF10@x\n";
  // A key file that would retitle the terminal and clear it, with a NUL.
  std::ofstream(dir.file("hostile.keys")) << std::string("F10@1\n\x1b]0;owned\x07\x1b[2J\0@2\n", 24);
  // The last case wants control bytes spelled out as \x and two digits. Its key name contains a
  // NUL, which is why the file's text is built with an explicit length of 24: a plain literal
  // would end there.
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--keys-file", dir.file("missing.keys")}, "--keys-file " + dir.file("missing.keys") + ": No such file"},
      {{"--keys-file", dir.file("bad.keys")}, "line 2: bad time"},
      {{"--keys-file", dir.path.string()}, "not a regular file"},
      {{"--keys-file", dir.file("bad.keys"), "--keys", "F10@1"}, "not both"},
      {{"--keys-file", dir.file("hostile.keys")}, "line 2: unknown key '\\x1B]0;owned\\x07\\x1B[2J\\x00'"},
  };
  for (const auto& c : cases) {
    const auto r = run_recorder(c.args);
    EXPECT_EQ(r.code, 2) << c.says;
    EXPECT_NE(r.err.find("loader-record: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // The first newline must also be the last character, which makes the message exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    // The final newline is left out of the range. Without the cast, bytes from 0x80 up would be
    // negative where char is signed and be taken for control characters.
    EXPECT_TRUE(std::none_of(r.err.begin(), r.err.end() - 1, [](char c) {
      return static_cast<unsigned char>(c) < 0x20;
    })) << "a control character reached the terminal";
  }
}

}  // namespace
