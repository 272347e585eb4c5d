// The composition description reader: what each kind of track turns into,
// and bad descriptions named by line.
#include <gtest/gtest.h>

#include <stdexcept>

#include "assets/sound/song.h"
#include "assets/sound/synth.h"

using namespace sound;

namespace {

const char* kSong = R"(# a tiny song
message FIRST LINE
message second
tempo 5
sample k kick
sample b bass 0.5
sample pm pad_minor
sample pM pad_major
figure riff 0 . 12:9 v4 | ^ 7 . .
track drums k x . . x:8
track line b C-2 . F#2 . Bb1:3 ^ v7 .
    | . . . . . . . . | . . . . . . . . | . . . . . . . .
    | . . . . . . . . | . . . . . . . . | . . . . . . . .
    | . . . . . . . .
track low b play riff A-1 vol=10 C-2 riff E-4/k D-2
track pads pm play riff A-3 C-4/pM
track late echo line 2 5
track high transpose line 12
pattern one tempo=3 break=31 drums line low pads late high - -
pattern two drums - - - - - - -
order one two one
loop 1
)";

}  // namespace

TEST(Song, ReadsTracksFiguresAndPatterns) {
  C669Module m = parse_song(kSong);
  EXPECT_EQ(m.message.size(), 72u);
  EXPECT_EQ(m.message.substr(0, 10), "FIRST LINE");
  EXPECT_EQ(m.message.substr(36, 6), "second");
  ASSERT_EQ(m.samples.size(), 4u);
  EXPECT_EQ(m.samples[0].name, "kick");
  EXPECT_EQ(m.orders, (std::vector<uint8_t>{0, 1, 0}));
  EXPECT_EQ(m.loop_order, 1);
  EXPECT_EQ(m.tempo, (std::vector<uint8_t>{3, 5}));
  EXPECT_EQ(m.breaks, (std::vector<uint8_t>{31, 63}));

  const C669Pattern& p = m.patterns[0];
  // A 4-row drum track repeats over 64 rows, hits at the kick's own note.
  int kick_note = make_instrument("kick", 1).hit_note;
  for (int r : {0, 4, 60}) EXPECT_EQ(cell(p, r, 0).note, kick_note) << r;
  EXPECT_EQ(cell(p, 63, 0).volume, 8);
  EXPECT_EQ(cell(p, 1, 0).note, -1);

  // Bass notes: the 669 note is the MIDI pitch less the instrument's shift.
  int shift = make_instrument("bass", 1).midi_at_note24 - 24;
  EXPECT_EQ(cell(p, 0, 1).note, 36 - shift);  // C-2
  EXPECT_EQ(cell(p, 2, 1).note, 42 - shift);  // F#2, not a comment
  EXPECT_EQ(cell(p, 4, 1).note, 34 - shift);  // Bb1
  EXPECT_EQ(cell(p, 4, 1).volume, 3);
  EXPECT_EQ(cell(p, 0, 1).volume, 15);  // a note without a volume
  EXPECT_EQ(cell(p, 5, 1).note, -1);    // ^ silences
  EXPECT_EQ(cell(p, 5, 1).volume, 0);
  EXPECT_EQ(cell(p, 6, 1).volume, 7);  // v7 alone

  // Figures from roots, one figure length per root, vol= scaling later roots,
  // a root's own instrument.
  EXPECT_EQ(cell(p, 0, 2).note, 33 - shift);  // A-1 + 0
  EXPECT_EQ(cell(p, 2, 2).note, 45 - shift);  // A-1 + 12
  EXPECT_EQ(cell(p, 2, 2).volume, 9);
  EXPECT_EQ(cell(p, 3, 2).volume, 4);
  EXPECT_EQ(cell(p, 8, 2).note, 36 - shift);  // C-2 + 0
  EXPECT_EQ(cell(p, 8, 2).volume, 10);        // 15 * 10 / 15
  EXPECT_EQ(cell(p, 10, 2).volume, 6);        // 9 * 10 / 15
  EXPECT_EQ(cell(p, 16, 2).sample, 0);        // E-4/k: the kick
  EXPECT_EQ(cell(p, 24, 2).sample, 1);
  EXPECT_EQ(cell(p, 8, 3).sample, 3);  // C-4/pM: the major pad

  // Echo: two rows later, volumes scaled by 5/15; transpose: an octave up.
  EXPECT_EQ(cell(p, 2, 4).note, cell(p, 0, 1).note);
  EXPECT_EQ(cell(p, 2, 4).volume, 5);
  EXPECT_EQ(cell(p, 0, 4).note, -1);
  EXPECT_EQ(cell(p, 0, 5).note, cell(p, 0, 1).note + 12);
  EXPECT_EQ(cell(p, 0, 6).note, -1);
}

// Effects: written on any token, alone on a row, made into vibrato on held
// notes; lasting ones end at the channel's next note, and "!f" is the tempo
// playing at its row.
TEST(Song, EffectsVibratoAndTheirEnds) {
  const C669Module m = parse_song(R"(
sample b bass
track t b C-2 . . .!a2 D-2 . . . . . . . . . . . | E-2!b3 . F-2 . . . . . . . . . . . . .
    | . . . . . . . . . . . . . . . . | .!f6 . . . . . G-2!f . . . . . . . . .
track v vibrato t 8 2 1
pattern p - t - - - - v -
order p
)");
  const C669Pattern& p = m.patterns[0];
  const auto fx = [&](int row, int ch) { return std::pair{cell(p, row, ch).command, cell(p, row, ch).param}; };
  using F = std::pair<int, int>;
  EXPECT_EQ(fx(3, 1), (F{0, 2})) << "a2: slide up on a row alone";
  EXPECT_EQ(fx(4, 1), (F{5, 4})) << "the next note ends the slide at the pattern's tempo";
  EXPECT_EQ(fx(16, 1), (F{1, 3}));
  EXPECT_EQ(fx(18, 1), (F{5, 4}));
  EXPECT_EQ(fx(48, 1), (F{5, 6})) << "a tempo change";
  EXPECT_EQ(fx(54, 1), (F{5, 6})) << "!f is the tempo playing since row 48";
  EXPECT_EQ(cell(p, 48, 1).note, -1);
  // Vibrato: D-2 (row 4) is held 12 rows: from row 6, two cycles of a b b a
  // and an end at row 14; E-2 (two rows) gets none; F-2 (row 18) is held
  // 30 rows, up to the tempo effect at row 48: seven cycles from row 20.
  const int up_down[4] = {0, 1, 1, 0};
  for (int r = 6; r < 14; ++r) EXPECT_EQ(fx(r, 6), (F{up_down[(r - 6) % 4], 1})) << r;
  EXPECT_EQ(fx(14, 6), (F{5, 4}));
  EXPECT_EQ(fx(5, 6), (F{-1, 0}));
  for (int r = 20; r < 48; ++r) EXPECT_EQ(fx(r, 6), (F{up_down[(r - 20) % 4], 1})) << r;
  EXPECT_EQ(fx(48, 6), (F{5, 6}));
  EXPECT_EQ(fx(3, 6), (F{0, 2})) << "the source's own effects stay";
}

// An echo with detune= puts the frequency adjust on its notes that carry no
// effect of their own, and leaves the others' effects as they were.
TEST(Song, AnEchoMayBeDetuned) {
  const C669Module m = parse_song(R"(
sample b bass
track t b C-2 . . . D-2!b3 . . . E-2 . . . . . . .
track e echo t 2 15 detune=2
pattern p t e - - - - - -
order p
)");
  const C669Pattern& p = m.patterns[0];
  EXPECT_EQ(cell(p, 2, 1).note, cell(p, 0, 0).note);
  EXPECT_EQ(cell(p, 2, 1).command, 3);
  EXPECT_EQ(cell(p, 2, 1).param, 2);
  EXPECT_EQ(cell(p, 6, 1).command, 1) << "the source's slide stays";
  EXPECT_EQ(cell(p, 10, 1).command, 5) << "the next note ends the slide";
  EXPECT_EQ(cell(p, 0, 0).command, -1) << "the source has none";
}

TEST(Song, NamesTheLineOfABadStatement) {
  const std::string head = "sample b bass\nfigure f 0 . . .\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"track t b C-2 . .\n", "line 3: a track needs 64 rows or a length"},
      {"track t q C-2\n", "line 3: unknown sample: q"},
      {"track t b H-2\n", "line 3: not a number: H-2"},
      {"track t b C-2:16\n", "line 3: volume out of range"},
      {"track t b 0\n", "line 3: an offset needs a root"},
      {"track t b C-9\n", "line 3: note beyond the 669 range"},
      {"track t b play A-1\n", "line 3: a root before any figure"},
      {"track t b play f A-1\ntrack t b play f A-1\n", "line 4: track defined twice"},
      {"track t echo none 1 1\n", "line 3: unknown track: none"},
      {"track t b play f A-1\ntrack u echo t 1 1 detune=16\n", "line 4: echo delay, volume or detune out of range"},
      {"track t b play f A-1\ntrack u echo t 1 1 tune=1\n", "line 4: echo needs a source"},
      {"track t b play f C-1\ntrack u transpose t 50\n", "line 4: transposed note beyond"},
      {"pattern p x - - - - - - -\n", "line 3: unknown track: x"},
      {"track t b play f C-2\npattern p t t\n", "line 4: pattern needs 8 tracks"},
      {"track t b play f C-2\npattern p tempo=16 t - - - - - - -\n", "line 4: tempo must be"},
      {"order nothing\n", "line 3: unknown pattern: nothing"},
      {"sample z bagpipe\n", "line 3: unknown instrument recipe: bagpipe"},
      {"message " + std::string(37, 'x') + "\n", "line 3: message lines hold 36"},
      {"tune 4\n", "line 3: cannot read: tune"},
      {"track t b C-2!g1\n", "line 3: unknown effect (a to f)"},
      {"track t b C-2!a16\n", "line 3: effect value out of range"},
      {"track t b C-2!f0\n", "line 3: effect value out of range"},
      {"track t b C-2!a\n", "line 3: effect without a value"},
      {"track t b C-2 . . .\ntrack v vibrato t 2 2 1\n", "line 4: vibrato length, delay or depth"},
      {"track t b .!f3 . . .\npattern p t - - - - - - -\n", "line 4: a tempo effect in channel 1, row 0"},
      {"track t b . . . .!f3\npattern p - t - - - - - -\n", "line 4: a tempo effect in channel 2, row 63"},
  };
  for (const auto& [tail, expected] : cases) {
    try {
      parse_song(head + tail);
      ADD_FAILURE() << "no error for: " << tail;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << tail << " gave: " << e.what();
    }
  }
  EXPECT_THROW(parse_song(head), std::runtime_error);  // no pattern, no order
}

TEST(Synth, LoopedSamplesJoinWithoutAClick) {
  // Across the loop's seam the wave may step no further than it does inside.
  for (const std::string& name : instrument_recipes()) {
    Instrument in = make_instrument(name, 1.0);
    const C669Sample& s = in.sample;
    ASSERT_FALSE(s.data.empty()) << name;
    if (!s.loops) continue;
    int largest = 0;
    for (uint32_t i = s.loop_start + 1; i < s.loop_end; ++i)
      largest = std::max(largest, std::abs(s.data[i] - s.data[i - 1]));
    int seam = std::abs(s.data[s.loop_start] - s.data[s.loop_end - 1]);
    EXPECT_LE(seam, largest) << name;
    if (s.loop_start > 0) {
      int entry = std::abs(s.data[s.loop_start] - s.data[s.loop_start - 1]);
      EXPECT_LE(entry, largest + 2) << name;
    }
  }
}

TEST(Synth, LevelScalesTheSamplesAndNeverWraps) {
  for (const std::string& name : instrument_recipes()) {
    Instrument full = make_instrument(name, 1.0), half = make_instrument(name, 0.5), over = make_instrument(name, 3.0);
    int peak_full = 0, peak_half = 0;
    for (int8_t v : full.sample.data) peak_full = std::max(peak_full, std::abs(int(v)));
    for (int8_t v : half.sample.data) peak_half = std::max(peak_half, std::abs(int(v)));
    EXPECT_GE(peak_full, 120) << name;
    EXPECT_NEAR(peak_half, peak_full / 2.0, 1.0) << name;
    // Too much gain clips at the 8-bit limits instead of wrapping around.
    for (size_t i = 0; i < full.sample.data.size(); ++i)
      if (full.sample.data[i] > 60) {
        ASSERT_GT(over.sample.data[i], 100) << name << " at " << i;
      }
  }
}
