#include "assets/sound/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>

namespace sound {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBaseRate = 8363.0;

// A small fixed noise source, so the drums come out the same on every run.
class Noise {
 public:
  double next() {
    state_ = state_ * 1664525u + 1013904223u;
    return double(int32_t(state_)) / 2147483648.0;
  }

 private:
  uint32_t state_ = 0x1991u;
};

// Floats in -1..1 to 8-bit signed, scaled by gain, rounded and limited.
std::vector<int8_t> quantise(const std::vector<double>& v, double gain) {
  std::vector<int8_t> out(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    double s = std::round(v[i] * gain * 127.0);
    out[i] = int8_t(std::clamp(s, -127.0, 127.0));
  }
  return out;
}

// Scales v so that its largest magnitude is 1.
void normalise(std::vector<double>& v) {
  double peak = 0;
  for (double s : v) peak = std::max(peak, std::fabs(s));
  if (peak > 0)
    for (double& s : v) s /= peak;
}

// One voice of an additive tone: `cycles` whole cycles over the loop of n
// samples, harmonics weighted by `amp`(h), h from 1, with phases offset by
// `phase`.
void add_voice(std::vector<double>& v, double cycles, int harmonics,
               const std::function<double(int)>& amp, double phase, double level) {
  const size_t n = v.size();
  for (int h = 1; h <= harmonics; ++h) {
    double a = amp(h) * level;
    if (a == 0) continue;
    double w = 2 * kPi * cycles * h / double(n);
    for (size_t i = 0; i < n; ++i) v[i] += a * std::sin(w * double(i) + phase * h);
  }
}

double saw_amp(int h) { return 1.0 / h; }
double square_amp(int h) { return h % 2 ? 1.0 / h : 0.0; }

// A low-pass roll-off on a harmonic series: full below `corner`, then
// falling by 12 dB per octave.
std::function<double(int)> rolled(std::function<double(int)> base, double corner) {
  return [base, corner](int h) {
    double r = h / corner;
    return base(h) / (1.0 + r * r);
  };
}

// Pulse of duty d: harmonic amplitudes sin(pi h d) / h.
std::function<double(int)> pulse_amp(double duty) {
  return [duty](int h) { return std::sin(kPi * h * duty) / h; };
}

Instrument looped(std::string name, std::vector<double> attack, std::vector<double> loop,
                  double gain, int midi_at_note24) {
  Instrument in;
  in.sample.name = std::move(name);
  std::vector<double> all = std::move(attack);
  size_t start = all.size();
  all.insert(all.end(), loop.begin(), loop.end());
  in.sample.data = quantise(all, gain);
  in.sample.loops = true;
  in.sample.loop_start = uint32_t(start);
  in.sample.loop_end = uint32_t(all.size());
  in.midi_at_note24 = midi_at_note24;
  return in;
}

Instrument one_shot(std::string name, const std::vector<double>& v, double gain, int hit_note) {
  Instrument in;
  in.sample.name = std::move(name);
  in.sample.data = quantise(v, gain);
  in.hit_note = hit_note;
  return in;
}

// Bass: a 256-sample cycle (C1 at 8363 Hz), a saw and a square an octave
// apart, rounded off; the first cycles are brighter for a pluck.
Instrument bass(double gain) {
  const int cycle = 256;
  std::vector<double> loop(cycle * 4, 0.0);
  add_voice(loop, 4, 24, rolled(saw_amp, 6), 0, 1.0);
  add_voice(loop, 4, 12, rolled(square_amp, 4), 0.5, 0.35);
  std::vector<double> attack(cycle * 6, 0.0);
  add_voice(attack, 6, 40, saw_amp, 0, 1.0);
  add_voice(attack, 6, 12, rolled(square_amp, 4), 0.5, 0.35);
  std::vector<double> steady(cycle * 6, 0.0);
  add_voice(steady, 6, 24, rolled(saw_amp, 6), 0, 1.0);
  add_voice(steady, 6, 12, rolled(square_amp, 4), 0.5, 0.35);
  // Cross-fade from bright to round over the attack, ending on the loop's wave.
  for (size_t i = 0; i < attack.size(); ++i) {
    double t = double(i) / attack.size();
    double k = std::exp(-4.0 * t) * (1 - t);
    attack[i] = k * attack[i] + (1 - k) * steady[i];
  }
  double peak = 0;
  for (double s : attack) peak = std::max(peak, std::fabs(s));
  for (double s : loop) peak = std::max(peak, std::fabs(s));
  for (double& s : attack) s /= peak;
  for (double& s : loop) s /= peak;
  return looped("bass", attack, loop, gain, 24);
}

// Chord pads: three detuned pairs of soft saws in just intonation, root at a
// 64-sample cycle (C3). The loop holds 160 root cycles, so the root, either
// third (6/5, 5/4) and the fifth, and their detuned twins, all complete
// whole cycles.
Instrument pad(bool minor, double gain) {
  const int k = 160, cycle = 64;
  std::vector<double> loop(size_t(k) * cycle, 0.0);
  const double third = minor ? 1.2 : 1.25;
  const double ratios[] = {1.0, third, 1.5, 2.0};
  const double levels[] = {1.0, 0.8, 0.8, 0.45};
  int i = 0;
  for (double r : ratios) {
    double cycles = k * r;
    double phase = 0.7 * i;
    add_voice(loop, cycles, 14, rolled(saw_amp, 3), phase, levels[i]);
    add_voice(loop, cycles + 1, 14, rolled(saw_amp, 3), phase + 1.9, levels[i] * 0.8);
    ++i;
  }
  normalise(loop);
  return looped(minor ? "pad minor" : "pad major", {}, loop, gain, 48);
}

// Lead: a pulse of 30 % duty on a 32-sample cycle (C4) with a detuned twin
// for width; the attack adds a bright square that fades into the loop.
Instrument lead(double gain) {
  const int k = 96, cycle = 32;
  std::vector<double> attack(cycle * 48, 0.0), bright(cycle * 48, 0.0), body(cycle * 48, 0.0);
  add_voice(bright, 48, 15, square_amp, 0, 1.0);
  add_voice(body, 48, 14, rolled(pulse_amp(0.3), 7), 0, 1.0);
  add_voice(body, 48.5, 14, rolled(pulse_amp(0.3), 7), 1.3, 0.6);
  for (size_t i = 0; i < attack.size(); ++i) {
    double t = double(i) / attack.size();
    double k2 = std::exp(-5.0 * t) * (1 - t);
    attack[i] = body[i] + 0.7 * k2 * bright[i];
  }
  // The attack's twin ends half a cycle ahead; the loop's twin starts there.
  std::vector<double> loop2(size_t(k) * cycle, 0.0);
  add_voice(loop2, k, 14, rolled(pulse_amp(0.3), 7), 0, 1.0);
  add_voice(loop2, k + 1, 14, rolled(pulse_amp(0.3), 7), 1.3 + kPi, 0.6);
  double peak = 0;
  for (double s : attack) peak = std::max(peak, std::fabs(s));
  for (double s : loop2) peak = std::max(peak, std::fabs(s));
  for (double& s : attack) s /= peak;
  for (double& s : loop2) s /= peak;
  return looped("lead", attack, loop2, gain, 60);
}

// Arpeggio pluck: a square on a 32-sample cycle (C4) with a quick decay and
// a falling brightness; it does not loop.
Instrument arp(double gain) {
  const int cycle = 32, cycles = 260;
  std::vector<double> v(size_t(cycle) * cycles, 0.0);
  std::vector<double> dark(v.size(), 0.0);
  add_voice(v, cycles, 15, square_amp, 0, 1.0);
  add_voice(dark, cycles, 15, rolled(square_amp, 2), 0, 1.0);
  for (size_t i = 0; i < v.size(); ++i) {
    double t = double(i) / kBaseRate;
    double b = std::exp(-t * 14);
    double env = std::exp(-t * 5.5) * std::min(1.0, double(i) / 24.0);
    v[i] = env * (b * v[i] + (1 - b) * dark[i]);
  }
  normalise(v);
  return one_shot("arp", v, gain, 24);
}

// Kick: a sine falling from 160 Hz to 48 Hz with a click, made at 16726 Hz.
Instrument kick(double gain) {
  const double rate = kBaseRate * 2;
  const size_t n = size_t(rate * 0.36);
  std::vector<double> v(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / rate;
    double f = 48 + 112 * std::exp(-t * 28);
    phase += 2 * kPi * f / rate;
    double env = std::exp(-t * 7.5) * std::min(1.0, (0.36 - t) / 0.05);
    double click = std::exp(-t * 400) * 0.5;
    v[i] = std::tanh(1.6 * (env * std::sin(phase) + click * std::sin(phase * 7)));
  }
  normalise(v);
  return one_shot("kick", v, gain, 36);
}

// Snare: a 185 Hz body and band-limited noise, made at 16726 Hz.
Instrument snare(double gain) {
  const double rate = kBaseRate * 2;
  const size_t n = size_t(rate * 0.26);
  std::vector<double> v(n);
  Noise noise;
  double lp = 0, prev = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / rate;
    double raw = noise.next();
    lp += 0.55 * (raw - lp);
    double hp = lp - prev;  // a gentle band: low-passed, then differenced
    prev = lp;
    double body = std::sin(2 * kPi * 185 * t) * std::exp(-t * 30);
    double hiss = hp * std::exp(-t * 13) * 1.4;
    double fade = std::min(1.0, (0.26 - t) / 0.04);
    v[i] = std::tanh(1.4 * (0.8 * body + hiss)) * fade;
  }
  normalise(v);
  return one_shot("snare", v, gain, 36);
}

// Hi-hats: high-passed noise, closed (short) or open (long), at 16726 Hz.
Instrument hat(bool open, double gain) {
  const double rate = kBaseRate * 2;
  const double len = open ? 0.32 : 0.07;
  const size_t n = size_t(rate * len);
  std::vector<double> v(n);
  Noise noise;
  double prev = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / rate;
    double raw = noise.next();
    double hp = raw - prev;
    prev = raw;
    double env = std::exp(-t * (open ? 9 : 55)) * std::min(1.0, (len - t) / 0.02);
    v[i] = hp * env;
  }
  normalise(v);
  return one_shot(open ? "open hat" : "hat", v, gain, 36);
}

// Crash: long noise with a slow decay, at 16726 Hz.
Instrument crash(double gain) {
  const double rate = kBaseRate * 2;
  const double len = 1.6;
  const size_t n = size_t(rate * len);
  std::vector<double> v(n);
  Noise noise;
  double prev = 0, lp = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / rate;
    double raw = noise.next();
    lp += 0.8 * (raw - lp);
    double hp = lp - prev;
    prev = lp;
    double env = std::exp(-t * 2.6) * std::min(1.0, double(i) / 40.0) *
                 std::min(1.0, (len - t) / 0.1);
    v[i] = hp * env;
  }
  normalise(v);
  return one_shot("crash", v, gain, 36);
}

using Recipe = std::function<Instrument(double)>;

const std::map<std::string, Recipe>& recipes() {
  static const std::map<std::string, Recipe> table = {
      {"bass", bass},
      {"pad_minor", [](double g) { return pad(true, g); }},
      {"pad_major", [](double g) { return pad(false, g); }},
      {"lead", lead},
      {"arp", arp},
      {"kick", kick},
      {"snare", snare},
      {"hat", [](double g) { return hat(false, g); }},
      {"open_hat", [](double g) { return hat(true, g); }},
      {"crash", crash},
  };
  return table;
}

}  // namespace

std::vector<std::string> instrument_recipes() {
  std::vector<std::string> names;
  for (const auto& [name, recipe] : recipes()) names.push_back(name);
  return names;
}

Instrument make_instrument(const std::string& recipe, double gain) {
  auto it = recipes().find(recipe);
  if (it == recipes().end()) throw std::invalid_argument("unknown instrument recipe: " + recipe);
  return it->second(gain);
}

double rate_of_note(int note) { return kBaseRate * std::pow(2.0, (note - 24) / 12.0); }

}  // namespace sound
