#include "tests/board/xm_writer.h"

#include <cstring>
#include <string>

namespace board_test {
namespace {

void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(x & 0xFF);
  v.push_back((x >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}
void text(std::vector<uint8_t>& v, const std::string& s, size_t n) {
  for (size_t i = 0; i < n; ++i) v.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

}  // namespace

std::vector<uint8_t> write_xm(const std::vector<uint8_t>& notes) {
  std::vector<uint8_t> v;
  text(v, "Extended Module: ", 17);
  text(v, "test board tune", 20);
  v.push_back(0x1A);
  text(v, "board kit test", 20);
  put16(v, 0x0104);
  put32(v, 276);     // header size from this field on
  put16(v, 1);       // song length
  put16(v, 0);       // restart position
  put16(v, 2);       // channels
  put16(v, 1);       // patterns
  put16(v, 1);       // instruments
  put16(v, 1);       // linear frequencies
  put16(v, 6);       // ticks a row
  put16(v, 125);     // BPM
  text(v, "", 256);  // order table: pattern 0

  // The pattern, packed: 0x80 alone is an empty cell, 0x83 a note and instrument.
  std::vector<uint8_t> cells;
  for (int row = 0; row < 64; ++row) {
    const uint8_t note = row % 8 == 0 && !notes.empty() ? notes[(row / 8) % notes.size()] : 0;
    if (note != 0) {
      cells.push_back(0x83);
      cells.push_back(note);
      cells.push_back(1);
    } else {
      cells.push_back(0x80);
    }
    cells.push_back(0x80);
  }
  put32(v, 9);  // pattern header length
  v.push_back(0);
  put16(v, 64);
  put16(v, static_cast<uint32_t>(cells.size()));
  v.insert(v.end(), cells.begin(), cells.end());

  // The instrument: one sample, no envelopes.
  const size_t inst = v.size();
  put32(v, 263);
  text(v, "square", 22);
  v.push_back(0);
  put16(v, 1);
  put32(v, 40);     // sample header size
  text(v, "", 96);  // every note plays sample 0
  text(v, "", 48 + 48);
  text(v, "", 2 + 6 + 2);
  text(v, "", 4);  // vibrato
  put16(v, 0);     // fadeout
  put16(v, 0);
  v.resize(inst + 263, 0);

  // The sample: 64 bytes of square wave, looped forward, stored as deltas.
  constexpr int kLen = 64;
  put32(v, kLen);
  put32(v, 0);
  put32(v, kLen);
  v.push_back(48);   // volume
  v.push_back(0);    // finetune
  v.push_back(1);    // forward loop, 8-bit
  v.push_back(128);  // panning
  v.push_back(0);    // relative note
  v.push_back(0);
  text(v, "square", 22);
  int8_t prev = 0;
  for (int i = 0; i < kLen; ++i) {
    const int8_t s = i < kLen / 2 ? 80 : -80;
    v.push_back(static_cast<uint8_t>(static_cast<int8_t>(s - prev)));
    prev = s;
  }
  return v;
}

}  // namespace board_test
