#include "assets/sound/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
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
void add_voice(std::vector<double>& v, double cycles, int harmonics, const std::function<double(int)>& amp,
               double phase, double level) {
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

Instrument looped(std::string name, std::vector<double> attack, std::vector<double> loop, double gain,
                  int midi_at_note24) {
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

// A second-order filter section (the usual cookbook low-, high- and
// band-pass), run sample by sample.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

enum class Band { kLow, kHigh, kPass };

// Sets the filter's coefficients, keeping its state (a filter that moves).
void tune(Biquad& f, Band kind, double hz, double q, double rate) {
  const double w = 2 * kPi * std::min(hz, rate * 0.45) / rate, cw = std::cos(w), al = std::sin(w) / (2 * q);
  double b0 = al, b1 = 0, b2 = -al;
  if (kind == Band::kLow) b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = b0;
  if (kind == Band::kHigh) b0 = (1 + cw) / 2, b1 = -(1 + cw), b2 = b0;
  const double a0 = 1 + al;
  f.b0 = b0 / a0, f.b1 = b1 / a0, f.b2 = b2 / a0, f.a1 = -2 * cw / a0, f.a2 = (1 - al) / a0;
}

Biquad biquad(Band kind, double hz, double q, double rate) {
  Biquad f;
  tune(f, kind, hz, q, rate);
  return f;
}

// The last `seconds` of v fade to silence, so a one-shot ends without a click.
void fade_end(std::vector<double>& v, double rate, double seconds) {
  const size_t n = std::min(v.size(), size_t(seconds * rate));
  for (size_t i = 0; i < n; ++i) v[v.size() - 1 - i] *= double(i) / double(n);
}

// The room a sample was taken in: four damped combs and two all-passes, `wet`
// of them mixed in, the sound `tail_s` longer.
std::vector<double> in_room(std::vector<double> v, double rate, double wet, double tail_s) {
  v.resize(v.size() + size_t(tail_s * rate), 0.0);
  std::vector<double> out(v.size(), 0.0);
  for (double ms : {29.7, 37.1, 41.1, 43.7}) {
    std::vector<double> line(size_t(ms * rate / 1000), 0.0);
    size_t at = 0;
    double damped = 0;
    for (size_t i = 0; i < v.size(); ++i) {
      const double y = line[at];
      damped = 0.6 * y + 0.4 * damped;
      line[at] = v[i] + 0.7 * damped;
      at = (at + 1) % line.size();
      out[i] += y / 4;
    }
  }
  for (double ms : {5.0, 1.7}) {
    std::vector<double> line(size_t(ms * rate / 1000), 0.0);
    size_t at = 0;
    for (double& s : out) {
      const double y = line[at] - 0.5 * s;
      line[at] = s + 0.5 * y;
      at = (at + 1) % line.size();
      s = y;
    }
  }
  for (size_t i = 0; i < v.size(); ++i) v[i] += wet * out[i];
  fade_end(v, rate, std::min(0.05, tail_s));
  return v;
}

// A sample whose end repeats: the last `loop` samples (whole periods of the
// sound) loop, their second half cross-faded into what came before the loop,
// so the loop's end runs on into its start as the sound did.
Instrument with_looped_tail(std::string name, std::vector<double> v, size_t loop, double gain, int midi_at_note24) {
  const size_t end = v.size(), start = end - loop, fade = loop / 2;
  for (size_t j = 0; j < fade; ++j) {
    const double t = double(j) / double(fade);
    v[end - fade + j] = (1 - t) * v[end - fade + j] + t * v[start - fade + j];
  }
  normalise(v);
  std::vector<double> attack(v.begin(), v.begin() + long(start)), tail(v.begin() + long(start), v.end());
  return looped(std::move(name), attack, tail, gain, midi_at_note24);
}

// Bass: a plucked string (Karplus-Strong: a period's delay line, started with
// a thumb's pulse and a little noise, smoothed on every pass), with the drive
// of a bass played into the sampler's input. 8363 Hz, a period of 255.5
// samples (C1); two periods of its tail loop.
Instrument bass(double gain) {
  const size_t period = 255, n = size_t(kBaseRate * 0.7), loop = 511;
  std::vector<double> v(n, 0.0);
  Noise noise;
  double lp = 0;
  for (size_t i = 0; i < period; ++i) {
    lp += 0.25 * (noise.next() - lp);
    const double thumb = std::sin(kPi * double(i) / period);
    v[i] = 0.9 * thumb * thumb * thumb + 0.5 * lp;
  }
  for (size_t i = period + 1; i < n; ++i) v[i] += 0.997 * 0.5 * (v[i - period] + v[i - period - 1]);
  for (double& s : v) s = std::tanh(1.8 * s);
  // Take out what the pulse leaves off centre.
  double mean = 0;
  for (double s : v) mean += s;
  mean /= double(n);
  for (double& s : v) s -= mean;
  return with_looped_tail("bass", v, loop, gain, 24);
}

// Synth bass: a saw through a resonant low-pass that closes after the stroke,
// as sampled off a bass synthesiser. 16726 Hz, a 256-sample cycle (C2 as
// made); two cycles of the steady end loop.
Instrument synth_bass(double gain) {
  const double rate = kBaseRate * 2;
  const size_t cycle = 256, n = cycle * 30;
  std::vector<double> saw(n, 0.0);
  add_voice(saw, 30, 60, saw_amp, 0, 1.0);
  Biquad f;
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    tune(f, Band::kLow, 320 + 3200 * std::exp(-t * 11), 3.5, rate);
    v[i] = std::tanh(1.5 * f.run(saw[i]));
  }
  return with_looped_tail("synth bass", v, 2 * cycle, gain, 24);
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

// The drums were sampled at twice the base rate (16726 Hz, note 36), the
// hi-hats at three times it (25063 Hz, note 43), each with the room it was
// taken in.
constexpr double kDrumRate = kBaseRate * 2;
constexpr double kHatRate = 25063.4;  // 8363 Hz seven semitones over an octave up

// Kick: a drum machine's bass drum as sampled through a desk: a sine body
// falling from 150 to 50 Hz, the beater's click of band-passed noise, driven
// into soft clipping.
Instrument kick(double gain) {
  const double rate = kDrumRate, len = 0.4;
  std::vector<double> v(size_t(rate * len));
  Noise noise;
  Biquad click = biquad(Band::kPass, 3000, 0.9, rate);
  double phase = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = double(i) / rate;
    phase += 2 * kPi * (50 + 100 * std::exp(-t * 30) + 250 * std::exp(-t * 400)) / rate;
    const double body = std::sin(phase) * std::exp(-t * 7);
    const double beater = click.run(noise.next()) * std::exp(-t * 160);
    v[i] = std::tanh(3.0 * (body + 1.3 * beater));
  }
  v = in_room(v, rate, 0.08, 0.08);
  fade_end(v, rate, 0.04);
  normalise(v);
  return one_shot("kick", v, gain, 36);
}

// Snare: two modes of the drumhead (185 and 330 Hz), the stick's crack of
// band-passed noise and the wires' rattle of high noise, compressed.
Instrument snare(double gain) {
  const double rate = kDrumRate, len = 0.28;
  std::vector<double> v(size_t(rate * len));
  Noise noise;
  Biquad crack = biquad(Band::kPass, 1800, 0.8, rate), wires = biquad(Band::kHigh, 4200, 0.7, rate);
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = double(i) / rate, bend = 1 + 0.15 * std::exp(-t * 60);
    const double head = std::sin(2 * kPi * 185 * bend * t) * std::exp(-t * 26) +
                        0.6 * std::sin(2 * kPi * 330 * bend * t) * std::exp(-t * 38);
    const double n = noise.next();
    v[i] =
        std::tanh(3.0 * (0.9 * head + 1.2 * crack.run(n) * std::exp(-t * 30) + 0.9 * wires.run(n) * std::exp(-t * 13)));
  }
  v = in_room(v, rate, 0.16, 0.15);
  normalise(v);
  return one_shot("snare", v, gain, 36);
}

// Handclap: four bursts of band-passed noise 11 ms apart and their tail; the
// room makes them a few hands.
Instrument clap(double gain) {
  const double rate = kDrumRate, len = 0.22;
  std::vector<double> v(size_t(rate * len));
  Noise noise;
  Biquad band = biquad(Band::kPass, 1100, 1.4, rate);
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = double(i) / rate;
    double env = t >= 0.033 ? 0.7 * std::exp(-(t - 0.033) * 16) : 0;
    for (int k = 0; k < 4; ++k)
      if (t >= 0.011 * k) env += std::exp(-(t - 0.011 * k) * 170);
    v[i] = std::tanh(2 * band.run(noise.next()) * env);
  }
  v = in_room(v, rate, 0.25, 0.18);
  normalise(v);
  return one_shot("clap", v, gain, 36);
}

// The metal of a drum machine's cymbals: six square waves at inharmonic
// pitches, with a little noise.
double metal(double t, double n) {
  static constexpr double kHz[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  double s = 0;
  for (double hz : kHz) s += std::sin(2 * kPi * hz * t) >= 0 ? 1.0 : -1.0;
  return s / 6 + 0.5 * n;
}

// Hi-hats: the metal band-passed high, closed (short) or open (long).
Instrument hat(bool open, double gain) {
  const double rate = kHatRate, len = open ? 0.42 : 0.12;
  std::vector<double> v(size_t(rate * len));
  Noise noise;
  Biquad band = biquad(Band::kPass, 9000, 0.8, rate), high = biquad(Band::kHigh, 6500, 0.7, rate);
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = double(i) / rate;
    const double env = std::exp(-t * (open ? 7.5 : 40)) * std::min(1.0, t / 0.0005);
    v[i] = high.run(band.run(metal(t, noise.next()))) * env;
  }
  fade_end(v, rate, open ? 0.06 : 0.02);
  normalise(v);
  return one_shot(open ? "open hat" : "hat", v, gain, 43);
}

// Ride: the metal lower and longer, with the bell's two partials.
Instrument ride(double gain) {
  const double rate = kDrumRate, len = 0.9;
  std::vector<double> v(size_t(rate * len));
  Noise noise;
  Biquad band = biquad(Band::kPass, 5200, 0.7, rate);
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = double(i) / rate;
    const double bell = 0.35 * (std::sin(2 * kPi * 1170 * t) + std::sin(2 * kPi * 1740 * t)) * std::exp(-t * 5);
    v[i] = (band.run(metal(1.5 * t, noise.next())) * 1.3 + bell) * std::exp(-t * 3.2);
  }
  fade_end(v, rate, 0.15);
  normalise(v);
  return one_shot("ride", v, gain, 36);
}

// Crash: noise and metal, high-passed, swelling in a few milliseconds and
// dying away slowly.
Instrument crash(double gain) {
  const double rate = kDrumRate, len = 1.3;
  std::vector<double> v(size_t(rate * len));
  Noise noise;
  Biquad high = biquad(Band::kHigh, 2600, 0.7, rate);
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = double(i) / rate;
    const double env = std::exp(-t * 2.6) * std::min(1.0, t / 0.004);
    v[i] = high.run(0.7 * noise.next() + 0.5 * metal(2.1 * t, 0)) * env;
  }
  fade_end(v, rate, 0.2);
  normalise(v);
  return one_shot("crash", v, gain, 36);
}

// Tom: a head falling from 1.3 times its pitch to C3, the stick's noise, in a
// room; notes tune it (C3 at note 36, where it was made).
Instrument tom(double gain) {
  const double rate = kDrumRate, len = 0.5;
  std::vector<double> v(size_t(rate * len));
  Noise noise;
  Biquad stick = biquad(Band::kPass, 2500, 1.0, rate);
  double phase = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = double(i) / rate;
    phase += 2 * kPi * 130.8 * (1 + 0.3 * std::exp(-t * 25)) / rate;
    v[i] = std::tanh(1.6 * (std::sin(phase) * std::exp(-t * 7) + 0.8 * stick.run(noise.next()) * std::exp(-t * 70)));
  }
  v = in_room(v, rate, 0.14, 0.1);
  fade_end(v, rate, 0.05);
  normalise(v);
  Instrument in = one_shot("tom", v, gain, 36);
  in.midi_at_note24 = 36;
  return in;
}

// Choir "aah": three voices a little apart, their harmonics shaped by the
// formants of an open vowel as sung at C3 (on a 64-sample cycle at 8363 Hz);
// 160 cycles loop, like the pads.
Instrument choir(double gain) {
  const int k = 160, cycle = 64;
  std::vector<double> loop(size_t(k) * cycle, 0.0);
  const double f0 = kBaseRate / cycle;
  const auto vowel = [f0](int h) {
    const double f = h * f0;
    double a = 0;
    for (auto [hz, width, level] : {std::tuple{700.0, 130.0, 1.0}, {1220.0, 150.0, 0.5}, {2600.0, 250.0, 0.25}})
      a += level / (1 + std::pow((f - hz) / width, 2));
    return a / std::sqrt(double(h));
  };
  add_voice(loop, k, 30, vowel, 0, 1.0);
  add_voice(loop, k + 1, 30, vowel, 1.1, 0.8);
  add_voice(loop, k - 1, 30, vowel, 2.3, 0.8);
  normalise(loop);
  return looped("choir", {}, loop, gain, 48);
}

// Orchestra hit: a whole orchestra's short chord (C minor over three octaves,
// bright at the stroke and darkening), a timpani's thump and a burst of
// noise, in a hall. 16726 Hz, C4 as made (C3 at note 24).
Instrument orch_hit(double gain) {
  const double rate = kDrumRate, len = 0.5;
  const size_t n = size_t(rate * len);
  std::vector<double> chord(n, 0.0);
  for (int midi : {48, 55, 60, 63, 67, 72}) {
    const double hz = 261.63 * std::pow(2.0, (midi - 60) / 12.0);
    for (int h = 1; hz * h < 7000; ++h)
      for (size_t i = 0; i < n; ++i) chord[i] += std::sin(2 * kPi * hz * h * double(i) / rate + h) / h;
  }
  std::vector<double> v(n);
  Noise noise;
  Biquad dark, burst = biquad(Band::kPass, 2500, 0.8, rate);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    tune(dark, Band::kLow, 900 + 6000 * std::exp(-t * 9), 0.8, rate);
    const double timp = std::sin(2 * kPi * 65 * t) * std::exp(-t * 9);
    v[i] = std::tanh(0.6 * dark.run(chord[i]) * std::exp(-t * 5) * std::min(1.0, t / 0.004) + 0.8 * timp +
                     0.6 * burst.run(noise.next()) * std::exp(-t * 40));
  }
  fade_end(v, rate, 0.1);
  v = in_room(v, rate, 0.3, 0.25);
  normalise(v);
  Instrument in = one_shot("orch hit", v, gain, 36);
  in.midi_at_note24 = 48;
  return in;
}

// Electric piano: two-operator FM at 1:1, its index falling from the tine's
// bark to a soft tone, and a faint high tine; C4 at 8363 Hz. It rings 1.2 s
// and does not loop.
Instrument epiano(double gain) {
  const double rate = kBaseRate, hz = 261.63, len = 1.2;
  std::vector<double> v(size_t(rate * len));
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = double(i) / rate, w = 2 * kPi * hz * t;
    const double index = 0.3 + 1.6 * std::exp(-t * 7);
    v[i] = (std::sin(w + index * std::sin(w)) + 0.2 * std::sin(14 * w) * std::exp(-t * 40)) * std::exp(-t * 2.2) *
           std::min(1.0, t / 0.002);
  }
  fade_end(v, rate, 0.1);
  normalise(v);
  Instrument in = one_shot("e-piano", v, gain, 24);
  in.midi_at_note24 = 60;
  return in;
}

// Bell: FM at the inharmonic ratio 1:3.5, its index falling slowly, a long
// ring; C5 at 8363 Hz.
Instrument bell(double gain) {
  const double rate = kBaseRate, hz = 523.25, len = 1.4;
  std::vector<double> v(size_t(rate * len));
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = double(i) / rate, w = 2 * kPi * hz * t;
    v[i] = std::sin(w + (0.4 + 2.2 * std::exp(-t * 1.8)) * std::sin(3.5 * w)) * std::exp(-t * 2.4) *
           std::min(1.0, t / 0.001);
  }
  fade_end(v, rate, 0.15);
  normalise(v);
  Instrument in = one_shot("bell", v, gain, 24);
  in.midi_at_note24 = 72;
  return in;
}

// Sweep: white noise through a band-pass that rises from 300 Hz to 3.5 kHz
// and swells, for the build out of the break; 8363 Hz.
Instrument sweep(double gain) {
  const double rate = kBaseRate, len = 1.6;
  std::vector<double> v(size_t(rate * len));
  Noise noise;
  Biquad band;
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = double(i) / rate;
    tune(band, Band::kPass, 300 * std::pow(3500.0 / 300, t / len), 2.5, rate);
    v[i] = band.run(noise.next()) * (0.2 + 0.8 * t / len) * std::min(1.0, t / 0.05);
  }
  fade_end(v, rate, 0.06);
  normalise(v);
  return one_shot("sweep", v, gain, 24);
}

using Recipe = std::function<Instrument(double)>;

const std::map<std::string, Recipe>& recipes() {
  static const std::map<std::string, Recipe> table = {
      {"bass", bass},
      {"synth_bass", synth_bass},
      {"pad_minor", [](double g) { return pad(true, g); }},
      {"pad_major", [](double g) { return pad(false, g); }},
      {"choir", choir},
      {"lead", lead},
      {"arp", arp},
      {"epiano", epiano},
      {"bell", bell},
      {"orch_hit", orch_hit},
      {"kick", kick},
      {"snare", snare},
      {"clap", clap},
      {"tom", tom},
      {"hat", [](double g) { return hat(false, g); }},
      {"open_hat", [](double g) { return hat(true, g); }},
      {"ride", ride},
      {"crash", crash},
      {"sweep", sweep},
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
