// One frame of each display mode turned into RGB pixels: the window and the
// recorder's shots do this at every retrace.
#include <benchmark/benchmark.h>

#include "platform/screen/display.h"

namespace {

void BM_Render(benchmark::State& state) {
  pc::Screen s;
  s.mode = static_cast<int>(state.range(0));
  for (size_t i = 0; i < s.vga.size(); ++i) s.vga[i] = static_cast<uint8_t>(i * 7);
  for (size_t i = 0; i < s.text.size(); ++i) s.text[i] = static_cast<uint8_t>(i * 13);
  for (size_t i = 0; i < s.dac.size(); ++i) s.dac[i] = static_cast<uint8_t>(i & 63);
  int64_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(pc::render(s, n++));
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Render)->Arg(0x13)->Arg(3)->Arg(259);

}  // namespace
