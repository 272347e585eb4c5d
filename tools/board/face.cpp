/*
 * Turns the five face pictures into a complete visual set and checks edited pictures for changes
 * that would not show. Either the pictures' own indices pass straight through, or all five are
 * read as RGB and mapped to one newly built palette. Both paths fill the palette and the screens
 * first, because the font colours, the face sheet and the copied face picture are made from them
 * afterwards.
 */
#include "tools/board/face.h"

#include <cmath>

#include "assets/visual/glyphs.h"
#include "assets/visual/portrait.h"
#include "assets/visual/quantize.h"

namespace board {
namespace {

using visual::kMaxPictureIndex;

// One true-colour picture, one differing palette or one pixel above kMaxPictureIndex sends all
// five down the quantising path, since the screens share a single palette.
bool takes_indices_as_they_are(const FacePngs& p) {
  for (const auto& pic : p) {
    if (!pic.indexed || pic.palette != p[0].palette) return false;
    for (uint8_t i : pic.pixels)
      if (i > kMaxPictureIndex) return false;
  }
  return true;
}

std::vector<visual::Rgb> rgb_of(const visual::PngPicture& pic) {
  std::vector<visual::Rgb> v(static_cast<size_t>(pic.width) * pic.height);
  for (size_t i = 0; i < v.size(); ++i) {
    const uint8_t* c = pic.rgb(i);
    v[i] = {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0};
  }
  return v;
}

// Nearest entry where it is close; the ordered dither only where the nearest
// entry is more than about one DAC step off (gradients, not flat areas).
std::vector<uint8_t> map_to(const visual::Palette& pal, const std::vector<visual::Rgb>& px) {
  const std::vector<uint8_t> plain = visual::quantize(pal, px, 0, 0, visual::kScreenW, 0.0);
  const std::vector<uint8_t> dithered = visual::quantize(pal, px, 0, 0, visual::kScreenW);
  std::vector<uint8_t> out(px.size());
  // The limit is a distance over the three channels together: one DAC step off in two channels is
  // about 1.41 steps and stays plain, one step off in all three is about 1.73 and takes the
  // dithered index.
  constexpr double kClose = 1.5 / 63.0;
  for (size_t i = 0; i < px.size(); ++i) {
    const uint8_t* e = &pal.dac[3 * plain[i]];
    const double dr = px[i].r - e[0] / 63.0, dg = px[i].g - e[1] / 63.0, db = px[i].b - e[2] / 63.0;
    out[i] = std::sqrt(dr * dr + dg * dg + db * db) <= kClose ? plain[i] : dithered[i];
  }
  return out;
}

}  // namespace

visual::VisualSet face_from_pictures(const FacePngs& pictures) {
  visual::VisualSet s;
  if (takes_indices_as_they_are(pictures)) {
    s.pal.resize(768);
    // 8 bits to the DAC's six, rounded; exact for colours the DAC itself shows.
    for (int i = 0; i < 768; ++i) s.pal[i] = static_cast<uint8_t>((pictures[0].palette[i] * 63 + 127) / 255);
    for (int k = 0; k < 5; ++k) s.screens[k] = pictures[k].pixels;
  } else {
    std::array<std::vector<visual::Rgb>, 5> rgb;
    std::vector<visual::Rgb> all;
    for (int k = 0; k < 5; ++k) {
      rgb[k] = rgb_of(pictures[k]);
      all.insert(all.end(), rgb[k].begin(), rgb[k].end());
    }
    const visual::Palette pal = visual::build_palette(all, kMaxPictureIndex);
    s.pal.assign(pal.dac.begin(), pal.dac.end());
    for (int k = 0; k < 5; ++k) s.screens[k] = map_to(pal, rgb[k]);
  }
  // This must follow both branches, as each writes the whole palette; picture pixels stop at
  // kMaxPictureIndex, so the font's entries recolour none of them.
  visual::put_font_colours(&s.pal);
  s.picture = s.screens[visual::kFace];
  s.frame = visual::face_sheet(s.screens);
  s.font = visual::font_sheet();
  return s;
}

// Colours are compared, not indices, so pictures with different palettes can be checked against
// each other. Both pictures must be 320 by 200, and any picture that is not an eye one is held to
// the mouth rectangle.
std::string stray_change(const FacePngs& p, int which) {
  const bool eyes = which == visual::kEyesHalf || which == visual::kEyesClosed;
  const visual::Rect r = eyes ? visual::kEyeRect : visual::kMouthRect;
  int n = 0, fx = 0, fy = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      // The rectangle's edges are inclusive, so a change on its border ring is not counted.
      if (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1) continue;
      const size_t i = static_cast<size_t>(y) * 320 + x;
      const uint8_t *a = p[0].rgb(i), *b = p[which].rgb(i);
      if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) {
        if (n++ == 0) fx = x, fy = y;
      }
    }
  if (n == 0) return {};
  // Columns and rows are reported counting from 1, so the pixel at x 0, y 0 reads as column 1, row
  // 1.
  return std::to_string(n) + (n == 1 ? " pixel differs" : " pixels differ") + " from face.png outside the " +
         (eyes ? "eye" : "mouth") + " rectangle (columns " + std::to_string(r.x0 + 1) + " to " +
         std::to_string(r.x1 + 1) + ", rows " + std::to_string(r.y0 + 1) + " to " + std::to_string(r.y1 + 1) +
         "), the first at column " + std::to_string(fx + 1) + ", row " + std::to_string(fy + 1) +
         "; only the rectangle shows";
}

}  // namespace board
