// A whole headless run of the intro, from the setup form to the end screen:
// the virtual clock must make it a small fraction of its shown length.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "tools/record/record.h"

namespace {

void BM_HeadlessRun(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "loader-bench-run";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(std::filesystem::path(LOADER_PROGRAM_FILE).parent_path() / "apocalyp.669",
                             dir / "apocalyp.669", std::filesystem::copy_options::overwrite_existing);
  loader::RecordOptions o;
  o.program = LOADER_PROGRAM_FILE;
  o.dir = dir.string();
  o.keys = "F10@1,ESC@40+3,ENTER@45";
  o.wav = (dir / "run.wav").string();
  for (auto _ : state) benchmark::DoNotOptimize(loader::record(o));
  state.counters["shown s"] = 46;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_HeadlessRun)->Unit(benchmark::kMillisecond);

}  // namespace
