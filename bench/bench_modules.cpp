// bench_modules: writes the modules the player comparison plays, each made by
// our own writers: a Composer 669 with all eight channels busy on every row,
// a 31-instrument four-channel module, and a two-channel XM.
//
//   bench_modules FOLDER    (writes busy.669, four.mod and two.xm)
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
  for (int p = 0; p < 4; ++p) {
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

bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string error;
  if (pc::write_whole_file(path, bytes, &error)) return true;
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
  const std::vector<uint8_t> notes = {49, 53, 56, 61, 49, 56, 53, 61};
  return write(folder + "/busy.669", sound::write_669(busy_669())) &&
                 write(folder + "/four.mod", sound::write_mod(four_mod())) &&
                 write(folder + "/two.xm", board_test::write_xm(notes))
             ? 0
             : 1;
}
