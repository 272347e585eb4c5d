// bench_modules: writes the modules the player comparison plays, each made by
// our own writers: a Composer 669 with all eight channels busy on every row,
// a 31-instrument four-channel module, a Scream Tracker 3 module of eight
// channels and a two-channel XM.
//
//   bench_modules FOLDER    (writes busy.669, four.mod, eight.s3m and two.xm)
#include <cstdio>
#include <string>
#include <vector>

#include "assets/sound/c669_format.h"
#include "assets/sound/mod_format.h"
#include "assets/sound/synth.h"
#include "host/whole_file.h"
#include "tests/board/xm_writer.h"

namespace {

const char* const kRecipes[] = {"bass", "pad_minor", "lead", "arp", "kick", "snare", "hat", "open_hat"};

// Every channel plays on every row: channel c an instrument of its own, its
// notes walking up a scale from a root of its own.
sound::C669Module busy_669() {
  sound::C669Module m;
  m.message = "busy: eight channels on every row";
  for (const char* r : kRecipes) m.samples.push_back(sound::make_instrument(r, 0.7).sample);
  const int scale[] = {0, 2, 3, 5, 7, 8, 10, 12};
  // Eight patterns of 64 rows at four ticks a row: 41 seconds.
  for (int p = 0; p < 8; ++p) {
    sound::C669Pattern pattern;
    for (int row = 0; row < sound::k669Rows; ++row)
      for (int c = 0; c < sound::k669Channels; ++c) {
        sound::C669Event& e = sound::cell(pattern, row, c);
        e.note = 12 + c * 3 + scale[(row + p + c) % 8];
        e.sample = c;
        e.volume = 10 + (row + c) % 6;
      }
    m.patterns.push_back(pattern);
    m.tempo.push_back(4);
    m.breaks.push_back(63);
    m.orders.push_back(static_cast<uint8_t>(p));
  }
  return m;
}

// Four channels of looped and one-shot instruments, a note on every row.
sound::ModModule four_mod() {
  sound::ModModule m;
  m.title = "four channels";
  const char* const recipes[] = {"bass", "lead", "pad_major", "kick"};
  for (int i = 0; i < 4; ++i) {
    const sound::C669Sample s = sound::make_instrument(recipes[i], 0.7).sample;
    sound::ModSample& out = m.samples[i];
    out.name = recipes[i];
    out.data = s.data;
    if (out.data.size() % 2 != 0) out.data.push_back(0);
    out.volume = 64;
    if (s.loops) {
      out.loop_start = s.loop_start & ~1u;
      out.loop_length = static_cast<uint32_t>((s.loop_end - out.loop_start) & ~1u);
    }
  }
  const uint16_t periods[] = {428, 381, 339, 320, 285, 254, 226, 214};  // C-2 up to C-3
  for (int p = 0; p < 4; ++p) {
    sound::ModPattern pattern{};
    for (int row = 0; row < sound::kModRows; ++row)
      for (int c = 0; c < sound::kModChannels; ++c) {
        sound::ModNote& n = sound::cell(pattern, row, c);
        n.sample = static_cast<uint8_t>(c + 1);
        n.period = periods[(row + p * 3 + c * 2) % 8];
      }
    m.patterns.push_back(pattern);
    m.orders.push_back(static_cast<uint8_t>(p));
  }
  m.restart = 0;
  return m;
}

// A Scream Tracker 3 module (.s3m): eight channels, each an instrument of
// its own walking a scale on every row, eight patterns at speed 6 and 125
// BPM (61 seconds); 8-bit unsigned samples, little-endian numbers, parts
// placed at 16-byte paragraphs.
std::vector<uint8_t> eight_s3m() {
  constexpr int kChannels = 8, kPatterns = 8, kRows = 64;
  std::vector<uint8_t> out;
  auto u8 = [&](int v) { out.push_back(static_cast<uint8_t>(v)); };
  auto u16 = [&](int v) {
    u8(v & 0xFF);
    u8(v >> 8 & 0xFF);
  };
  auto u32 = [&](uint32_t v) {
    u16(static_cast<int>(v & 0xFFFF));
    u16(static_cast<int>(v >> 16));
  };
  auto text = [&](const std::string& t, size_t n) {
    for (size_t i = 0; i < n; ++i) u8(i < t.size() ? t[i] : 0);
  };
  auto pad = [&] {
    while (out.size() % 16 != 0) u8(0);
  };
  auto put16 = [&](size_t at, size_t v) {
    out[at] = static_cast<uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<uint8_t>(v >> 8 & 0xFF);
  };
  std::vector<sound::C669Sample> samples;
  for (const char* r : kRecipes) samples.push_back(sound::make_instrument(r, 0.7).sample);
  // Header.
  text("eight: a scale on each channel", 28);
  u8(0x1A);
  u8(16);  // a module
  u16(0);
  u16(kPatterns);                         // orders
  u16(static_cast<int>(samples.size()));  // instruments
  u16(kPatterns);                         // patterns
  u16(0);                                 // flags
  u16(0x1320);                            // made by: Scream Tracker 3.20
  u16(2);                                 // unsigned samples
  text("SCRM", 4);
  u8(64);    // global volume
  u8(6);     // speed
  u8(125);   // tempo
  u8(0xB0);  // master volume, stereo
  u8(16);    // click removal
  u8(0);     // no default pannings
  text("", 8);
  u16(0);  // no special data
  for (int c = 0; c < 32; ++c) u8(c < kChannels ? (c % 2 == 0 ? c / 2 : 8 + c / 2) : 255);
  for (int p = 0; p < kPatterns; ++p) u8(p);
  const size_t instrument_pointers = out.size();
  for (size_t i = 0; i < samples.size(); ++i) u16(0);
  const size_t pattern_pointers = out.size();
  for (int p = 0; p < kPatterns; ++p) u16(0);
  // Instruments, each followed later by its sample data.
  std::vector<size_t> memseg_at;
  for (size_t i = 0; i < samples.size(); ++i) {
    pad();
    put16(instrument_pointers + 2 * i, out.size() / 16);
    const sound::C669Sample& smp = samples[i];
    u8(1);  // a sample
    text(kRecipes[i], 12);
    memseg_at.push_back(out.size());
    u8(0);
    u16(0);  // where its data lies, filled in below
    u32(static_cast<uint32_t>(smp.data.size()));
    u32(smp.loops ? smp.loop_start : 0);
    u32(smp.loops ? smp.loop_end : 0);
    u8(48);  // volume
    u8(0);
    u8(0);  // not packed
    u8(smp.loops ? 1 : 0);
    u32(8363);
    text("", 12);
    text(kRecipes[i], 28);
    text("SCRS", 4);
  }
  // Patterns: every channel a note on every row, in packed form.
  const int scale[] = {0, 2, 3, 5, 7, 8, 10, 12};
  for (int p = 0; p < kPatterns; ++p) {
    pad();
    put16(pattern_pointers + 2 * static_cast<size_t>(p), out.size() / 16);
    const size_t length_at = out.size();
    u16(0);
    for (int row = 0; row < kRows; ++row) {
      for (int c = 0; c < kChannels; ++c) {
        const int note = 24 + c * 3 + scale[(row + p + c) % 8];
        u8(c | 32 | 64);
        u8((note / 12) << 4 | note % 12);
        u8(c + 1);
        u8(32 + (row + c) % 6 * 4);
      }
      u8(0);
    }
    put16(length_at, out.size() - length_at);
  }
  for (size_t i = 0; i < samples.size(); ++i) {
    pad();
    const size_t para = out.size() / 16;
    out[memseg_at[i]] = static_cast<uint8_t>(para >> 16);
    put16(memseg_at[i] + 1, para & 0xFFFF);
    for (const int8_t v : samples[i].data) u8(static_cast<uint8_t>(v) ^ 0x80);
  }
  return out;
}

// The test boards' XM, its one pattern played four times by its order list
// (the song length at byte 64, the orders from byte 80): 31 seconds.
std::vector<uint8_t> two_xm() {
  std::vector<uint8_t> xm = board_test::write_xm({49, 53, 56, 61, 49, 56, 53, 61});
  xm[64] = 4;
  xm[65] = 0;
  for (int i = 0; i < 4; ++i) xm[80 + static_cast<size_t>(i)] = 0;
  return xm;
}

bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string error;
  if (host::write_whole_file(path, bytes, &error)) return true;
  std::fprintf(stderr, "bench_modules: %s\n", error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_modules FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  return write(folder + "/busy.669", sound::write_669(busy_669())) &&
                 write(folder + "/four.mod", sound::write_mod(four_mod())) &&
                 write(folder + "/eight.s3m", eight_s3m()) && write(folder + "/two.xm", two_xm())
             ? 0
             : 1;
}
