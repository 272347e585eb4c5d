// The speech module: one 65500-byte sample played once by a single note.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/sound/mod_format.h"

namespace sound {

inline constexpr int kSpeechSampleBytes = 65500;
inline constexpr int kSpeechModuleBytes = kModHeaderBytes + kModPatternBytes + kSpeechSampleBytes;
inline constexpr uint16_t kSpeechPeriod = 339;  // 3546895 / 339 = 10463 Hz on a PAL clock
inline constexpr uint8_t kSpeechRestart = 120;  // beyond the one order: the song ends

// The module around `speech` (8-bit signed, at most 65500 bytes, padded with
// silence); throws std::invalid_argument when the speech is longer.
ModModule speech_module(const std::vector<int8_t>& speech);

}  // namespace sound
