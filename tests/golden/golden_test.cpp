// Whole runs of the finished program, replayed through the recorder and
// compared with the golden recordings committed beside this file: the trace
// line by line, the display at every retrace, the sound second by second.
// A difference names the first retrace or second and leaves shots of it.
//
// When a change is meant to alter the output, scripts/remake-golden.sh writes
// the recordings anew (LOADER_GOLDEN_REMAKE=1) and its commit says why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/pc/pc.h"
#include "tests/golden/golden_file.h"
#include "tests/support/command.h"
#include "tests/support/run_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

using pc::kFrameNs;

struct Case {
  const char* name;
  const char* keys;
  bool main_module;
  const char* what;
};

// Together they pass through every scene and both kinds of output.
const Case kCases[] = {
    {"form_default", "F10@1,ESC@25+3,ENTER@31", true,
     "the form's defaults (Sound Blaster, 286: 4000 Hz mono); speech, a page, the wipe, ESC held, end screen"},
    {"sbpro_486dx", "RIGHT@0.5,TAB@0.7,RIGHT@0.9,RIGHT@1.1,RIGHT@1.3,F10@1.5,ESC@30+3,ENTER@37", true,
     "Sound Blaster Pro at 486dx (44000 Hz stereo) through the show to the end screen"},
    {"esc_in_flight", "F10@1,ESC@12.3,ENTER@20", true, "a short ESC press while a letter of the first page flies"},
    {"no_main_module", "F10@1", false,
     "no apocalyp.669 in the run folder: the speech, the error line, the end in 320x200"},
};

// The recorder with options as a shell would split them.
void run(const std::string& args) { testing_support::shell(std::string("'") + LOADER_RECORD + "' " + args); }

std::string quoted(const fs::path& p) { return std::string("'").append(p.string()).append("'"); }

std::string run_args(const Case& c, const fs::path& dir) {
  return "--program " + quoted(fs::path(LOADER_DIST) / "loader") + " --dir " + quoted(dir) + " --keys " + c.keys +
         " --max-seconds 60";
}

golden::Recording record(const Case& c, const ScratchDir& scratch) {
  const fs::path dir = scratch.path / "run";
  fs::create_directory(dir);
  if (c.main_module) fs::copy_file(fs::path(LOADER_DIST) / "apocalyp.669", dir / "apocalyp.669");
  const fs::path out = scratch.path;
  run(run_args(c, dir) + " --trace " + quoted(out / "trace.txt") + " --frame-hashes " + quoted(out / "hashes.txt") +
      " --wav " + quoted(out / "sound.wav"));
  std::string error;
  auto r = golden::from_outputs(out / "trace.txt", out / "hashes.txt", out / "sound.wav", &error);
  if (!r) ADD_FAILURE() << c.name << ": " << error;
  return r ? *r : golden::Recording{};
}

fs::path golden_path(const Case& c) { return fs::path(GOLDEN_DIR) / (std::string(c.name) + ".golden"); }

std::string seconds_of(int64_t retrace) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9f", static_cast<double>(retrace * kFrameNs) / 1e9);
  return buf;
}

// Shots of the run as it is now at a differing retrace and at the one before,
// the last both agree on.
std::string shots_of(const Case& c, int64_t retrace) {
  const fs::path diff = GOLDEN_DIFF_DIR;
  fs::create_directories(diff);
  ScratchDir scratch;
  const fs::path dir = scratch.path / "run";
  fs::create_directory(dir);
  if (c.main_module) fs::copy_file(fs::path(LOADER_DIST) / "apocalyp.669", dir / "apocalyp.669");
  std::string args = run_args(c, dir), names;
  for (int64_t r : {retrace - 1, retrace}) {
    if (r < 0) continue;
    const fs::path file = diff / (std::string(c.name) + "-retrace-" + std::to_string(r) + ".png");
    args += " --shot " + seconds_of(r) + ":" + quoted(file);
    names += "\n  " + file.string();
  }
  run(args);
  return names;
}

class Golden : public testing::TestWithParam<Case> {};

TEST_P(Golden, RunMatchesItsRecording) {
  const Case& c = GetParam();
  ScratchDir scratch;
  const golden::Recording got = record(c, scratch);
  if (const char* remake = std::getenv("LOADER_GOLDEN_REMAKE"); remake && std::string(remake) == "1") {
    std::ofstream(golden_path(c)) << golden::to_text(
        got, std::string(c.name) + ": " + c.what + "\nkeys: " + c.keys + "\nmade by scripts/remake-golden.sh");
    GTEST_SKIP() << "re-made " << golden_path(c);
  }
  std::ifstream in(golden_path(c));
  ASSERT_TRUE(in) << "no golden recording " << golden_path(c) << "; make it with scripts/remake-golden.sh";
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  const auto want = golden::parse(text.str(), &error);
  ASSERT_TRUE(want) << golden_path(c) << ": " << error;

  std::string report;
  for (const auto& d : golden::differences(*want, got)) {
    switch (d.kind) {
      case golden::Difference::kTrace:
        report += "\n- trace line " + std::to_string(d.where) + " differs: " + d.detail;
        break;
      case golden::Difference::kFrame:
        report += "\n- the display first differs at retrace " + std::to_string(d.where) + " (" + seconds_of(d.where) +
                  " s): " + d.detail +
                  "\n  shots of this run at that retrace and the one before:" + shots_of(c, d.where);
        break;
      case golden::Difference::kSoundFormat: report += "\n- the sound's format differs: " + d.detail; break;
      case golden::Difference::kSound:
        report += "\n- the sound first differs in second " + std::to_string(d.where) + ": " + d.detail;
        break;
    }
  }
  EXPECT_TRUE(report.empty()) << c.name << " differs from " << golden_path(c).string() << ":" << report
                              << "\nIf the change is meant, run scripts/remake-golden.sh and say why in the commit.";
}

// Keeps test names and failure lines short.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Runs, Golden, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The comparison itself: a real run against itself moved by one retrace or by
// one sample is caught at the place of the move.
TEST(GoldenCompare, CatchesAOneRetraceOrOneSampleShift) {
  ScratchDir scratch;
  const golden::Recording base = record(kCases[0], scratch);
  ASSERT_TRUE(golden::differences(base, base).empty());

  golden::Recording late = base;
  for (auto& f : late.frames)
    if (f.first > 0) ++f.first;
  const auto frame = golden::differences(base, late);
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].kind, golden::Difference::kFrame);
  EXPECT_EQ(frame[0].where, base.frames[1].first);

  // One sample of silence put in front moves every later sample.
  std::ifstream in(scratch.path / "sound.wav", std::ios::binary);
  std::string wav((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(wav.size(), 44u);
  wav.insert(44, 2, '\0');
  std::ofstream(scratch.path / "shifted.wav", std::ios::binary) << wav;
  std::string error;
  const auto shifted = golden::from_outputs(scratch.path / "trace.txt", scratch.path / "hashes.txt",
                                            scratch.path / "shifted.wav", &error);
  ASSERT_TRUE(shifted) << error;
  const auto sound = golden::differences(base, *shifted);
  ASSERT_EQ(sound.size(), 1u);
  EXPECT_EQ(sound[0].kind, golden::Difference::kSound);
  // Seconds of silence before the first sound agree; the first with sound
  // in it differs.
  size_t first_sound = 44;
  while (first_sound + 1 < wav.size() && wav[first_sound] == 0 && wav[first_sound + 1] == 0) first_sound += 2;
  EXPECT_EQ(sound[0].where, static_cast<int64_t>((first_sound - 44) / 2 / base.rate_hz));
}

}  // namespace
