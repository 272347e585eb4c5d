// Writer for the 31-instrument, 4-channel "M.K." module format: a 20-byte
// title, 31 sample headers of 30 bytes, song length, restart byte, 128-entry
// order table, "M.K." at byte 1080, 1024-byte patterns, then the samples.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sound {

inline constexpr int kModSamples = 31;
inline constexpr int kModChannels = 4;
inline constexpr int kModRows = 64;
inline constexpr int kModHeaderBytes = 1084;
inline constexpr int kModPatternBytes = 1024;

struct ModSample {
  std::string name;          // up to 22 characters
  std::vector<int8_t> data;  // 8-bit signed, an even number of bytes
  uint8_t finetune = 0;      // 0..15
  uint8_t volume = 0;        // 0..64; 0 for an unused slot
  uint32_t loop_start = 0;   // bytes, even
  uint32_t loop_length = 2;  // bytes, even; 2 means no loop
};

// One cell: sample 0 and period 0 mean none; effect and parameter as stored.
struct ModNote {
  uint8_t sample = 0;
  uint16_t period = 0;
  uint8_t effect = 0;
  uint8_t param = 0;
};

using ModPattern = std::array<ModNote, kModRows * kModChannels>;  // row-major

struct ModModule {
  std::string title;  // up to 20 characters
  std::array<ModSample, kModSamples> samples;
  std::vector<uint8_t> orders;  // 1..128 entries
  uint8_t restart = 127;
  std::vector<ModPattern> patterns;
};

// The module file's bytes; throws std::invalid_argument when a field does not
// fit the format (text too long, odd sample length, too many orders...).
std::vector<uint8_t> write_mod(const ModModule& module);

// The cell at `row` and `channel` (both from 0) of a pattern.
inline ModNote& cell(ModPattern& p, int row, int channel) { return p[row * kModChannels + channel]; }

}  // namespace sound
