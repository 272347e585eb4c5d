// Writer for the Composer 669 module format: the "if" signature, a 108-byte
// message, sample count, pattern count, loop order, a 128-byte order list
// ended by 0xFF, the tempo and break lists (128 bytes each), 25-byte sample
// headers, patterns of 64 rows x 8 channels x 3 bytes, then 8-bit unsigned
// sample data. Multi-byte numbers are little endian.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sound {

inline constexpr int k669Channels = 8;
inline constexpr int k669Rows = 64;
inline constexpr int k669HeaderBytes = 0x1F1;  // 497
inline constexpr int k669SampleHeaderBytes = 25;
inline constexpr int k669PatternBytes = 64 * 8 * 3;
inline constexpr uint32_t k669NoLoopEnd = 0xFFFFF;  // loop end of a sample that does not loop

struct C669Sample {
  std::string name;          // up to 12 characters (13 bytes with the zero)
  std::vector<int8_t> data;  // signed here, stored unsigned
  bool loops = false;
  uint32_t loop_start = 0;  // bytes
  uint32_t loop_end = 0;    // bytes, one past the loop's last byte
};

// One cell. A note always comes with its sample and volume; a volume alone
// may change a playing note; `command` < 0 means no effect.
struct C669Event {
  int note = -1;     // 0..63, or -1 for none
  int sample = 0;    // 0..63, with a note
  int volume = -1;   // 0..15, or -1 for none (a note without one gets 15)
  int command = -1;  // 0..15, or -1
  int param = 0;     // 0..15
};

using C669Pattern = std::array<C669Event, k669Rows * k669Channels>;  // row-major

struct C669Module {
  std::string message;                // up to 108 characters: 3 lines of 36
  uint8_t loop_order = 0;             // order position to go on at after the end
  std::vector<C669Sample> samples;    // up to 64
  std::vector<C669Pattern> patterns;  // up to 128
  std::vector<uint8_t> tempo;         // ticks per row, one per pattern, 1..15
  std::vector<uint8_t> breaks;        // last row played, one per pattern, 0..63
  std::vector<uint8_t> orders;        // 1..127 pattern numbers
};

// The module file's bytes; throws std::invalid_argument when a field does not
// fit the format.
std::vector<uint8_t> write_669(const C669Module& module);

inline C669Event& cell(C669Pattern& p, int row, int channel) { return p[row * k669Channels + channel]; }
inline const C669Event& cell(const C669Pattern& p, int row, int channel) { return p[row * k669Channels + channel]; }

}  // namespace sound
