// The whole program run twice in one process on the recorder's backend: the
// second run is the first over again, retrace for retrace and sample for
// sample, whatever the units were left holding in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "music/kit.h"
#include "platform/pc/audio.h"
#include "tests/support/run_dir.h"
#include "tools/record/record.h"

namespace {

namespace fs = std::filesystem;

struct Outputs {
  std::vector<uint8_t> trace, hashes, wav;
};

// A run through every scene: Sound Blaster Pro at 486dx chosen on the form,
// the speech, a page and the wipe, ESC held, the end screen left with ENTER.
Outputs record_once(const testing_support::ScratchDir& scratch, const std::string& name) {
  const fs::path dir = scratch.path / name;
  fs::create_directory(dir);
  fs::copy_file(fs::path(LOADER_DIST) / "apocalyp.669", dir / "apocalyp.669");
  loader::RecordOptions o;
  o.program = (fs::path(LOADER_DIST) / "loader").string();
  o.dir = dir.string();
  o.keys = "RIGHT@0.5,TAB@0.7,RIGHT@0.9,RIGHT@1.1,RIGHT@1.3,F10@1.5,ESC@30+3,ENTER@37";
  o.trace = scratch.file(name + ".trace");
  o.frame_hashes = scratch.file(name + ".hashes");
  o.wav = scratch.file(name + ".wav");
  o.max_seconds = 60;
  o.max_seconds_given = true;
  EXPECT_EQ(loader::record(o), 0) << name;
  return {testing_support::read_file(o.trace), testing_support::read_file(o.frame_hashes),
          testing_support::read_file(o.wav)};
}

// The first line at which two texts differ, for the message.
std::string first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t at = 0, line = 1;
  while (at < a.size() && at < b.size() && a[at] == b[at]) line += a[at++] == '\n';
  auto line_of = [&](const std::vector<uint8_t>& t) {
    size_t from = at;
    while (from > 0 && t[from - 1] != '\n') --from;
    size_t to = from;
    while (to < t.size() && t[to] != '\n') ++to;
    return std::string(t.begin() + static_cast<std::ptrdiff_t>(from), t.begin() + static_cast<std::ptrdiff_t>(to));
  };
  return "line " + std::to_string(line) + ": '" + line_of(a) + "' then '" + line_of(b) + "'";
}

TEST(TwoRuns, TheSecondRunInAProcessIsTheFirstOverAgain) {
  testing_support::ScratchDir scratch;
  const Outputs first = record_once(scratch, "first");
  // A run sets the form's, the show's and most of the kit's state before it
  // reads it, so a whole run leaves nothing the next one sees. Left here as
  // a test of one unit may leave it, state a run reads as it finds it: the
  // kit's play range from a command line the intro never has, and a sound
  // stream still playing.
  music::VT1stPattern = 2;
  music::VTSongLen = 3;
  pc::audio_start("left over", pc::AudioFormat{8000, 1},
                  [](int16_t* out, int frames) { std::fill_n(out, frames, 1000); });
  const Outputs second = record_once(scratch, "second");
  ASSERT_FALSE(first.hashes.empty());
  ASSERT_GT(first.wav.size(), 44u);
  EXPECT_TRUE(first.trace == second.trace) << "trace, " << first_difference(first.trace, second.trace);
  EXPECT_TRUE(first.hashes == second.hashes) << "frame hashes, " << first_difference(first.hashes, second.hashes);
  EXPECT_TRUE(first.wav == second.wav) << "the sound differs (" << first.wav.size() << " bytes, then "
                                       << second.wav.size() << ")";
}

}  // namespace
