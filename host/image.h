// A picture as the host shows or stores it: RGB bytes, rows from the top.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // three bytes a pixel, rows from the top
};

}  // namespace pc
