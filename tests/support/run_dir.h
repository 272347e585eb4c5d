// A machine on the headless clock with its own scratch folder, for tests of
// the program's units.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/pc/pc.h"

namespace testing_support {

// A fresh folder under the system's temporary folder, removed at the end.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir();
  ~ScratchDir();
  std::string file(const std::string& name) const { return (path / name).string(); }
};

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// A machine bound for the test's lifetime, running in `dir` on a virtual
// clock; keys from a script, run ended at end_seconds.
struct Rig {
  pc::Machine m;
  pc::Headless clock;
  pc::Bind bind;
  Rig(const std::string& dir, const std::string& keys = "", double end_seconds = 600);
  int64_t retraces() const { return pc::retraces_by(const_cast<pc::Headless&>(clock).now_ns()); }
};

}  // namespace testing_support
