#include "tools/board/face_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace board {
namespace {

using visual::PngPicture;

struct Rgb8 {
  int r, g, b;
};

Rgb8 colour(const PngPicture& p, int x, int y) {
  const uint8_t* c = p.rgb(static_cast<size_t>(y) * p.width + x);
  return {c[0], c[1], c[2]};
}

double luminance(Rgb8 c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

double distance(Rgb8 a, Rgb8 b) {
  const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return std::sqrt(dr * dr + dg * dg + db * db);
}

// Pixels are copied whole, whatever the kind of picture.
size_t pixel_bytes(const PngPicture& p) { return p.indexed ? 1 : 3; }
void copy_pixel(const PngPicture& from, int fx, int fy, PngPicture* to, int x, int y) {
  const size_t n = pixel_bytes(from);
  std::memcpy(&to->pixels[(static_cast<size_t>(y) * to->width + x) * n],
              &from.pixels[(static_cast<size_t>(fy) * from.width + fx) * n], n);
}

// The skin around a rectangle: each channel's median over its border ring.
Rgb8 skin_around(const PngPicture& p, const Box& r) {
  std::vector<int> ch[3];
  for (int y = r.y0; y <= r.y1; ++y)
    for (int x = r.x0; x <= r.x1; ++x)
      if (y == r.y0 || y == r.y1 || x == r.x0 || x == r.x1) {
        const Rgb8 c = colour(p, x, y);
        ch[0].push_back(c.r), ch[1].push_back(c.g), ch[2].push_back(c.b);
      }
  int m[3];
  for (int k = 0; k < 3; ++k) {
    std::nth_element(ch[k].begin(), ch[k].begin() + ch[k].size() / 2, ch[k].end());
    m[k] = ch[k][ch[k].size() / 2];
  }
  return {m[0], m[1], m[2]};
}

// Patches of the pixels inside r that `marked` picks, 4-connected.
struct Patch {
  Box box;
  int area;
};
std::vector<Patch> patches(const Box& r, const std::function<bool(int, int)>& marked) {
  const int w = r.width(), h = r.height();
  std::vector<char> seen(static_cast<size_t>(w) * h, 0);
  std::vector<Patch> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (seen[y * w + x] || !marked(r.x0 + x, r.y0 + y)) continue;
      Patch patch{{x, y, x, y}, 0};
      std::vector<std::pair<int, int>> todo{{x, y}};
      seen[y * w + x] = 1;
      while (!todo.empty()) {
        const auto [px, py] = todo.back();
        todo.pop_back();
        ++patch.area;
        patch.box = {std::min(patch.box.x0, px), std::min(patch.box.y0, py), std::max(patch.box.x1, px),
                     std::max(patch.box.y1, py)};
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nx = px + dx, ny = py + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[ny * w + nx] || !marked(r.x0 + nx, r.y0 + ny)) continue;
          seen[ny * w + nx] = 1;
          todo.push_back({nx, ny});
        }
      }
      patch.box = {patch.box.x0 + r.x0, patch.box.y0 + r.y0, patch.box.x1 + r.x0, patch.box.y1 + r.y0};
      out.push_back(patch);
    }
  return out;
}

// Steps of brightness that tell an eye or the lips from the skin: more than
// the shading of skin, less than lashes against the white of an eye.
constexpr double kStandsOut = 60;

// The darkest colour inside r, as a pixel to copy.
std::pair<int, int> darkest(const PngPicture& p, const Box& r) {
  std::pair<int, int> at{r.x0, r.y0};
  double low = 1e9;
  for (int y = r.y0; y <= r.y1; ++y)
    for (int x = r.x0; x <= r.x1; ++x)
      if (const double l = luminance(colour(p, x, y)); l < low) low = l, at = {x, y};
  return at;
}

// A line's pixel: the darkest of `near` when it is dark against the skin,
// else the darkest of the whole picture.
std::pair<int, int> line_pixel(const PngPicture& p, const Box& near) {
  const auto at = darkest(p, near);
  const Rgb8 skin = skin_around(p, {near.x0 - 1, near.y0 - 1, near.x1 + 1, near.y1 + 1});
  if (luminance(colour(p, at.first, at.second)) < 0.5 * luminance(skin)) return at;
  return darkest(p, {0, 0, p.width - 1, p.height - 1});
}

// How far from a box's middle column x is, 1 at the middle, 0 past the ends:
// the height of an ellipse over the box's width.
double arch(const Box& b, int x) {
  const double a = b.width() / 2.0, u = (x + 0.5 - (b.x0 + a)) / a;
  return u <= -1 || u >= 1 ? 0 : std::sqrt(1 - u * u);
}

int clamp_row(double y, int lo, int hi) { return std::clamp(static_cast<int>(std::floor(y + 0.5)), lo, hi); }

// One pixel of the picture's kind, for the inside of the open mouth: the
// darkest pixel of the mouth's box where it is dark against the lips (the
// line where they meet), else the picture's darkest pixel; a true-colour
// picture with nothing dark in it gets a dark shade of its lips.
PngPicture mouth_inside(const PngPicture& face, const Box& m) {
  const double skin = luminance(
      skin_around(face, {kMouthInside.x0 - 1, kMouthInside.y0 - 1, kMouthInside.x1 + 1, kMouthInside.y1 + 1}));
  std::vector<std::pair<double, Rgb8>> lips;
  const Rgb8 around = skin_around(face, {m.x0 - 1, m.y0 - 1, m.x1 + 1, m.y1 + 1});
  for (int y = m.y0; y <= m.y1; ++y)
    for (int x = m.x0; x <= m.x1; ++x)
      if (const Rgb8 c = colour(face, x, y); distance(c, around) > kStandsOut) lips.push_back({luminance(c), c});
  if (lips.empty()) lips.push_back({luminance(around), around});
  std::nth_element(lips.begin(), lips.begin() + lips.size() / 2, lips.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto [lip, lip_colour] = lips[lips.size() / 2];
  auto pixel_at = [&](std::pair<int, int> at) {
    PngPicture one{1, 1, face.indexed, {}, face.palette};
    const size_t n = pixel_bytes(face);
    const uint8_t* from = &face.pixels[(static_cast<size_t>(at.second) * face.width + at.first) * n];
    one.pixels.assign(from, from + n);
    return one;
  };
  const double dark_enough = 0.35 * skin;
  const auto in_box = darkest(face, m);
  const double box_dark = luminance(colour(face, in_box.first, in_box.second));
  if (box_dark < 0.5 * lip && box_dark < dark_enough) return pixel_at(in_box);
  const auto anywhere = darkest(face, {0, 0, face.width - 1, face.height - 1});
  if (face.indexed || luminance(colour(face, anywhere.first, anywhere.second)) < dark_enough) return pixel_at(anywhere);
  return {1,
          1,
          false,
          {static_cast<uint8_t>(lip_colour.r / 5), static_cast<uint8_t>(lip_colour.g / 5),
           static_cast<uint8_t>(lip_colour.b / 5)},
          {}};
}

}  // namespace

std::optional<std::array<Box, 2>> find_eyes(const PngPicture& face) {
  // An eye is where the brightness changes sharply (lashes, iris and white
  // side by side), which the shadowed skin around it does not; the sharp
  // change is seen on both sides of an edge, one pixel out.
  const Box& r = kEyeInside;
  auto sharp = [&](int x, int y) {
    double lo = 1e9, hi = -1;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const double l = luminance(colour(face, x + dx, y + dy));
        lo = std::min(lo, l), hi = std::max(hi, l);
      }
    return hi - lo > kStandsOut;
  };
  const int middle = (r.x0 + r.x1) / 2;
  std::optional<Patch> best[2];
  for (const Patch& p : patches(r, sharp)) {
    if (p.box.x0 == r.x0 || p.box.x1 == r.x1) continue;  // hair at the sides
    if (p.area < 12 || p.box.width() < 8 || p.box.height() < 4) continue;
    const int side = (p.box.x0 + p.box.x1) / 2 <= middle ? 0 : 1;
    if (!best[side] || p.area > best[side]->area) best[side] = p;
  }
  if (!best[0] || !best[1]) return std::nullopt;
  std::array<Box, 2> eyes;
  for (int k = 0; k < 2; ++k) {
    const Box& b = best[k]->box;
    eyes[k] = {b.x0 + 1, b.y0 + 1, b.x1 - 1, b.y1 - 1};
  }
  if (eyes[0].x1 >= eyes[1].x0) return std::nullopt;  // one eye a side
  return eyes;
}

std::optional<Box> find_mouth(const PngPicture& face) {
  // The lips stand out from the skin around them by their colour.
  const Box& r = kMouthInside;
  const Rgb8 skin = skin_around(face, {r.x0 - 1, r.y0 - 1, r.x1 + 1, r.y1 + 1});
  std::optional<Patch> best;
  for (const Patch& p : patches(r, [&](int x, int y) { return distance(colour(face, x, y), skin) > kStandsOut; }))
    if (p.area >= 12 && p.box.width() >= 8 && (!best || p.area > best->area)) best = p;
  if (!best) return std::nullopt;
  return best->box;
}

PngPicture lower_lids(const PngPicture& face, const std::array<Box, 2>& eyes, double closed) {
  PngPicture out = face;
  for (const Box& e : eyes) {
    const auto lash = line_pixel(face, e);
    const double cy = (e.y0 + e.y1 + 1) / 2.0, b = e.height() / 2.0;
    const double dark = 0.5 * luminance(colour(face, (e.x0 + e.x1) / 2, std::min(e.y1 + 2, face.height - 1)));
    for (int x = e.x0; x <= e.x1; ++x) {
      const double s = arch(e, x);
      if (s == 0) continue;
      // The lid is drawn with the skin of this column just above the eye and
      // just under it (a row clear of its edges, lashes left out), from the
      // darkest at the fold to the lightest just above its edge, a little
      // darker again at the edge, as a lit lid is.
      std::vector<std::pair<double, int>> skin;  // brightness, row
      for (int y = std::max(0, e.y0 - 3); y < e.y0; ++y) skin.push_back({luminance(colour(face, x, y)), y});
      for (int y = e.y1 + 2; y <= std::min(e.y1 + 4, face.height - 1); ++y)
        skin.push_back({luminance(colour(face, x, y)), y});
      std::erase_if(skin, [&](const auto& p) { return p.first < dark / 2; });
      if (skin.empty()) skin.push_back({0, std::min(e.y1 + 2, face.height - 1)});
      std::sort(skin.begin(), skin.end());
      const double top = cy - b * s, bottom = cy + b * s, lid = top + closed * (bottom - top);
      int top_row = clamp_row(top, kEyeInside.y0, kEyeInside.y1);
      const int lid_row = clamp_row(lid, kEyeInside.y0, kEyeInside.y1);
      for (int k = 0; k < 2 && top_row > kEyeInside.y0 && luminance(colour(face, x, top_row - 1)) < dark; ++k)
        --top_row;
      for (int y = top_row; y < lid_row; ++y) {
        const double t = (y - top_row + 0.5) / (lid_row - top_row);  // 0 at the fold, 1 at the edge
        const double light = t < 0.85 ? 0.1 + 0.9 * t / 0.85 : 0.8;
        const int rank = std::clamp(static_cast<int>(std::lround(light * static_cast<double>(skin.size() - 1))), 0,
                                    static_cast<int>(skin.size()) - 1);
        copy_pixel(face, x, skin[rank].second, &out, x, y);
      }
      copy_pixel(face, lash.first, lash.second, &out, x, lid_row);  // the lashes along the lid's edge
    }
  }
  return out;
}

PngPicture part_lips(const PngPicture& face, const Box& m, double open) {
  PngPicture out = face;
  const Box& r = kMouthInside;
  // Where the lips meet: the darkest row across the middle half of the mouth.
  int meet = (m.y0 + m.y1) / 2;
  double low = 1e9;
  for (int y = m.y0; y <= m.y1; ++y) {
    double sum = 0;
    int n = 0;
    for (int x = m.x0 + m.width() / 4; x <= m.x1 - m.width() / 4; ++x) sum += luminance(colour(face, x, y)), ++n;
    const double l = sum / std::max(n, 1) + 0.5 * std::abs(y - (m.y0 + m.y1) / 2.0);  // the middle on a tie
    if (l < low) low = l, meet = y;
  }
  const PngPicture dark = mouth_inside(face, m);
  // The gap, open as a mouth opens to speak (a quarter of its width, more
  // for full lips): a third of it above the line where the lips meet, the
  // rest below, each side pressing the lip and the skin beyond it into no
  // less than half the rows they had, so both lips stay.
  const double gap = open * std::max({3.0, 0.7 * m.height(), 0.25 * m.width()});
  const double most_up = (meet + 0.5 - r.y0) / 2, most_down = (r.y1 + 0.5 - meet) / 2;
  // The corners stay closed: the gap spans the middle four fifths.
  const Box span{m.x0 + m.width() / 10, m.y0, m.x1 - m.width() / 10, m.y1};
  for (int x = span.x0; x <= span.x1; ++x) {
    const double want = gap * arch(span, x);
    const double down = std::min(want - std::min(want / 3, most_up), most_down);
    const double up = std::min(want - down, most_up);
    if (up + down < 0.5) continue;
    const double top = meet + 0.5 - up, bottom = meet + 0.5 + down;  // the gap, in rows' edges
    for (int y = r.y0; y <= r.y1; ++y) {
      const double c = y + 0.5;
      if (c < top) {  // the upper lip and the skin above it, pressed upwards
        const double src = r.y0 + (c - r.y0) * (meet + 0.5 - r.y0) / (top - r.y0);
        copy_pixel(face, x, clamp_row(src - 0.5, r.y0, r.y1), &out, x, y);
      } else if (c < bottom) {
        copy_pixel(dark, 0, 0, &out, x, y);
      } else {  // the lower lip and the chin, pressed downwards
        const double src = meet + 0.5 + (c - bottom) * (r.y1 + 1 - meet - 0.5) / (r.y1 + 1 - bottom);
        copy_pixel(face, x, clamp_row(src - 0.5, r.y0, r.y1), &out, x, y);
      }
    }
  }
  return out;
}

}  // namespace board
