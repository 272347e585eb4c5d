// The video BIOS's standard colours: the DAC entries a mode set loads (the
// sixteen text colours, and in mode 13h the 256-entry default palette).
#include "platform/pc/pc.h"

#include <algorithm>

namespace pc {

namespace {
constexpr uint8_t kTextColours[48] = {
    0,  0,  0,  0,  0,  42, 0,  42, 0,  0,  42, 42, 42, 0,  0,  42, 0,  42, 42, 21, 0,  42, 42, 42,
    21, 21, 21, 21, 21, 63, 21, 63, 21, 21, 63, 63, 63, 21, 21, 63, 21, 63, 63, 63, 21, 63, 63, 63,
};

std::array<uint8_t, 768> make_vga_palette() {
  std::array<uint8_t, 768> p{};
  std::copy(std::begin(kTextColours), std::end(kTextColours), p.begin());
  constexpr uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) p[(16 + i) * 3] = p[(16 + i) * 3 + 1] = p[(16 + i) * 3 + 2] = greys[i];
  // Three brightnesses, each in three saturations, each a circle of 24 hues.
  constexpr uint8_t levels[3][3][5] = {
      {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
      {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
      {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}},
  };
  int entry = 32;
  for (const auto& brightness : levels) {
    for (const auto& v : brightness) {
      // Blue to magenta to red to yellow to green to cyan and back to blue.
      for (int h = 0; h < 24; ++h) {
        const int seg = h / 4, k = h % 4;
        int r = 0, g = 0, b = 0;
        switch (seg) {
          case 0:
            r = k;
            g = 0;
            b = 4;
            break;
          case 1:
            r = 4;
            g = 0;
            b = 4 - k;
            break;
          case 2:
            r = 4;
            g = k;
            b = 0;
            break;
          case 3:
            r = 4 - k;
            g = 4;
            b = 0;
            break;
          case 4:
            r = 0;
            g = 4;
            b = k;
            break;
          default:
            r = 0;
            g = 4 - k;
            b = 4;
            break;
        }
        p[entry * 3] = v[r];
        p[entry * 3 + 1] = v[g];
        p[entry * 3 + 2] = v[b];
        ++entry;
      }
    }
  }
  return p;  // 248..255 stay black
}
}  // namespace

const std::array<uint8_t, 768>& standard_vga_palette() {
  static const std::array<uint8_t, 768> p = make_vga_palette();
  return p;
}

const std::array<uint8_t, 48>& standard_text_palette() {
  static const std::array<uint8_t, 48> p = [] {
    std::array<uint8_t, 48> a{};
    std::copy(std::begin(kTextColours), std::end(kTextColours), a.begin());
    return a;
  }();
  return p;
}

}  // namespace pc
