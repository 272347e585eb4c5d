// A whole headless run of the intro, from the setup form to the end screen:
// the virtual clock must make it a small fraction of its shown length.
#include <benchmark/benchmark.h>

#include "bench/bench_run.h"

namespace {

void BM_HeadlessRun(benchmark::State& state) {
  const bench::RunFolder run("loader-bench-run", "F10@1,ESC@40+3,ENTER@45");
  for (auto _ : state) benchmark::DoNotOptimize(loader::record(run.options));
  state.counters["shown s"] = 46;
}
BENCHMARK(BM_HeadlessRun)->Unit(benchmark::kMillisecond);

}  // namespace
