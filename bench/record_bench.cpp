// Recording speed: video frames of the picture scene and the show (Sound
// Blaster Pro at 486dx), as a multiple of real time; bench/peers.sh measures
// a whole run against the goal, 80x.
#include <benchmark/benchmark.h>

#include "bench/bench_run.h"

namespace {

void BM_FramesOfTheShow(benchmark::State& state) {
  bench::RunFolder run("loader-bench-frames", "RIGHT@0.5,TAB@0.8,RIGHT@1,RIGHT@1.2,RIGHT@1.4,F10@2");
  loader::RecordOptions& o = run.options;
  o.max_seconds = static_cast<double>(state.range(0));
  o.frames = (run.dir / "frames").string();
  for (auto _ : state) benchmark::DoNotOptimize(loader::record(o));
  // Shown seconds per second of work: the multiple of real time.
  state.counters["x real time"] =
      benchmark::Counter(o.max_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FramesOfTheShow)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
