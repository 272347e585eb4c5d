// The committed sound assets: the speech module field by field, the speech
// sample's timing, the main module in libxmp and openmpt123, its levels,
// and that both files are what sound_gen makes from the committed sources.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "assets/sound/speech_module.h"
#include "tests/assets_sound/loudness.h"
#include "tests/assets_sound/voice_measure.h"
#include "tests/assets_sound/xmp_util.h"
#include "tests/support/command.h"

using namespace sound_test;
using testing_support::shell;
namespace fs = std::filesystem;

namespace {

const std::string kData = SOUND_DATA_DIR;

const std::vector<uint8_t>& speech_mod() {
  static const auto bytes = read_bytes(kData + "/speech.mod");
  return bytes;
}
const std::vector<uint8_t>& speech_raw() {
  static const auto bytes = read_bytes(kData + "/speech.raw");
  return bytes;
}
const std::vector<uint8_t>& main_module() {
  static const auto bytes = read_bytes(SOUND_SAMPLE_MUSIC);
  return bytes;
}

bool all_zero(const std::vector<uint8_t>& b, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (b[i] != 0) return false;
  return true;
}

constexpr double kSpeechRateHz = 3546895.0 / 339;      // period 339 on a PAL clock
constexpr double kSampleEndS = 65500 / kSpeechRateHz;  // 6.26 s
// The mouth moves 53 frames of about eight retraces each: the speech run
// stops the module after about 6.05 s.
constexpr double kMouthStopsS = 6.05;

}  // namespace

TEST(SpeechModule, EveryFieldAsTheTailPayloadWantsIt) {
  const auto& b = speech_mod();
  ASSERT_EQ(b.size(), 67608u);
  EXPECT_TRUE(all_zero(b, 0, 20)) << "empty title";
  // Sample 1: no name, 65500 bytes (32750 words), finetune 0, volume 64,
  // loop start 0, loop length one word (no loop).
  EXPECT_TRUE(all_zero(b, 20, 42));
  EXPECT_EQ(b[42] << 8 | b[43], 32750);
  EXPECT_EQ(b[44], 0);
  EXPECT_EQ(b[45], 64);
  EXPECT_EQ(b[46] << 8 | b[47], 0);
  EXPECT_EQ(b[48] << 8 | b[49], 1);
  for (int s = 1; s < 31; ++s) {
    size_t h = 20 + 30 * size_t(s);
    EXPECT_TRUE(all_zero(b, h, h + 28)) << "sample slot " << s + 1;
    EXPECT_EQ(b[h + 28] << 8 | b[h + 29], 1) << "sample slot " << s + 1;
  }
  EXPECT_EQ(b[950], 1) << "song length";
  EXPECT_EQ(b[951], 120) << "restart byte";
  EXPECT_TRUE(all_zero(b, 952, 1080)) << "order 0, the rest unused";
  EXPECT_EQ(std::string(b.begin() + 1080, b.begin() + 1084), "M.K.");
  // The one event: row 0, channel 1, sample 1, period 339 (0x153),
  // set volume (C) to 64.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1084, b.begin() + 1088), (std::vector<uint8_t>{0x01, 0x53, 0x1C, 0x40}));
  EXPECT_TRUE(all_zero(b, 1088, 2108)) << "no other event";
  ASSERT_EQ(speech_raw().size(), 65500u);
  EXPECT_TRUE(std::equal(speech_raw().begin(), speech_raw().end(), b.begin() + 2108));
}

TEST(SpeechModule, LibxmpPlaysTheWordsOnceAndTheyEndAsTheMouthStops) {
  if (!LOADER_BUILDS_SAMPLE) GTEST_SKIP() << "the sample's voice; the build is another board's";
  Xmp x;
  ASSERT_TRUE(x.load(speech_mod()));
  xmp_module* mod = x.module();
  EXPECT_EQ(mod->chn, 4);
  EXPECT_EQ(mod->len, 1);
  EXPECT_EQ(mod->xxs[0].len, 65500);
  EXPECT_FALSE(mod->xxs[0].flg & XMP_SAMPLE_LOOP);

  const int rate = 8000;
  Render r = render(speech_mod(), rate, true, true);
  ASSERT_FALSE(r.samples.empty());
  // Audible from the first few tenths of a second; the last audible output,
  // beyond dither-level noise, comes within 0.3 s of the sample's end and
  // before the mouth stops.
  const int threshold = 600;
  size_t first = 0, last = 0;
  for (size_t i = 0; i < r.samples.size(); ++i)
    if (std::abs(int(r.samples[i])) > threshold) {
      if (!first) first = i;
      last = i;
    }
  EXPECT_LT(double(first) / rate, 0.3);
  EXPECT_GT(double(last) / rate, kSampleEndS - 0.3);
  EXPECT_LT(double(last) / rate, kMouthStopsS);
  EXPECT_GT(r.peak, 6000) << "the words come near a full-scale channel";
}

TEST(SpeechSample, AWomansVoiceWhoseWordsFillTheSampleAtThePlaybackRate) {
  if (!LOADER_BUILDS_SAMPLE) GTEST_SKIP() << "the sample's voice; the build is another board's";
  const auto& raw = speech_raw();
  ASSERT_EQ(raw.size(), 65500u);
  const std::vector<int8_t> speech(raw.begin(), raw.end());
  int peak = 0;
  for (int8_t v : speech) peak = std::max(peak, std::abs(int(v)));
  const double end = words_end_s(speech, kSpeechRateHz);
  EXPECT_GT(end, kSampleEndS - 0.3) << "no second of silence with the mouth still moving";
  EXPECT_LT(end, kMouthStopsS) << "the last word is heard before the speech run stops";
  const double pitch = median_pitch_hz(speech, kSpeechRateHz);
  EXPECT_GE(pitch, 150.0) << "the face is a woman's";
  EXPECT_LE(pitch, 250.0);
  EXPECT_GE(peak, 100) << "levelled near full scale";
  EXPECT_LT(peak, 128);
}

// The consonants carry: the band of 2.2 to 4.8 kHz stands within 20 dB of the
// voice's own (90 Hz to 2.2 kHz), a bright 8-bit voice; a treble cut that
// buries them under the sample's quantising noise leaves it 30 dB down. Nor
// does it outshine the voice.
TEST(SpeechSample, ConsonantsStandWithinReachOfTheVoice) {
  if (!LOADER_BUILDS_SAMPLE) GTEST_SKIP() << "the sample's voice; the build is another board's";
  const auto& raw = speech_raw();
  const std::vector<int8_t> speech(raw.begin(), raw.end());
  const double voice = band_level_db(speech, kSpeechRateHz, 90, 2200),
               consonants = band_level_db(speech, kSpeechRateHz, 2200, 4800);
  EXPECT_GT(consonants - voice, -20.0) << "voice " << voice << " dB, consonants " << consonants << " dB";
  EXPECT_LT(consonants - voice, 0.0) << "voice " << voice << " dB, consonants " << consonants << " dB";
}

TEST(MainModule, LoadsInLibxmpWithItsStructure) {
  Xmp x;
  ASSERT_TRUE(x.load(main_module()));
  xmp_module* mod = x.module();
  EXPECT_EQ(mod->chn, 8);
  EXPECT_GE(mod->pat, 12);
  EXPECT_GE(mod->ins, 8);
  for (int i = 0; i < mod->ins; ++i) EXPECT_GT(mod->xxs[i].len, 1000) << "sample " << i;
  int looped = 0;
  for (int i = 0; i < mod->ins; ++i)
    if (mod->xxs[i].flg & XMP_SAMPLE_LOOP) {
      ++looped;
      EXPECT_LT(mod->xxs[i].lps, mod->xxs[i].lpe);
      EXPECT_LE(mod->xxs[i].lpe, mod->xxs[i].len);
    }
  EXPECT_GE(looped, 4) << "bass, pads and lead sustain";
  // Not monotonous: many different patterns, none twice in a row, and every
  // channel busy somewhere.
  std::set<int> distinct(mod->xxo, mod->xxo + mod->len);
  EXPECT_GE(distinct.size(), 12u);
  for (int i = 1; i < mod->len; ++i) EXPECT_NE(mod->xxo[i], mod->xxo[i - 1]) << "order " << i;
  for (int ch = 0; ch < 8; ++ch) {
    int notes = 0;
    for (int p = 0; p < mod->pat; ++p) {
      const xmp_track* t = mod->xxt[mod->xxp[p]->index[ch]];
      for (int r = 0; r < t->rows; ++r) notes += t->event[r].note != 0;
    }
    EXPECT_GT(notes, 50) << "channel " << ch + 1;
  }
}

TEST(MainModule, PlaysAtLeastTwoMinutesLoudButNeverClipping) {
  // Every rate the setup form can ask for, mono and stereo.
  for (int rate : {4000, 12000, 16000, 34000, 44000}) {
    for (bool mono : {true, false}) {
      Render r = render(main_module(), rate, mono);
      SCOPED_TRACE(std::to_string(rate) + (mono ? " Hz mono" : " Hz stereo"));
      EXPECT_GE(r.total_time_ms, 120000);
      EXPECT_LT(r.peak, 31000) << "0.5 dB of headroom below clipping";
      EXPECT_GT(r.peak, 16000) << "within 6 dB of full scale";
      EXPECT_GT(10 * std::log10(r.mean_square), -22.0) << "loud on average too";
    }
  }
}

// Expression: slides (the glides into notes and the vibrato on held ones)
// and tempo effects, the tempo changing where the break turns the piece.
TEST(MainModule, PlaysWithEffectsAndChangesTempo) {
  // In the file: the effect byte of each cell (0xFF for none), command in
  // its high nibble: 0 and 1 slide up and down, 5 sets the tempo.
  const auto& b = main_module();
  ASSERT_GT(b.size(), 0x1F1u);
  const size_t patterns_at = 0x1F1 + 25 * size_t(b[0x6E]), cells = 64 * 8 * size_t(b[0x6F]);
  ASSERT_GE(b.size(), patterns_at + 3 * cells);
  int in_file = 0, ups = 0, downs = 0;
  for (size_t i = 0; i < cells; ++i) {
    const uint8_t fx = b[patterns_at + 3 * i + 2];
    in_file += fx != 0xFF;
    ups += fx != 0xFF && fx >> 4 == 0;
    downs += fx != 0xFF && fx >> 4 == 1;
  }
  EXPECT_GE(in_file, 100);
  EXPECT_GE(ups, 30);
  EXPECT_GE(downs, 30);
  Xmp x;
  ASSERT_TRUE(x.load(b));
  xmp_module* mod = x.module();
  int loaded = 0;
  for (int p = 0; p < mod->pat; ++p)
    for (int ch = 0; ch < mod->chn; ++ch) {
      const xmp_track* t = mod->xxt[mod->xxp[p]->index[ch]];
      for (int r = 0; r < t->rows; ++r) loaded += t->event[r].fxt != 0;
    }
  EXPECT_GE(loaded, in_file) << "libxmp takes every effect the file has";
  std::set<int> speeds;
  xmp_start_player(x.ctx, 8000, XMP_FORMAT_MONO);
  xmp_frame_info fi;
  while (xmp_play_frame(x.ctx) == 0) {
    xmp_get_frame_info(x.ctx, &fi);
    if (fi.loop_count > 0) break;
    speeds.insert(fi.speed);
  }
  xmp_end_player(x.ctx);
  EXPECT_GE(speeds.size(), 2u) << "one tempo throughout";
}

// The loop comes back to the intro as quiet as the first pass: nothing the
// final A struck drones on into it.
TEST(MainModule, SecondPassIntroSoundsLikeTheFirst) {
  Xmp x;
  ASSERT_TRUE(x.load(main_module()));
  xmp_start_player(x.ctx, 22050, XMP_FORMAT_MONO);
  double sum[2] = {0, 0};
  long n[2] = {0, 0};
  xmp_frame_info fi;
  while (xmp_play_frame(x.ctx) == 0) {
    xmp_get_frame_info(x.ctx, &fi);
    if (fi.loop_count > 1) break;
    if (fi.pos > 1) continue;  // the two intro patterns
    const auto* b = static_cast<const int16_t*>(fi.buffer);
    for (int i = 0; i < fi.buffer_size / 2; ++i) sum[fi.loop_count] += double(b[i]) * b[i];
    n[fi.loop_count] += fi.buffer_size / 2;
  }
  xmp_end_player(x.ctx);
  ASSERT_GT(n[1], 0) << "no second pass";
  const double first_db = 10 * std::log10(sum[0] / n[0]), second_db = 10 * std::log10(sum[1] / n[1]);
  EXPECT_NEAR(first_db, second_db, 1.0);
}

// A tune of its time has the instruments of one: sampled drums and bass, and
// a dozen more.
TEST(MainModule, HoldsTheInstrumentsOfAFullTune) {
  Xmp x;
  ASSERT_TRUE(x.load(main_module()));
  EXPECT_GE(x.module()->ins, 16);
}

// Every effect the format has, each used more than in passing: slides up (a)
// and down (b), slide to a note (c), frequency adjust (d), vibrato (e) and
// tempo (f), read from the effect byte of each cell (command in its high
// nibble, 0xFF for none); and notes struck at many volumes (accents, echoes).
TEST(MainModule, UsesEveryEffectOfTheFormat) {
  const auto& b = main_module();
  ASSERT_GT(b.size(), 0x1F1u);
  const size_t patterns_at = 0x1F1 + 25 * size_t(b[0x6E]), cells = 64 * 8 * size_t(b[0x6F]);
  ASSERT_GE(b.size(), patterns_at + 3 * cells);
  int uses[6] = {};
  std::set<int> volumes;
  for (size_t i = 0; i < cells; ++i) {
    const uint8_t* c = &b[patterns_at + 3 * i];
    if (c[2] != 0xFF && c[2] >> 4 < 6) ++uses[c[2] >> 4];
    if (c[0] < 0xFE) volumes.insert(c[1] & 0x0F);
  }
  for (int kind = 0; kind < 6; ++kind) EXPECT_GE(uses[kind], 4) << "effect " << char('a' + kind);
  EXPECT_GE(volumes.size(), 8u);
}

namespace {

// The module played as the kit plays it at 44000 Hz stereo, `passes` times
// through, with the frame at which each pass starts.
struct Played {
  std::vector<int16_t> samples;  // interleaved stereo
  std::vector<size_t> pass_starts;
};

Played play_passes(const std::vector<uint8_t>& module, int passes) {
  Played p;
  Xmp x;
  if (!x.load(module)) return p;
  xmp_start_player(x.ctx, 44000, 0);
  xmp_set_player(x.ctx, XMP_PLAYER_MIX, kStereoSeparation);
  xmp_frame_info fi;
  while (xmp_play_frame(x.ctx) == 0) {
    xmp_get_frame_info(x.ctx, &fi);
    if (fi.loop_count >= passes) break;
    if (size_t(fi.loop_count) == p.pass_starts.size()) p.pass_starts.push_back(p.samples.size() / 2);
    const auto* b = static_cast<const int16_t*>(fi.buffer);
    p.samples.insert(p.samples.end(), b, b + fi.buffer_size / 2);
  }
  xmp_end_player(x.ctx);
  return p;
}

}  // namespace

// As loud as the tunes of its time (-13 and -15 LUFS), and the loop runs from
// the end into the opening without a drop: the 3 s before the loop and the
// 3 s after it within 4 dB.
TEST(MainModule, IsAsLoudAsItsTimeAndLoopsWithoutADrop) {
  const Played p = play_passes(main_module(), 2);
  ASSERT_EQ(p.pass_starts.size(), 2u);
  const Weighted w = k_weighted(p.samples, 44000, 2);
  const double whole = integrated_lufs(w, 0, p.pass_starts[1]);
  EXPECT_GE(whole, -15.0);
  EXPECT_LE(whole, -13.0);
  const double before = short_term_lufs(w, p.pass_starts[1]), after = short_term_lufs(w, p.pass_starts[1] + 3 * 44000);
  EXPECT_LT(before - after, 4.0) << "the end " << before << " LUFS, the opening " << after << " LUFS";
  EXPECT_LT(after - before, 4.0) << "the end " << before << " LUFS, the opening " << after << " LUFS";
}

// Sections that change texture: the instruments struck change by two or more
// at least every 30 s of a pass, the first change included.
TEST(MainModule, ChangesTextureWithinThirtySeconds) {
  Xmp x;
  ASSERT_TRUE(x.load(main_module()));
  xmp_module* mod = x.module();
  const auto instruments = [&](int pattern) {
    std::set<int> used;
    for (int ch = 0; ch < mod->chn; ++ch) {
      const xmp_track* t = mod->xxt[mod->xxp[pattern]->index[ch]];
      for (int r = 0; r < t->rows; ++r)
        if (t->event[r].ins) used.insert(t->event[r].ins);
    }
    return used;
  };
  xmp_start_player(x.ctx, 8000, XMP_FORMAT_MONO);
  xmp_frame_info fi;
  std::set<int> texture;
  int since_ms = 0, last_pos = -1, longest_ms = 0, changes = 0;
  while (xmp_play_frame(x.ctx) == 0) {
    xmp_get_frame_info(x.ctx, &fi);
    if (fi.loop_count > 0) break;
    if (fi.pos == last_pos) continue;
    last_pos = fi.pos;
    const std::set<int> now = instruments(fi.pattern);
    std::vector<int> differ;
    std::set_symmetric_difference(texture.begin(), texture.end(), now.begin(), now.end(), std::back_inserter(differ));
    if (differ.size() >= 2) {
      if (!texture.empty()) longest_ms = std::max(longest_ms, fi.time - since_ms), ++changes;
      texture = now, since_ms = fi.time;
    }
  }
  longest_ms = std::max(longest_ms, fi.total_time - since_ms);
  xmp_end_player(x.ctx);
  EXPECT_LE(longest_ms, 30000) << "one texture for " << longest_ms / 1000.0 << " s";
  EXPECT_GE(changes, 4);
}

TEST(MainModule, LibxmpAndOpenmptAgreeOnItsLength) {
  const std::string openmpt = OPENMPT123;
  if (openmpt.empty() || access(openmpt.c_str(), X_OK) != 0) GTEST_SKIP() << "openmpt123 is not installed";
  Xmp x;
  ASSERT_TRUE(x.load(main_module()));
  xmp_start_player(x.ctx, 44100, 0);
  xmp_frame_info fi;
  xmp_get_frame_info(x.ctx, &fi);
  const double xmp_s = fi.total_time / 1000.0;
  xmp_end_player(x.ctx);

  const auto info = shell("'" + openmpt + "' --info '" + std::string(SOUND_SAMPLE_MUSIC) + "'");
  ASSERT_EQ(info.code, 0) << info.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info.out, m, std::regex(R"(Duration\.*:\s*(\d+):(\d+(\.\d+)?))"))) << info.out;
  const double mpt_s = std::stoi(m[1]) * 60 + std::stod(m[2]);
  EXPECT_NEAR(xmp_s, mpt_s, 1.0);
  EXPECT_GE(mpt_s, 120.0);
  EXPECT_NE(info.out.find("Composer 669"), std::string::npos);
}

TEST(Regeneration, CommittedModulesAreWhatTheWritersMakeNow) {
  TempDir dir;
  const std::string mod = (dir.path / "speech.mod").string(), c669 = (dir.path / "apocalyp.669").string();
  const auto r = shell(std::string("'") + SOUND_GEN + "' --song '" + SOUND_SONG + "' --out-669 '" + c669 +
                       "' --speech '" + kData + "/speech.raw' --out-mod '" + mod + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(read_bytes(c669) == main_module())
      << "boards/nightfall/music.669 is stale: cmake --build <build> --target regenerate-sound";
  EXPECT_TRUE(read_bytes(mod) == speech_mod()) << "the board kit's speech.mod is not what the writer makes";
}

TEST(Regeneration, BadInputGivesOneLineAndNoFile) {
  TempDir dir;
  const fs::path bad_song = dir.path / "bad.song", long_raw = dir.path / "long.raw";
  { std::ofstream(bad_song) << "sample k kick\ntrack t k x\nbogus\n"; }
  { std::ofstream(long_raw) << std::string(65501, '\0'); }
  const fs::path ro = dir.path / "ro";
  fs::create_directory(ro);
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
  const bool root_can_write = access(ro.c_str(), W_OK) == 0;
  const std::string gen = std::string("'") + SOUND_GEN + "'";
  const std::string out = (dir.path / "out").string();
  struct Case {
    std::string args, message, target;
  };
  std::vector<Case> cases = {
      {"--song '" + (dir.path / "missing").string() + "' --out-669 '" + out + "'", "cannot read", out},
      {"--song '" + bad_song.string() + "' --out-669 '" + out + "'", "line 3: cannot read: bogus", out},
      {"--speech '" + long_raw.string() + "' --out-mod '" + out + "'", "at most 65500", out},
      {"--song '" + bad_song.string() + "'", "goes with", out},
  };
  if (!root_can_write)
    cases.push_back({"--song '" SOUND_SONG "' --out-669 '" + (ro / "x.669").string() + "'", "cannot write",
                     (ro / "x.669").string()});
  for (const Case& c : cases) {
    const auto r = shell(gen + " " + c.args);
    EXPECT_EQ(r.code, 1) << c.args;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << " gave: " << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_FALSE(fs::exists(c.target)) << c.args;
    EXPECT_FALSE(fs::exists(c.target + ".part")) << c.args;
  }
}
