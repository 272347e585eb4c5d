// The speech script: which voice speaks (festival's, espeak-ng's where
// festival is missing, a clear refusal with neither), how it paces a line to
// end with the mouth, and that a line too long for the sample is refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "tests/assets_sound/voice_measure.h"
#include "tests/assets_sound/xmp_util.h"
#include "tests/support/command.h"

using namespace sound_test;
using testing_support::Finished;
using testing_support::shell;
namespace fs = std::filesystem;

namespace {

// About 10462.8 samples a second, so the 65500 samples checked below last about 6.26 s.
constexpr double kRateHz = 3546895.0 / 339;
constexpr const char* kLine = "Welcome to Nightfall B B S. Four nodes, online twenty four hours a day. Call now!";

// The shell's own lookup decides, by its exit code, with the PATH the tests run under.
bool on_path(const std::string& tool) { return shell("command -v " + tool).code == 0; }

// A folder of links to the tools the script may use, less those left out.
fs::path tool_folder(const fs::path& dir, const std::string& name, const std::vector<std::string>& left_out) {
  const fs::path bin = dir / name;
  fs::create_directory(bin);
  for (const char* t : {"sh", "dirname", "mktemp", "rm", "awk", "head", "cat", "wc", "mv", "sox", "text2wave",
                        "festival", "espeak-ng"}) {
    if (std::find(left_out.begin(), left_out.end(), t) != left_out.end()) continue;
    const Finished where = shell(std::string("command -v ") + t);
    // The path is cut at the newline that ends the output, or the link would point to a wrong
    // name. A tool this machine lacks gets no link, so the script misses it just as if it were
    // left out.
    if (where.code == 0) fs::create_symlink(where.out.substr(0, where.out.find('\n')), bin / t);
  }
  return bin;
}

// One run of the script: its exit code and output, and the raw file read back as signed 8-bit
// samples.
struct Spoken {
  Finished run;
  std::vector<int8_t> speech;
};

// The text file is closed, and so flushed, before the script starts to read it. A different name
// for each run keeps several runs apart in one folder.
Spoken speak(const fs::path& dir, const std::string& line, const fs::path& bin, const std::string& name = "speech") {
  { std::ofstream(dir / (name + ".txt")) << line << "\n"; }
  const fs::path out = dir / (name + ".raw");
  Spoken s;
  // PATH is set for this command alone and holds just the folder of links, which is how a voice is
  // hidden without uninstalling it. The single quotes keep paths with spaces whole.
  s.run = shell("PATH='" + bin.string() + "' '" SOUND_SPEECH_SCRIPT "' '" + (dir / (name + ".txt")).string() + "' '" +
                out.string() + "'");
  const auto bytes = read_bytes(out.string());
  s.speech.assign(bytes.begin(), bytes.end());
  return s;
}

}  // namespace

TEST(SpeechScript, SaysWhichVoiceSpokeAndEndsTheWordsWithTheMouth) {
  if (!on_path("sox")) GTEST_SKIP() << "sox is not installed";
  struct Case {
    std::vector<std::string> left_out;
    bool needs_festival, needs_espeak;
    const char* voice;
  };
  // With nothing left out festival must win, even where espeak-ng is installed too; the second
  // case hides both festival tools to force the fallback.
  const Case cases[] = {
      {{}, true, false, "spoken by festival (cmu_us_slt_arctic_hts)"},
      {{"text2wave", "festival"},
       false,
       true,
       "spoken by espeak-ng (en-us+f3; festival's cmu_us_slt_arctic_hts voice not found)"},
  };
  for (const Case& c : cases) {
    // A case whose voice is not installed is passed over, so a machine with one voice still checks
    // that one.
    if ((c.needs_festival && !on_path("text2wave")) || (c.needs_espeak && !on_path("espeak-ng"))) continue;
    SCOPED_TRACE(c.voice);
    TempDir dir;
    const Spoken s = speak(dir.path, kLine, tool_folder(dir.path, "bin", c.left_out));
    ASSERT_EQ(s.run.code, 0) << s.run.out;
    EXPECT_NE(s.run.out.find(c.voice), std::string::npos) << s.run.out;
    // The length is exact, however long the words are. Being an ASSERT, it also guards the
    // indexing of the lead-in loop below.
    ASSERT_EQ(s.speech.size(), 65500u);
    const double end = words_end_s(s.speech, kRateHz);
    // With the limit on the next line this leaves a narrow target: the words must end between
    // about 5.96 s and 6.05 s.
    EXPECT_GT(end, 65500 / kRateHz - 0.3) << s.run.out;
    EXPECT_LT(end, 6.05) << s.run.out;
    EXPECT_GT(words_end_s(s.speech, kRateHz), 0.25);
    // The first 0.2 s, 2092 samples, must be nearly silent. ASSERT stops at the first loud sample
    // instead of reporting thousands.
    for (size_t i = 0; i < size_t(0.2 * kRateHz); ++i) ASSERT_LE(std::abs(int(s.speech[i])), 2) << "lead-in at " << i;
  }
}

TEST(SpeechScript, ShortLinesEndEarlyLongOnesAndMissingVoicesAreRefused) {
  if (!on_path("sox") || (!on_path("text2wave") && !on_path("espeak-ng"))) GTEST_SKIP() << "no voice or no sox";
  TempDir dir;
  const fs::path bin = tool_folder(dir.path, "bin", {});
  // A short line is paced no slower than 0.7 of its natural rate: it ends early.
  const Spoken short_line = speak(dir.path, "Call now!", bin, "short");
  ASSERT_EQ(short_line.run.code, 0) << short_line.run.out;
  EXPECT_LT(words_end_s(short_line.speech, kRateHz), 3.0);

  // Four times the line that already fills the sample in the test above, so no modest change of
  // pace can make it fit.
  std::string long_line;
  for (int i = 0; i < 4; ++i) long_line += std::string(kLine) + " ";
  const Spoken too_long = speak(dir.path, long_line, bin, "long");
  EXPECT_EQ(too_long.run.code, 1);
  EXPECT_NE(too_long.run.out.find("shorten"), std::string::npos) << too_long.run.out;

  // sox and the shell tools stay linked, so the missing voices are what the script refuses.
  const Spoken no_voice =
      speak(dir.path, kLine, tool_folder(dir.path, "mute", {"text2wave", "festival", "espeak-ng"}), "mute");
  EXPECT_EQ(no_voice.run.code, 1);
  EXPECT_NE(no_voice.run.out.find("needs festival with festvox-us-slt-hts, or espeak-ng"), std::string::npos)
      << no_voice.run.out;
  // A refused run must leave neither the output nor a partial file that a later step could take
  // for speech.
  for (const char* name : {"long", "mute"}) {
    EXPECT_FALSE(fs::exists(dir.path / (std::string(name) + ".raw"))) << name;
    EXPECT_FALSE(fs::exists(dir.path / (std::string(name) + ".raw.part"))) << name;
  }
}
