// The two module writers: byte layout, what libxmp reads back, and the
// fields they refuse.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "assets/sound/c669_format.h"
#include "assets/sound/mod_format.h"
#include "tests/assets_sound/xmp_util.h"

using namespace sound;
using sound_test::Xmp;

namespace {

// MOD words are stored high byte first, so the bytes 0x01 0xAC read as 428.
uint16_t be16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
// 669 header numbers are stored low byte first. Each byte is widened before its shift, so a top
// byte of 0x80 or more never lands in the sign bit of an int.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Two samples (the second looped), two patterns, three orders.
ModModule small_mod() {
  ModModule m;
  m.title = "TEST TUNE";
  m.samples[0].name = "one shot";
  m.samples[0].data.assign(100, 10);
  m.samples[0].volume = 40;
  m.samples[1].name = "looped";
  m.samples[1].data.assign(64, -20);
  m.samples[1].volume = 64;
  m.samples[1].finetune = 3;
  // The loop is given in bytes, while the file counts two-byte words: 16 and 32 are written as 8
  // and 16. It ends at byte 48 of 64, which leaves room for a loop that is inside the data but not
  // at its end.
  m.samples[1].loop_start = 16;
  m.samples[1].loop_length = 32;
  m.patterns.resize(2);
  // The period 428 is 0x1AC, which needs more than eight bits, so the layout test sees it split
  // over two bytes of the cell.
  cell(m.patterns[0], 0, 0) = ModNote{1, 428, 0xC, 0x30};
  cell(m.patterns[1], 5, 3) = ModNote{2, 214, 0, 0};
  m.orders = {0, 1, 0};
  m.restart = 1;
  return m;
}

// Two samples, one played once and one looped up to its last byte, two patterns and four orders.
// The cells cover a full note, a volume alone and the last cell of a pattern; -1 stands for a
// note, volume or effect that is absent.
C669Module small_669() {
  C669Module m;
  m.message = "a short message";
  C669Sample once;
  once.name = "once";
  // The two fill values, -128 and 5, show the shift from signed to unsigned bytes at its lowest
  // end and near its middle.
  once.data.assign(300, -128);
  C669Sample loop;
  loop.name = "loop";
  loop.data.assign(1000, 5);
  loop.loops = true;
  loop.loop_start = 200;
  loop.loop_end = 1000;
  m.samples = {once, loop};
  m.patterns.resize(2);
  cell(m.patterns[0], 0, 0) = C669Event{24, 1, 12, -1, 0};
  cell(m.patterns[0], 1, 0) = C669Event{-1, 0, 3, -1, 0};
  cell(m.patterns[1], 63, 7) = C669Event{63, 0, -1, 4, 2};
  // Tempo and break have one entry for each pattern, not for each order. A break is the last row
  // played, so 63 plays the whole pattern and 31 stops it after 32 rows.
  m.tempo = {4, 6};
  m.breaks = {63, 31};
  m.orders = {0, 1, 1, 0};
  return m;
}

}  // namespace

TEST(ModWriter, LaysOutHeaderPatternsAndSamples) {
  auto b = write_mod(small_mod());
  // The samples follow the patterns without padding: 100 + 64 bytes.
  ASSERT_EQ(b.size(), size_t(kModHeaderBytes + 2 * kModPatternBytes + 100 + 64));
  EXPECT_EQ(std::string(b.begin(), b.begin() + 9), "TEST TUNE");
  EXPECT_EQ(b[9], 0);
  // Sample 2's header at 20 + 30: length, finetune, volume, loop in words.
  EXPECT_EQ(std::string(b.begin() + 50, b.begin() + 56), "looped");
  // The length field is 22 bytes into the header at 50 and counts words: 64 bytes are 32.
  EXPECT_EQ(be16(b, 72), 32);
  EXPECT_EQ(b[74], 3);
  EXPECT_EQ(b[75], 64);
  EXPECT_EQ(be16(b, 76), 8);
  EXPECT_EQ(be16(b, 78), 16);
  // An unused slot: no length, no volume, the one-word "no loop".
  EXPECT_EQ(be16(b, 20 + 30 * 30 + 22), 0);
  EXPECT_EQ(b[20 + 30 * 30 + 25], 0);
  EXPECT_EQ(be16(b, 20 + 30 * 30 + 28), 1);
  // After the 31 sample headers of 30 bytes (20 + 930 = 950) come the number of orders, the
  // restart position and 128 order bytes, which end where the tag at 1080 begins.
  EXPECT_EQ(b[950], 3);
  EXPECT_EQ(b[951], 1);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 952, b.begin() + 956), (std::vector<uint8_t>{0, 1, 0, 0}));
  EXPECT_EQ(std::string(b.begin() + 1080, b.begin() + 1084), "M.K.");
  // Cell: sample high nibble + period high nibble, period low, sample low +
  // effect, parameter.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1084, b.begin() + 1088), (std::vector<uint8_t>{0x01, 0xAC, 0x1C, 0x30}));
  // Second pattern, row 5, channel 3: a row holds four cells of four bytes, so the cell is number
  // 23 of its pattern.
  size_t cell2 = 1084 + 1024 + (5 * 4 + 3) * 4;
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + cell2, b.begin() + cell2 + 4),
            (std::vector<uint8_t>{0x00, 0xD6, 0x20, 0x00}));
  // Sample data starts after both patterns, and the second sample directly after the 100 bytes of
  // the first.
  EXPECT_EQ(b[1084 + 2048], 10);
  EXPECT_EQ(int8_t(b[1084 + 2048 + 100]), -20);
}

TEST(ModWriter, LibxmpReadsItBack) {
  Xmp x;
  ASSERT_TRUE(x.load(write_mod(small_mod())));
  xmp_module* mod = x.module();
  EXPECT_STREQ(mod->name, "TEST TUNE");
  EXPECT_EQ(mod->chn, 4);
  EXPECT_EQ(mod->pat, 2);
  EXPECT_EQ(mod->len, 3);
  EXPECT_EQ(mod->xxo[1], 1);
  EXPECT_EQ(mod->xxs[0].len, 100);
  EXPECT_FALSE(mod->xxs[0].flg & XMP_SAMPLE_LOOP);
  EXPECT_EQ(mod->xxs[1].len, 64);
  EXPECT_TRUE(mod->xxs[1].flg & XMP_SAMPLE_LOOP);
  EXPECT_EQ(mod->xxs[1].lps, 16);
  // libxmp gives the loop's end, not its length: 16 + 32.
  EXPECT_EQ(mod->xxs[1].lpe, 48);
  // A pattern lists one track number per channel, and the track holds the rows, so the channel
  // picks the index and the row picks the event.
  const xmp_event& e = mod->xxt[mod->xxp[0]->index[0]]->event[0];
  EXPECT_EQ(e.ins, 1);
  EXPECT_EQ(e.fxt, 0x0C);
  EXPECT_EQ(e.fxp, 0x30);
  const xmp_event& e2 = mod->xxt[mod->xxp[1]->index[3]]->event[5];
  EXPECT_EQ(e2.ins, 2);
  EXPECT_EQ(e2.note, e.note + 12);  // period 214 is an octave above 428
}

// Each case spoils one field of a module that is otherwise valid, so the throw can only come from
// that field. Most values lie just past the limit, such as 65 for a volume that may be 64. The
// oversized sample has an even length, 131074, so that the check for odd lengths cannot be what
// refuses it.
TEST(ModWriter, RefusesFieldsThatDoNotFit) {
  const std::vector<std::pair<const char*, std::function<void(ModModule&)>>> cases = {
      {"title of 21 characters", [](ModModule& m) { m.title = std::string(21, 'x'); }},
      {"sample name of 23", [](ModModule& m) { m.samples[0].name = std::string(23, 'x'); }},
      {"odd sample length", [](ModModule& m) { m.samples[0].data.resize(101); }},
      {"sample over 128 KiB", [](ModModule& m) { m.samples[0].data.resize(131074); }},
      {"volume 65", [](ModModule& m) { m.samples[0].volume = 65; }},
      {"loop past the data", [](ModModule& m) { m.samples[1].loop_length = 50; }},
      {"no orders", [](ModModule& m) { m.orders.clear(); }},
      {"129 orders", [](ModModule& m) { m.orders.assign(129, 0); }},
      {"order past the patterns", [](ModModule& m) { m.orders[0] = 2; }},
      {"sample number 32", [](ModModule& m) { cell(m.patterns[0], 0, 0).sample = 32; }},
      {"period over 12 bits", [](ModModule& m) { cell(m.patterns[0], 0, 0).period = 0x1000; }},
  };
  for (const auto& [name, spoil] : cases) {
    // A fresh module for each case keeps one spoiled field from hiding the next.
    ModModule m = small_mod();
    spoil(m);
    EXPECT_THROW(write_mod(m), std::invalid_argument) << name;
  }
}

TEST(C669Writer, LaysOutHeaderPatternsAndSamples) {
  auto b = write_669(small_669());
  // 25 bytes of header for each of the two samples, and 300 + 1000 bytes of sample data.
  ASSERT_EQ(b.size(), size_t(k669HeaderBytes + 2 * 25 + 2 * k669PatternBytes + 1300));
  EXPECT_EQ(b[0], 'i');
  EXPECT_EQ(b[1], 'f');
  EXPECT_EQ(std::string(b.begin() + 2, b.begin() + 17), "a short message");
  EXPECT_EQ(b[109], ' ');  // the message is padded with blanks
  EXPECT_EQ(b[110], 2);    // samples
  EXPECT_EQ(b[111], 2);    // patterns
  EXPECT_EQ(b[112], 0);    // loop order
  // The order list has 128 bytes from 113 to 240, and 0xFF fills what the song does not use. The
  // tempo list (241) and the break list (369) are as long.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 113, b.begin() + 118), (std::vector<uint8_t>{0, 1, 1, 0, 0xFF}));
  EXPECT_EQ(b[240], 0xFF);
  EXPECT_EQ(b[241], 4);
  EXPECT_EQ(b[242], 6);
  EXPECT_EQ(b[243], 6);  // unused tempo entries repeat the last one
  EXPECT_EQ(b[369], 63);
  EXPECT_EQ(b[370], 31);
  // Sample headers: 13-byte name, length, loop start, loop end.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[497])), "once");
  EXPECT_EQ(le32(b, 497 + 13), 300u);
  EXPECT_EQ(le32(b, 497 + 17), 0u);
  EXPECT_EQ(le32(b, 497 + 21), k669NoLoopEnd);
  EXPECT_EQ(le32(b, 522 + 13), 1000u);
  EXPECT_EQ(le32(b, 522 + 17), 200u);
  EXPECT_EQ(le32(b, 522 + 21), 1000u);
  // Patterns start after the two 25-byte sample headers. A cell takes three bytes and a row eight
  // cells, so row 1 begins 24 bytes further on.
  const size_t p0 = 497 + 50;
  // Note 24, sample 1, volume 12; a volume alone; an empty cell.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + p0, b.begin() + p0 + 3), (std::vector<uint8_t>{0x60, 0x1C, 0xFF}));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + p0 + 24, b.begin() + p0 + 27), (std::vector<uint8_t>{0xFE, 0x03, 0xFF}));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + p0 + 3, b.begin() + p0 + 6), (std::vector<uint8_t>{0xFF, 0x00, 0xFF}));
  // Last cell of pattern 2: note 63, sample 0, full volume, effect 4 param 2.
  const size_t last = p0 + 2 * k669PatternBytes - 3;
  // A note whose volume is -1 is written with the loudest volume, 15.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + last, b.begin() + last + 3), (std::vector<uint8_t>{0xFC, 0x0F, 0x42}));
  // Samples unsigned: -128 is 0, 5 is 133.
  EXPECT_EQ(b[p0 + 2 * k669PatternBytes], 0);
  EXPECT_EQ(b[p0 + 2 * k669PatternBytes + 300], 133);
}

TEST(C669Writer, LibxmpReadsItBack) {
  Xmp x;
  ASSERT_TRUE(x.load(write_669(small_669())));
  xmp_module* mod = x.module();
  EXPECT_EQ(mod->chn, 8);
  EXPECT_EQ(mod->pat, 2);
  EXPECT_EQ(mod->len, 4);
  EXPECT_EQ(mod->ins, 2);
  EXPECT_EQ(mod->xxs[0].len, 300);
  EXPECT_FALSE(mod->xxs[0].flg & XMP_SAMPLE_LOOP);
  EXPECT_EQ(mod->xxs[1].len, 1000);
  EXPECT_TRUE(mod->xxs[1].flg & XMP_SAMPLE_LOOP);
  EXPECT_EQ(mod->xxs[1].lps, 200);
  EXPECT_EQ(mod->xxs[1].lpe, 1000);
  const xmp_event& e = mod->xxt[mod->xxp[0]->index[0]]->event[0];
  // libxmp counts notes, instruments and volumes from 1 and keeps 0 for "none", hence the added
  // ones: note 24 lies 36 semitones up, sample 1 is instrument 2, and volume 12 of 15 becomes 49.
  EXPECT_EQ(e.note, 1 + 36 + 24);
  EXPECT_EQ(e.ins, 2);
  EXPECT_EQ(e.vol, 12 * 4 + 1);
  const xmp_event& v = mod->xxt[mod->xxp[0]->index[0]]->event[1];
  EXPECT_EQ(v.note, 0);
  EXPECT_EQ(v.vol, 3 * 4 + 1);
  // Pattern 2 breaks after row 31: one play of the song is 64 + 32 + 32 + 64
  // rows at 4, 6, 6 and 4 ticks of 2.5/78 s.
  xmp_start_player(x.ctx, 8000, XMP_FORMAT_MONO);
  xmp_frame_info fi;
  xmp_get_frame_info(x.ctx, &fi);
  // 896 ticks make about 28718 ms. The tolerance of 20 ms is less than one tick (32 ms), so a
  // single tick too many or too few fails.
  EXPECT_NEAR(fi.total_time, (64 * 4 + 32 * 6 + 32 * 6 + 64 * 4) * 2500.0 / 78, 20);
  xmp_end_player(x.ctx);
}

// As for the MOD writer, one field is spoiled at a time. The limits follow from the packing: six
// bits for note and sample, four for volume and parameter. The loop from 996 to 1000 lies inside
// the data and is refused for its shortness alone, and loop order 4 is one past the last of four
// orders.
TEST(C669Writer, RefusesFieldsThatDoNotFit) {
  const std::vector<std::pair<const char*, std::function<void(C669Module&)>>> cases = {
      {"message of 109", [](C669Module& m) { m.message = std::string(109, 'x'); }},
      {"sample name of 13", [](C669Module& m) { m.samples[0].name = std::string(13, 'x'); }},
      {"65 samples", [](C669Module& m) { m.samples.resize(65); }},
      {"loop end past the data", [](C669Module& m) { m.samples[1].loop_end = 1001; }},
      {"loop of 4 bytes", [](C669Module& m) { m.samples[1].loop_start = 996; }},
      {"tempo 0", [](C669Module& m) { m.tempo[0] = 0; }},
      {"tempo 16", [](C669Module& m) { m.tempo[1] = 16; }},
      {"break 64", [](C669Module& m) { m.breaks[0] = 64; }},
      {"tempo list too short", [](C669Module& m) { m.tempo.pop_back(); }},
      {"128 orders", [](C669Module& m) { m.orders.assign(128, 0); }},
      {"order past the patterns", [](C669Module& m) { m.orders[1] = 2; }},
      {"loop order past the list", [](C669Module& m) { m.loop_order = 4; }},
      {"note 64", [](C669Module& m) { cell(m.patterns[0], 0, 0).note = 64; }},
      {"sample 64", [](C669Module& m) { cell(m.patterns[0], 0, 0).sample = 64; }},
      {"volume 16", [](C669Module& m) { cell(m.patterns[0], 1, 0).volume = 16; }},
      {"effect param 16", [](C669Module& m) { cell(m.patterns[1], 63, 7).param = 16; }},
  };
  for (const auto& [name, spoil] : cases) {
    C669Module m = small_669();
    spoil(m);
    EXPECT_THROW(write_669(m), std::invalid_argument) << name;
  }
}
