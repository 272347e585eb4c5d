// loader-icon: the menu's icons, cut from the board's portrait. The square
// around the face (as a 4:3 monitor shows the picture's tall pixels) is
// scaled to each size by averaging what each icon pixel covers.
//
//   loader-icon PICTURE.raw PAL.bin OUT NAME SIZE...
//
// writes OUT/SIZExSIZE/apps/NAME.png for each SIZE.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/png_file.h"
#include "platform/display.h"

namespace {

std::vector<uint8_t> read_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The face and the hair around it, in picture pixels: 180 columns by 150
// rows, square on a 4:3 monitor (each row 1.2 times as tall as a column is wide).
constexpr int kLeft = 80, kTop = 45, kWidth = 180, kHeight = 150;
// Samples a side within each icon pixel.
constexpr int kSamples = 8;

pc::Image icon(const std::vector<uint8_t>& picture, const std::vector<uint8_t>& pal, int size) {
  pc::Image out{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 3)};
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: loader-icon PICTURE.raw PAL.bin OUT NAME SIZE...\n");
    return 2;
  }
  const std::vector<uint8_t> picture = read_bytes(argv[1]), pal = read_bytes(argv[2]);
  if (picture.size() != 64000 || pal.size() != 768) {
    std::fprintf(stderr, "loader-icon: %s must hold a 64000-byte picture and %s a 768-byte palette\n", argv[1],
                 argv[2]);
    return 1;
  }
  std::string error;
  for (int i = 5; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    const std::string dir = std::string(argv[3]) + "/" + argv[i] + "x" + argv[i] + "/apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (size <= 0 || !pc::write_png(dir + "/" + argv[4] + ".png", icon(picture, pal, size), &error)) {
      std::fprintf(stderr, "loader-icon: cannot write the %s icon: %s\n", argv[i], error.c_str());
      return 1;
    }
  }
  return 0;
}
