// The crunched-screen decoder: it never reads past the block nor writes
// outside the cells, and says why it stopped.
#include "ansi/ansi.h"

namespace ansi {
namespace {

// Attribute after one of the colour codes 0..23 or 27.
uint8_t apply_colour_code(uint8_t attr, uint8_t code) {
  // A foreground code replaces the low four bits, keeping background and blink; a background code
  // replaces bits 4 to 6, keeping blink. From 0x07, code 17 gives 0x17 and code 27 then gives
  // 0x97.
  if (code < 16) return static_cast<uint8_t>((attr & 0xF0) | code);
  if (code < 24) return static_cast<uint8_t>((attr & 0x8F) | (code - 16) << 4);
  return static_cast<uint8_t>(attr ^ 0x80);  // 27
}

}  // namespace

void UNCRUNCH(const uint8_t* addr1, std::span<uint8_t> addr2, int16_t blk_len) {
  // A negative length cast to size_t would become a huge block, so it is dropped here.
  if (blk_len <= 0) return;
  uncrunch_checked({addr1, static_cast<size_t>(blk_len)}, addr2);
}

UncrunchResult uncrunch_checked(std::span<const uint8_t> block, std::span<uint8_t> dest) {
  UncrunchResult r;
  size_t row_start = 0, out = 0, i = 0;
  uint8_t attr = 0;
  auto finish = [&](UncrunchStatus status, size_t code_at) {
    // out and attr are captured by reference, so the result shows them as they stand at the stop,
    // after any cells already written.
    r.status = status;
    r.end_offset = out;
    r.code_offset = code_at;
    r.attribute = attr;
    return r;
  };
  // Writes n cells, or as many as fit before the end of dest.
  auto put = [&](uint8_t ch, size_t n) {
    for (size_t k = 0; k < n; ++k) {
      // Code 24 can move out beyond dest, where the subtraction alone would wrap, hence the first
      // test.
      if (out > dest.size() || dest.size() - out < 2) return false;
      dest[out] = ch;
      dest[out + 1] = attr;
      out += 2;
    }
    return true;
  };
  while (i < block.size()) {
    const size_t at = i;
    const uint8_t code = block[i++];
    bool fits = true;
    if (code >= 32) {
      fits = put(code, 1);
    } else if (code < 24 || code == 27) {
      attr = apply_colour_code(attr, code);
    } else if (code == 24) {
      // Counts from the row's start, not from out: after three cells out is 6 and becomes 160.
      // Moving past the end fails only if a cell follows.
      row_start += 160;
      out = row_start;
    } else if (code == 25) {
      if (block.size() - i < 1) return finish(UncrunchStatus::kEndsInsideRun, at);
      fits = put(' ', size_t{block[i++]} + 1);
    } else if (code == 26) {
      if (block.size() - i < 2) return finish(UncrunchStatus::kEndsInsideRun, at);
      const size_t n = size_t{block[i]} + 1;
      const uint8_t ch = block[i + 1];
      i += 2;
      fits = put(ch, n);
    }
    if (!fits) return finish(UncrunchStatus::kPastDestination, at);
  }
  return finish(UncrunchStatus::kOk, 0);
}

const char* describe(UncrunchStatus status) {
  switch (status) {
    case UncrunchStatus::kOk: return "ok";
    case UncrunchStatus::kEndsInsideRun: return "block ends inside a run code";
    case UncrunchStatus::kPastDestination: return "block writes past the end of the screen";
  }
  return "unknown";
}

}  // namespace ansi
