// Helpers for the sound tests: files and folders, libxmp loading and rendering.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <xmp.h>

namespace sound_test {

std::vector<uint8_t> read_bytes(const std::string& path);

// A fresh folder under the system's temporary folder, removed afterwards.
struct TempDir {
  std::filesystem::path path;
  TempDir();
  ~TempDir();
};

// A libxmp context that frees itself.
struct Xmp {
  xmp_context ctx = xmp_create_context();
  bool loaded = false;
  ~Xmp();
  bool load(const std::vector<uint8_t>& bytes);
  xmp_module* module();
};

// The stereo separation the music kit plays at (libxmp's own default is wider).
inline constexpr int kStereoSeparation = 70;

// The peak magnitude (of 32767) and the mean square (of 1) of one play through
// the module, up to its loop, at `rate_hz`, mono or stereo, mixed as the kit
// mixes (libxmp's defaults but the separation).
struct Render {
  int peak = 0;
  double mean_square = 0;
  int total_time_ms = 0;
  std::vector<int16_t> samples;  // kept only when asked for
};
Render render(const std::vector<uint8_t>& module, int rate_hz, bool mono, bool keep = false);

}  // namespace sound_test
