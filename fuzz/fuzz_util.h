// Shared by the fuzz targets: a scratch folder for the files a target writes,
// made once per process, and a machine on the virtual clock in it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/headless/headless.h"
#include "platform/pc.h"

namespace fuzz {

inline const std::string& scratch() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/loader_fuzz.XXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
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
