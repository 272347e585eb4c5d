// Small deterministic helpers for the art: a fixed-seed random generator,
// value noise and a few smooth step functions.
#pragma once

#include <cmath>
#include <cstdint>

namespace visual {

// xorshift64*: the same stream for the same seed on every machine.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
    if (s_ == 0) s_ = 1;
  }
  uint64_t next() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return s_ * 0x2545F4914F6CDD1Dull;
  }
  // Uniform in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }

 private:
  uint64_t s_;
};

// Hash of a lattice point to [0, 1).
inline double hash2(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<double>(h & 0xFFFFFF) / 16777216.0;
}

inline double smooth01(double t) { return t * t * (3.0 - 2.0 * t); }

inline double clamp01(double t) { return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t); }

// 0 below e0, 1 above e1, smooth between (e0 may exceed e1 for a falling edge).
inline double smoothstep(double e0, double e1, double x) { return smooth01(clamp01((x - e0) / (e1 - e0))); }

inline double mix(double a, double b, double t) { return a + (b - a) * t; }

// Value noise in [0, 1) on a unit lattice.
inline double value_noise(double x, double y, uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const double tx = smooth01(x - fx), ty = smooth01(y - fy);
  const double a = hash2(ix, iy, seed), b = hash2(ix + 1, iy, seed);
  const double c = hash2(ix, iy + 1, seed), d = hash2(ix + 1, iy + 1, seed);
  return mix(mix(a, b, tx), mix(c, d, tx), ty);
}

// Four octaves of value noise, roughly in [0, 1).
inline double fbm(double x, double y, uint32_t seed) {
  double sum = 0.0, amp = 0.5, norm = 0.0;
  for (int o = 0; o < 4; ++o) {
    sum += amp * value_noise(x, y, seed + static_cast<uint32_t>(o) * 101u);
    norm += amp;
    x *= 2.03;
    y *= 2.03;
    amp *= 0.5;
  }
  return sum / norm;
}

// 1D value noise, for hair strands.
inline double noise1(double x, uint32_t seed) {
  const double fx = std::floor(x);
  const int ix = static_cast<int>(fx);
  return mix(hash2(ix, 0, seed), hash2(ix + 1, 0, seed), smooth01(x - fx));
}

inline double gauss(double x, double y, double sx, double sy) {
  return std::exp(-(x * x) / (sx * sx) - (y * y) / (sy * sy));
}

}  // namespace visual
