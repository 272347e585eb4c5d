// Loudness as broadcasters measure it (ITU-R BS.1770): K-weighted mean
// square in LUFS, over 400 ms blocks gated at -70 LUFS and 10 LU under
// their mean (integrated), or over a 3 s window (short-term).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sound_test {

// Interleaved 16-bit samples of `channels` channels at `rate_hz`, K-weighted
// once so that several windows can be measured.
struct Weighted {
  int rate_hz = 0;
  int channels = 0;
  std::vector<double> squares;  // per frame, the sum over channels of z^2
};
Weighted k_weighted(const std::vector<int16_t>& samples, int rate_hz, int channels);

// The gated loudness of frames [from, to) (to = 0: the end).
double integrated_lufs(const Weighted& w, size_t from = 0, size_t to = 0);

// The loudness of the 3 s that end at frame `end`.
double short_term_lufs(const Weighted& w, size_t end);

}  // namespace sound_test
