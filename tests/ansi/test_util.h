// Helpers of the screen tests: PNG reading, running a command, a scratch folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_util {

struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // three bytes a pixel
  const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; }
};

std::optional<Rgb> read_png(const std::string& path);

struct Run {
  int exit_code;
  std::string output;  // stdout and stderr
};
Run run(const std::string& command);

// A fresh folder under the system's temporary folder, removed at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_util
