// A picture as the host shows or stores it: RGB bytes, rows from the top; or
// palette indices, a byte a pixel, with the colours they stand for.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // three bytes a pixel, rows from the top
};

struct IndexedImage {
  int width = 0, height = 0;
  std::vector<uint8_t> index;    // a byte a pixel, rows from the top
  std::vector<uint8_t> palette;  // red, green, blue of colour 0, 1, ...: up to 256 colours
};

}  // namespace host
