// The portrait: a lit 2.5D model of a face seen from the front, with long
// hair, on a black starry sky. Rendered in floating-point RGB; the eyelids and
// the jaw are parameters, so every eye and mouth frame is the same face with
// only the lid or the jaw moved.
#pragma once

#include <vector>

namespace visual {

struct Rgb {
  double r = 0, g = 0, b = 0;
};

struct FaceParams {
  double lid = 0.0;  // 0 open, 1 closed
  double jaw = 0.0;  // 0 closed, 1 open
};

// Screen layout of the parts that move (columns and rows, inclusive).
struct Rect {
  int x0, y0, x1, y1;
  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }
};
constexpr Rect kEyeRect{122, 82, 215, 101};
constexpr Rect kMouthRect{150, 133, 187, 145};
constexpr int kScreenW = 320, kScreenH = 200;

// Renders the pixels of rect r (screen coordinates) in row order.
std::vector<Rgb> render_portrait(const FaceParams& p, const Rect& r);

}  // namespace visual
