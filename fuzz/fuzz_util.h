// Shared by the fuzz targets: a scratch folder for the files a target writes,
// made once per process, and a machine on the virtual clock in it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <string>

#include "platform/headless/headless.h"
#include "platform/pc/pc.h"

namespace fuzz {

inline std::string& scratch_path() {
  static std::string dir;
  return dir;
}

// Removed when the fuzzer exits at the end of its time.
inline const std::string& scratch() {
  std::string& dir = scratch_path();
  if (dir.empty()) {
    char tmpl[] = "/tmp/loader_fuzz.XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratch_path(), ec);
    });
  }
  return dir;
}

inline void put(const std::string& path, const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

// A fresh machine bound for one input, its current folder the scratch folder.
struct Rig {
  pc::Machine m;
  pc::Headless clock{m, {}, 600 * pc::kNsPerSecond};
  pc::Bind bind{m};
  Rig() {
    m.backend = &clock;
    m.current_dir = scratch();
  }
};

}  // namespace fuzz
