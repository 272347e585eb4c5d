// The board kit's voice: a recording made into the speech sample, and a
// recording far too long refused (4 MiB of 8-bit sound at 1 kHz, 70 minutes).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "tools/board/voice.h"

namespace {

// An 8-bit mono WAV of a 100 Hz tone, with `silence` seconds before and after.
std::vector<uint8_t> wav(int rate, double tone_s, double silence_s) {
  const size_t n = static_cast<size_t>(rate * (tone_s + 2 * silence_s));
  std::vector<uint8_t> w;
  auto put = [&](uint32_t x, int bytes) {
    for (int k = 0; k < bytes; ++k) w.push_back((x >> (8 * k)) & 0xFF);
  };
  auto tag = [&](const char* t) {
    for (int k = 0; k < 4; ++k) w.push_back(static_cast<uint8_t>(t[k]));
  };
  w.reserve(44 + n);
  tag("RIFF");
  put(static_cast<uint32_t>(36 + n), 4);
  tag("WAVE"), tag("fmt ");
  put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate, 4), put(1, 2), put(8, 2);
  tag("data");
  put(static_cast<uint32_t>(n), 4);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    const bool on = t >= silence_s && t < silence_s + tone_s;
    w.push_back(static_cast<uint8_t>(128 + (on ? std::lround(90 * std::sin(2 * std::numbers::pi * 100 * t)) : 0)));
  }
  return w;
}

void run(benchmark::State& state, const std::vector<uint8_t>& w) {
  for (auto _ : state) {
    board::Problems p;
    benchmark::DoNotOptimize(board::speech_from_wav(w, "speech.wav", &p));
  }
  state.counters["MiB/s"] =
      benchmark::Counter(static_cast<double>(w.size()) * state.iterations() / (1 << 20), benchmark::Counter::kIsRate);
}

void BM_VoiceFromA44kHzRecording(benchmark::State& state) { run(state, wav(44100, 3.0, 1.0)); }
BENCHMARK(BM_VoiceFromA44kHzRecording)->Unit(benchmark::kMillisecond);

void BM_VoiceTooLongAt1kHz(benchmark::State& state) { run(state, wav(1000, (4 << 20) / 1000.0, 0.0)); }
BENCHMARK(BM_VoiceTooLongAt1kHz)->Unit(benchmark::kMillisecond);

}  // namespace
