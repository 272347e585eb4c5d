// A recording set up for a benchmark: a scratch run folder holding the main
// module, and options that run the finished program file in it.
#pragma once

#include <filesystem>
#include <string>

#include "tools/record/record.h"

namespace bench {

struct RunFolder {
  std::filesystem::path dir;
  loader::RecordOptions options;

  explicit RunFolder(const std::string& name, const std::string& keys)
      : dir(std::filesystem::temp_directory_path() / name) {
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::filesystem::path(LOADER_PROGRAM_FILE).parent_path() / "apocalyp.669",
                               dir / "apocalyp.669", std::filesystem::copy_options::overwrite_existing);
    options.program = LOADER_PROGRAM_FILE;
    options.dir = dir.string();
    options.keys = keys;
    options.wav = (dir / "run.wav").string();
  }
  ~RunFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
};

}  // namespace bench
