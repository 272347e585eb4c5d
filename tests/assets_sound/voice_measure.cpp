/*
 * Measures signed 8-bit speech: where its last audible sample lies, its median pitch and the level
 * of a frequency band. The three functions share no state and only read the samples. Pitch and
 * band level work on overlapping frames, and speech too short for one frame gives 0 Hz or -120 dB.
 */
#include "tests/assets_sound/voice_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sound_test {

double words_end_s(const std::vector<int8_t>& speech, double rate_hz, int threshold) {
  // Holds one past the last loud sample, so silent or empty speech ends at 0 s.
  size_t last = 0;
  for (size_t i = 0; i < speech.size(); ++i)
    if (std::abs(int(speech[i])) > threshold) last = i + 1;
  return last / rate_hz;
}

double median_pitch_hz(const std::vector<int8_t>& speech, double rate_hz) {
  const size_t frame = size_t(0.04 * rate_hz), hop = size_t(0.01 * rate_hz);
  // Lags span pitches of 400 down to 70 Hz: 25 to 142 samples at 10000 Hz.
  const int min_lag = int(rate_hz / 400), max_lag = int(rate_hz / 70);
  // The loudest frame is found first so that the silence limit follows the recording's own level.
  double loudest = 0;
  for (size_t at = 0; at + frame <= speech.size(); at += hop) {
    double e = 0;
    for (size_t i = at; i < at + frame; ++i) e += double(speech[i]) * speech[i];
    loudest = std::max(loudest, e);
  }
  std::vector<double> pitches;
  // The extra max_lag keeps speech[i + lag] inside the data.
  for (size_t at = 0; at + frame + max_lag <= speech.size(); at += hop) {
    double e0 = 0;
    for (size_t i = at; i < at + frame; ++i) e0 += double(speech[i]) * speech[i];
    if (e0 < loudest * 0.02) continue;  // silence and breath
    double best = 0;
    int best_lag = 0;
    for (int lag = min_lag; lag <= max_lag; ++lag) {
      double c = 0, e1 = 0;
      for (size_t i = at; i < at + frame; ++i) {
        c += double(speech[i]) * speech[i + lag];
        e1 += double(speech[i + lag]) * speech[i + lag];
      }
      // Dividing by both energies makes r a likeness of at most 1, whatever the loudness; the
      // small term avoids 0 / 0.
      const double r = c / std::sqrt(e0 * e1 + 1e-9);
      if (r > best) best = r, best_lag = lag;
    }
    if (best < 0.5 || best_lag == 0) continue;
    // The shortest lag within 10 % of the best: the fundamental, not a multiple.
    for (int k = 2; k <= 4; ++k) {
      // Rounded division: 100 gives 50 at k = 2. If that is taken, k = 3 divides the 50, not the
      // 100.
      const int lag = (best_lag + k / 2) / k;
      if (lag < min_lag) break;
      double c = 0, e1 = 0;
      for (size_t i = at; i < at + frame; ++i) {
        c += double(speech[i]) * speech[i + lag];
        e1 += double(speech[i + lag]) * speech[i + lag];
      }
      if (c / std::sqrt(e0 * e1 + 1e-9) > best * 0.9) best_lag = lag;
    }
    pitches.push_back(rate_hz / best_lag);
  }
  if (pitches.empty()) return 0;
  // Only the middle element needs its sorted place; of an even count this is the upper of the two
  // middle ones.
  std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
  return pitches[pitches.size() / 2];
}

double band_level_db(const std::vector<int8_t>& speech, double rate_hz, double lo_hz, double hi_hz) {
  constexpr size_t kFrame = 256;
  constexpr double kPi = 3.14159265358979323846;
  std::vector<double> window(kFrame);
  double window_power = 0;
  for (size_t i = 0; i < kFrame; ++i) {
    window[i] = 0.5 - 0.5 * std::cos(2 * kPi * double(i) / kFrame);
    window_power += window[i] * window[i];
  }
  // Rounds inwards so only bins inside the band count: 300 to 3000 Hz at 10000 Hz gives bins 8 to
  // 76.
  const size_t lo = size_t(std::ceil(lo_hz * kFrame / rate_hz)), hi = size_t(hi_hz * kFrame / rate_hz);
  double sum = 0;
  size_t frames = 0;
  for (size_t at = 0; at + kFrame <= speech.size(); at += kFrame / 2, ++frames)
    for (size_t k = lo; k <= hi && k < kFrame / 2; ++k) {
      double re = 0, im = 0;
      for (size_t i = 0; i < kFrame; ++i) {
        const double v = window[i] * speech[at + i] / 128.0, w = 2 * kPi * double(k * i) / kFrame;
        re += v * std::cos(w);
        im -= v * std::sin(w);
      }
      // One side of the spectrum, as the power of a sine: 2 |X|^2 / sum(w^2) / N.
      sum += 2 * (re * re + im * im) / window_power / kFrame;
    }
  // A full-scale sine has power 1/2, so doubling puts it near 0 dB. The small term sets the floor
  // at -120, the value given for no frames.
  return frames ? 10 * std::log10(sum / double(frames) * 2 + 1e-12) : -120;
}

}  // namespace sound_test
