// Measures of a speech sample: where its words end, the median pitch of its
// voiced stretches and how loud a band of it is.
#pragma once

#include <cstdint>
#include <vector>

namespace sound_test {

// Seconds from the start to the last sample louder than `threshold` (of 128).
double words_end_s(const std::vector<int8_t>& speech, double rate_hz, int threshold = 2);

// The median fundamental of the voiced 40 ms frames (autocorrelation peak
// between 70 and 400 Hz, at least half the frame's energy), in Hz; 0 when
// no frame is voiced.
double median_pitch_hz(const std::vector<int8_t>& speech, double rate_hz);

// The power of the band lo_hz..hi_hz over the whole sample, in dB of a
// full-scale sine: 256-sample Hann-windowed frames, half overlapping.
double band_level_db(const std::vector<int8_t>& speech, double rate_hz, double lo_hz, double hi_hz);

}  // namespace sound_test
