// A machine on the headless clock in a scratch folder with the two modules,
// the kit and the sound output at their start-up state, and the trace and
// the console lines kept.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "music/kit.h"
#include "platform/pc/audio.h"
#include "tests/support/run_dir.h"

namespace music_test {

inline std::vector<uint8_t> asset(const std::string& name) {
  return testing_support::read_file(std::string(LOADER_DATA) + "/" + name);
}

struct MusicRig : ::testing::Test {
  testing_support::ScratchDir dir;
  testing_support::Rig rig{dir.path.string()};
  std::vector<std::string> events, lines;

  void SetUp() override {
    music::reset_kit();
    pc::reset_audio();
    rig.m.trace = [this](std::string_view e) { events.emplace_back(e); };
    rig.m.console = [this](std::string_view l) { lines.emplace_back(l); };
  }
  void TearDown() override {
    music::reset_kit();
    pc::reset_audio();
  }
  void put(const std::string& name, const std::vector<uint8_t>& bytes) {
    testing_support::write_file(dir.file(name), bytes);
  }
  std::vector<std::string> sound_events() const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.rfind("play ", 0) == 0) out.push_back(e);
    return out;
  }
};

// Pulls seconds of the playing stream as the sound output would.
inline std::vector<int16_t> pull_seconds(double seconds) {
  const auto f = pc::audio_format();
  if (!f) return {};
  std::vector<int16_t> out(static_cast<size_t>(seconds * f->rate_hz) * static_cast<size_t>(f->channels));
  const int frames = static_cast<int>(out.size() / static_cast<size_t>(f->channels));
  for (int done = 0; done < frames;) {
    const int n = std::min(1000, frames - done);  // in blocks, as a device takes it
    pc::audio_pull(out.data() + static_cast<size_t>(done) * static_cast<size_t>(f->channels), n, f->channels);
    done += n;
  }
  return out;
}

inline int peak_of(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
  int peak = 0;
  for (size_t i = from; i < std::min(to, s.size()); ++i) peak = std::max(peak, std::abs(int{s[i]}));
  return peak;
}

inline double rms_dbfs(const std::vector<int16_t>& s) {
  double sum = 0;
  for (int16_t v : s) sum += double(v) * v;
  return s.empty() ? -200 : 10 * std::log10(sum / double(s.size()) / (32768.0 * 32768.0) + 1e-20);
}

}  // namespace music_test
