// Recording speed of --video: a minute of the picture scene and the show
// (Sound Blaster Pro at 486dx) written as a 1440x1080 video, as a multiple
// of real time; the goal for H.264 (.mp4) is 20x or more.
#include <benchmark/benchmark.h>

#include "bench/bench_run.h"

namespace {

void video_of_the_show(benchmark::State& state, const char* file) {
  bench::RunFolder run("loader-bench-video", "RIGHT@0.5,TAB@0.8,RIGHT@1,RIGHT@1.2,RIGHT@1.4,F10@2");
  loader::RecordOptions& o = run.options;
  o.max_seconds = static_cast<double>(state.range(0));
  o.video = (run.dir / file).string();
  for (auto _ : state) benchmark::DoNotOptimize(loader::record(o));
  // Shown seconds per second of work: the multiple of real time.
  state.counters["x real time"] =
      benchmark::Counter(o.max_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_VideoMp4(benchmark::State& state) { video_of_the_show(state, "show.mp4"); }
void BM_VideoWebm(benchmark::State& state) { video_of_the_show(state, "show.webm"); }
void BM_VideoMkv(benchmark::State& state) { video_of_the_show(state, "show.mkv"); }
BENCHMARK(BM_VideoMp4)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VideoWebm)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_VideoMkv)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
