// The voice: the board's own recording (speech.wav, any rate, any number of
// channels, 8 to 32 bits or float), made into the speech module's sample:
// one channel, 8-bit signed, at the rate the module plays it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/board/problems.h"

namespace board {

constexpr int kSpeechRate = 10463;        // Hz, what period 339 plays at on a PAL clock
constexpr int kSpeechSamples = 65500;     // the module's one sample
constexpr double kLeadInSeconds = 0.25;   // silence kept before the first word
constexpr double kTailSeconds = 0.25;     // and after the last
constexpr double kSilence = 2.0 / 128.0;  // below this a sample counts as silence

// The sample (at most 65500 bytes, not padded); empty with a problem when
// the file is not a WAV this reads, or the words last too long.
std::vector<int8_t> speech_from_wav(std::span<const uint8_t> wav, const std::string& file, Problems* problems);

// Resampling one channel from rate `from` to rate `to` (Hz) with a windowed
// sinc low-pass, so nothing above the new rate's half folds back.
std::vector<float> resample(const std::vector<float>& in, int from, int to);

}  // namespace board
