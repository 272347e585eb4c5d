// One shared palette for all the art: colours chosen from the rendered pixels
// by median cut and refined by k-means, then ordered dithering onto them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "assets/visual/portrait.h"

namespace visual {

struct Palette {
  std::array<uint8_t, 768> dac{};  // six-bit red, green, blue
  int first = 1, count = 0;        // the art's entries: first .. first + count - 1; entry 0 is black
};

// Chooses `count` colours (entries 1..count) for the given pixels; entry 0 is black.
Palette build_palette(const std::vector<Rgb>& pixels, int count);

// Appends a ramp of `count` entries after the palette's own: the colours of
// the skin (warm pixels, red over green over blue) from its shadows to its
// highlights in even steps of brightness, each step the mean of the skin's
// pixels that bright, so the dither can lay soft gradients across the face.
void add_skin_ramp(Palette* pal, const std::vector<Rgb>& pixels, int count);

// Maps the pixels of a rect at screen position (x0, y0) to palette entries
// 0..count, with a 4x4 ordered dither of the given amplitude (0 for none)
// tied to the screen position, so equal colours at equal places always give
// equal indices.
constexpr double kDitherAmplitude = 0.03;
std::vector<uint8_t> quantize(const Palette& pal, const std::vector<Rgb>& pixels, int x0, int y0, int width,
                              double dither = kDitherAmplitude);

}  // namespace visual
