/*
 * Turns interleaved samples into one weighted power per frame, then averages stretches of those
 * powers into loudness figures. k_weighted filters the whole recording once; the two measures only
 * read its squares, so they can run in any order and over any window. The filters start from rest
 * at the first sample, so a later window carries the filter state left by the frames before it.
 */
#include "tests/assets_sound/loudness.h"

#include <algorithm>
#include <cmath>

namespace sound_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older value moves first: x2 must take x1 before x1 takes the new input.
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// The two stages of the K filter at any rate: a +4 dB shelf over 1.7 kHz (the
// head) and a high-pass at 38 Hz.
Biquad head_shelf(int rate_hz) {
  const double a = std::pow(10.0, 3.99984385397 / 40), w = 2 * kPi * 1681.974450955533 / rate_hz;
  const double c = std::cos(w), alpha = std::sin(w) / (2 * 0.7071752369554193), s = 2 * std::sqrt(a) * alpha;
  const double a0 = (a + 1) - (a - 1) * c + s;
  return {a * ((a + 1) + (a - 1) * c + s) / a0, -2 * a * ((a - 1) + (a + 1) * c) / a0,
          a * ((a + 1) + (a - 1) * c - s) / a0, 2 * ((a - 1) - (a + 1) * c) / a0, ((a + 1) - (a - 1) * c - s) / a0};
}

Biquad low_cut(int rate_hz) {
  const double w = 2 * kPi * 38.13547087613982 / rate_hz, c = std::cos(w),
               alpha = std::sin(w) / (2 * 0.5003270373253953), a0 = 1 + alpha;
  return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

// The floor keeps log10 away from zero: silence reads -200.691, below every gate.
double lufs(double mean_square) { return -0.691 + 10 * std::log10(std::max(mean_square, 1e-20)); }

}  // namespace

Weighted k_weighted(const std::vector<int16_t>& samples, int rate_hz, int channels) {
  // The division drops an incomplete last frame: 5 samples in 2 channels give 2 frames. channels
  // must not be 0.
  Weighted w{rate_hz, channels, std::vector<double>(samples.size() / size_t(channels), 0.0)};
  for (int ch = 0; ch < channels; ++ch) {
    // Each channel needs fresh filters, since their state is that channel's past.
    Biquad shelf = head_shelf(rate_hz), cut = low_cut(rate_hz);
    for (size_t f = 0; f < w.squares.size(); ++f) {
      const double z = cut.run(shelf.run(samples[f * size_t(channels) + size_t(ch)] / 32768.0));
      w.squares[f] += z * z;
    }
  }
  return w;
}

double integrated_lufs(const Weighted& w, size_t from, size_t to) {
  if (to == 0 || to > w.squares.size()) to = w.squares.size();
  // At 48000 Hz a block is 19200 frames and starts every 4800, so neighbours share three quarters.
  const size_t block = size_t(w.rate_hz) * 4 / 10, hop = block / 4;
  std::vector<double> blocks;
  for (size_t at = from; at + block <= to; at += hop) {
    double sum = 0;
    for (size_t f = at; f < at + block; ++f) sum += w.squares[f];
    blocks.push_back(sum / double(block));
  }
  const auto gated_mean = [&](double gate) {
    double sum = 0;
    size_t n = 0;
    for (double b : blocks)
      if (lufs(b) > gate) sum += b, ++n;
    return n ? sum / double(n) : 0.0;
  };
  // If the blocks over -70 average -20, the second pass keeps those over -30. With none over -70
  // the mean is 0, and max falls back to -70.
  const double relative_gate = lufs(gated_mean(-70)) - 10;
  return lufs(gated_mean(std::max(-70.0, relative_gate)));
}

double short_term_lufs(const Weighted& w, size_t end) {
  end = std::min(end, w.squares.size());
  // Near the start the window shrinks to the frames there are, and the sum is divided by that
  // smaller count.
  const size_t window = std::min(end, size_t(w.rate_hz) * 3);
  double sum = 0;
  for (size_t f = end - window; f < end; ++f) sum += w.squares[f];
  return lufs(window ? sum / double(window) : 0);
}

}  // namespace sound_test
