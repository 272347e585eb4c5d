// Recording speed: video frames of the picture scene and the show (Sound
// Blaster Pro at 486dx), as a multiple of real time; the goal is 10x or more.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "tools/record/record.h"

namespace {

void BM_FramesOfTheShow(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "loader-bench-frames";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(std::filesystem::path(LOADER_PROGRAM_FILE).parent_path() / "apocalyp.669",
                             dir / "apocalyp.669", std::filesystem::copy_options::overwrite_existing);
  loader::RecordOptions o;
  o.program = LOADER_PROGRAM_FILE;
  o.dir = dir.string();
  o.keys = "RIGHT@0.5,TAB@0.8,RIGHT@1,RIGHT@1.2,RIGHT@1.4,F10@2";
  o.max_seconds = static_cast<double>(state.range(0));
  o.frames = (dir / "frames").string();
  o.wav = (dir / "run.wav").string();
  for (auto _ : state) benchmark::DoNotOptimize(loader::record(o));
  // Shown seconds per second of work: the multiple of real time.
  state.counters["x real time"] =
      benchmark::Counter(o.max_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FramesOfTheShow)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
