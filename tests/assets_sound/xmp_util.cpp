/*
 * Reads files, makes temporary folders and plays modules through libxmp for the sound tests. A
 * render loads the bytes into a context of its own, plays frame by frame until the song loops, and
 * gathers peak, power and, on request, the samples. Destructors release modules, contexts and
 * folders, so a test that stops early still cleans up.
 */
#include "tests/assets_sound/xmp_util.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace sound_test {

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sound_test_XXXXXX").string();
  path = mkdtemp(pattern.data());
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have made the folder read-only, which would block the removal. Errors go to `ec`,
  // since a destructor must not throw.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(path, ec);
}

Xmp::~Xmp() {
  if (loaded) xmp_release_module(ctx);
  xmp_free_context(ctx);
}

bool Xmp::load(const std::vector<uint8_t>& bytes) {
  loaded = xmp_load_module_from_memory(ctx, bytes.data(), long(bytes.size())) == 0;
  return loaded;
}

// The module belongs to the context and is valid only while it stays loaded.
xmp_module* Xmp::module() {
  xmp_module_info info;
  xmp_get_module_info(ctx, &info);
  return info.mod;
}

Render render(const std::vector<uint8_t>& module, int rate_hz, bool mono, bool keep) {
  Render r;
  Xmp x;
  // A module that does not load gives a result of zeros.
  if (!x.load(module)) return r;
  xmp_start_player(x.ctx, rate_hz, mono ? XMP_FORMAT_MONO : 0);
  // libxmp takes the separation only once the player has started.
  xmp_set_player(x.ctx, XMP_PLAYER_MIX, kStereoSeparation);
  xmp_frame_info fi;
  double sum = 0;
  long n = 0;
  while (xmp_play_frame(x.ctx) == 0) {
    xmp_get_frame_info(x.ctx, &fi);
    // The frame that starts the repeat is left out of all measures.
    if (fi.loop_count > 0) break;
    r.total_time_ms = fi.total_time;
    const auto* b = static_cast<const int16_t*>(fi.buffer);
    int count = fi.buffer_size / 2;
    for (int i = 0; i < count; ++i) {
      r.peak = std::max(r.peak, std::abs(int(b[i])));
      sum += double(b[i]) * b[i];
    }
    n += count;
    if (keep) r.samples.insert(r.samples.end(), b, b + count);
  }
  xmp_end_player(x.ctx);
  // Scaled so that full scale is 1: a constant 16384 gives 0.25.
  r.mean_square = n ? sum / double(n) / (32768.0 * 32768.0) : 0;
  return r;
}

}  // namespace sound_test
