// PNG files the programs under test wrote, read back as 8-bit RGB.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct RgbPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // three bytes a pixel, rows from the top
  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Any kind of PNG as RGB (alpha dropped); nothing when it cannot be read.
std::optional<RgbPicture> read_png(const std::string& path);

}  // namespace testing_support
