#include "tools/board/icons.h"

#include "platform/screen/display.h"

namespace board {

namespace {
// The face and the hair around it, in picture pixels: 180 columns by 150
// rows, square on a 4:3 monitor (each row 1.2 times as tall as a column is wide).
constexpr int kLeft = 80, kTop = 45, kWidth = 180, kHeight = 150;
// Samples a side within each icon pixel.
constexpr int kSamples = 8;
}  // namespace

host::Image icon(const std::vector<uint8_t>& picture, const std::vector<uint8_t>& pal, int size) {
  host::Image out{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 3)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int sum[3] = {0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const int px = kLeft + (x * kSamples + sx) * kWidth / (size * kSamples);
          const int py = kTop + (y * kSamples + sy) * kHeight / (size * kSamples);
          const uint8_t index = picture[static_cast<size_t>(py) * 320 + px];
          for (int c = 0; c < 3; ++c) sum[c] += pc::dac_to_8bit(pal[index * 3 + c]);
        }
      for (int c = 0; c < 3; ++c)
        out.rgb[(static_cast<size_t>(y) * size + x) * 3 + c] = static_cast<uint8_t>(sum[c] / (kSamples * kSamples));
    }
  return out;
}

}  // namespace board
