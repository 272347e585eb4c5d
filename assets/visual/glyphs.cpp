// Letters are drawn from strokes: polylines in glyph coordinates (x 0..30 to
// the right, y 0..19 down), each a bar of even width with square ends. Every
// glyph is chrome in the same way: a sky of steel above a horizon row, bright
// just over it, and a brown and orange ground below it, with a dark outline
// round the ink and a lit edge toward the upper left. The drawings fill rows
// 0 to 15 of the 19, so the lower text row ends four rows above the screen's
// bottom edge, and each glyph's ink is centred in its cell.
#include "assets/visual/glyphs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace visual {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct P {
  double x, y;
};

struct Stroke {
  std::vector<P> pts;
  double width = 5.0;
};

// Points along an elliptical arc, angles in degrees (0 right, 90 down).
std::vector<P> arc(double cx, double cy, double rx, double ry, double a0, double a1, int n = 14) {
  std::vector<P> v;
  for (int i = 0; i <= n; ++i) {
    const double a = (a0 + (a1 - a0) * i / n) * kPi / 180.0;
    v.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return v;
}

std::vector<P> cat(std::vector<P> a, const std::vector<P>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<P> reversed(std::vector<P> v) { return {v.rbegin(), v.rend()}; }

// The main strokes of a letter, its thinner joins and bars, and the
// pointed-looking diagonals of K, R and Y (drawn as main strokes too).
Stroke blade(std::vector<P> pts) { return {std::move(pts), 5.2}; }
Stroke bar(std::vector<P> pts, double width = 4.8) { return {std::move(pts), width + 0.4}; }
Stroke edge(std::vector<P> pts) { return {std::move(pts), 4.8}; }

// Baseline, top and the usual sides of a letter.
constexpr double T = 2.6, B = 16.4, L = 6.0, R = 24.0, M = 9.5;

std::vector<Stroke> strokes_of(char c) {
  switch (c) {
    case 'A':
      return {blade({{4.5, B + 0.5}, {15, T - 0.5}}), blade({{25.5, B + 0.5}, {15, T - 0.5}}),
              bar({{9.5, 11.5}, {20.5, 11.5}}, 3.2)};
    case 'B':
      return {blade({{L, B + 0.5}, {L, T - 0.5}}),
              bar(cat(cat({{L, T}}, arc(17.5, 5.75, 5.0, 3.75, -90, 90)), {{L, M}}), 3.6),
              bar(cat(cat({{L, M}}, arc(18.5, 13.25, 5.0, 3.75, -90, 90)), {{L, B}}), 3.6)};
    case 'C': return {blade(arc(16.5, 9.5, 10.5, 7.5, 40, 320, 22))};
    case 'D':
      return {blade({{L, B + 0.5}, {L, T - 0.5}}),
              bar(cat(cat({{L, T}, {13, T}}, arc(13, 9.5, 11.0, 7.5, -90, 90)), {{L, B}}), 3.8)};
    case 'E':
      return {blade({{L, B + 0.5}, {L, T - 0.5}}), edge({{L, T}, {26, T}}), edge({{L, M}, {22, M}}),
              edge({{L, B}, {26, B}})};
    case 'F': return {blade({{L, B + 0.5}, {L, T - 0.5}}), edge({{L, T}, {26, T}}), edge({{L, M}, {22, M}})};
    case 'G':
      return {blade(cat(arc(16.5, 9.5, 10.5, 7.5, 320, 50, 20), {{26.5, 16.5}, {26.5, 10.5}, {18, 10.5}})),
              bar({{26.5, 17.0}, {26.5, 10.5}}, 3.8)};
    case 'H':
      return {blade({{L, B + 0.5}, {L, T - 0.5}}), blade({{R, B + 0.5}, {R, T - 0.5}}), bar({{L, M}, {R, M}}, 3.4)};
    case 'I':
      return {bar({{15, B - 0.5}, {15, T + 0.5}}, 5.6), bar({{10, T - 0.5}, {20, T - 0.5}}, 4.4),
              bar({{10, B + 0.5}, {20, B + 0.5}}, 4.4)};
    case 'J': return {blade(cat({{21, T - 0.5}, {21, 11}}, arc(14, 11, 7.0, 6.0, 0, 170)))};
    case 'K':
      return {blade({{L, B + 0.5}, {L, T - 0.5}}), edge({{L + 1, 11}, {25, T - 0.5}}),
              edge({{11, 8.0}, {25.5, B + 0.5}})};
    case 'L': return {blade({{L, B}, {L, T - 0.5}}), edge({{L, B}, {26, B}})};
    case 'M':
      return {blade({{4.5, B + 0.5}, {4.5, T - 0.5}}), blade({{25.5, B + 0.5}, {25.5, T - 0.5}}),
              bar({{4.5, T}, {15, 13}, {25.5, T}}, 3.4)};
    case 'N':
      return {blade({{L, B + 0.5}, {L, T - 0.5}}), bar({{L, T}, {R, B}}, 3.8), blade({{R, B + 0.5}, {R, T - 0.5}})};
    case 'O': return {bar(arc(15, 9.5, 10.5, 7.5, 0, 360, 28), 4.0)};
    case 'P':
      return {blade({{L, B + 0.5}, {L, T - 0.5}}),
              bar(cat(cat({{L, T}}, arc(17.5, 6.5, 6.0, 4.5, -90, 90)), {{L, 11}}), 3.6)};
    case 'Q': return {bar(arc(15, 9.0, 10.5, 7.2, 0, 360, 28), 4.0), edge({{16, 12}, {27.5, 18.5}})};
    case 'R':
      return {blade({{L, B + 0.5}, {L, T - 0.5}}),
              bar(cat(cat({{L, T}}, arc(17.5, 6.0, 6.0, 4.0, -90, 90)), {{L, 10}}), 3.6),
              edge({{15, 10}, {25.5, B + 0.5}})};
    case 'S':
      return {blade(reversed(cat(arc(15, 5.8, 8.5, 3.8, -20, -270, 14), arc(15, 13.2, 8.5, 3.8, -90, 160, 16))))};
    case 'T': return {edge({{3.5, T}, {27, T}}), blade({{15, B + 0.5}, {15, T}})};
    case 'U': return {blade(cat(cat({{L, T - 0.5}}, arc(15, 10.5, 9.0, 6.5, 180, 0, 16)), {{R, T - 0.5}}))};
    case 'V': return {blade({{4.5, T - 0.5}, {15, B + 0.5}}), blade({{25.5, T - 0.5}, {15, B + 0.5}})};
    case 'W':
      return {blade({{3, T - 0.5}, {8.5, B + 0.5}}), bar({{8.5, B}, {15, 6}, {21.5, B}}, 3.4),
              blade({{27, T - 0.5}, {21.5, B + 0.5}})};
    case 'X': return {blade({{4.5, B + 0.5}, {25.5, T - 0.5}}), blade({{25.5, B + 0.5}, {4.5, T - 0.5}})};
    case 'Y':
      return {blade({{15, B + 0.5}, {15, 9.5}}), edge({{15, 10}, {4.5, T - 0.5}}), edge({{15, 10}, {25.5, T - 0.5}})};
    case 'Z': return {blade({{4, T}, {25, T}}), bar({{25, T}, {5, B}}, 4.0), edge({{5, B}, {26.5, B}})};
    // Digits and marks: bevelled bars.
    case '1': return {bar({{15.5, B + 0.3}, {15.5, T}, {10, 5.5}}), bar({{10, B}, {21, B}}, 3.4)};
    case '2': return {bar(cat(arc(15, 6.2, 8.0, 4.5, 190, 370, 14), {{7, B}, {24, B}}))};
    case '3': return {bar(cat(arc(14.5, 5.7, 8.0, 3.8, 200, 450, 14), arc(14.5, 13.3, 8.5, 3.8, 270, 520, 14)))};
    case '4': return {bar({{19, B + 0.3}, {19, T}, {5.5, 12.5}, {25, 12.5}})};
    case '5': return {bar(cat({{23, T}, {8.5, T}, {7.5, 8.8}}, arc(14.5, 12.3, 8.5, 4.8, 220, 480, 16)))};
    case '6': return {bar(cat(arc(15.5, 10, 8.5, 7.8, 300, 180, 10), arc(15.5, 12.5, 8.5, 4.8, 180, 540, 20)))};
    case '7': return {bar({{5.5, T}, {24.5, T}, {12, B + 0.3}})};
    case '8': return {bar(arc(15, 5.6, 7.0, 3.7, 0, 360, 18), 3.8), bar(arc(15, 13.2, 8.5, 4.0, 0, 360, 20), 3.8)};
    case '9': return {bar(cat(arc(14.5, 6.5, 8.5, 4.8, 0, 360, 20), arc(14.5, 9, 8.5, 7.8, 0, 120, 10)))};
    case '0': return {bar(arc(15, 9.5, 8.5, 7.6, 0, 360, 28))};
    // Marks: a square dot on the baseline, the comma's tail falling left
    // below it, and the exclamation mark's bar over its dot.
    case '.': return {bar({{14.0, B}, {16.0, B}}, 4.8)};
    case ',': return {bar({{14.0, B}, {16.0, B}}, 4.8), bar({{16.6, B}, {13.2, B + 2.8}}, 3.0)};
    case '!': return {bar({{15, T - 0.5}, {15, 11.0}}, 7.0), bar({{14.0, B}, {16.0, B}}, 4.8)};
    default: return {};
  }
}

struct Hit {
  double inset = -1e9;    // how far inside the stroke's edge
  double nx = 0, ny = 0;  // unit direction from the centre line toward the point
};

// The stroke's segments with round joins between them and square ends.
Hit hit_stroke(const Stroke& st, double px, double py) {
  Hit best;
  const double half = st.width / 2;
  const size_t last = st.pts.size() - 1;
  for (size_t i = 1; i <= last; ++i) {
    const P a = st.pts[i - 1], b = st.pts[i];
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    if (l2 < 1e-9) continue;
    const double seg = std::sqrt(l2);
    const double t = ((px - a.x) * dx + (py - a.y) * dy) / l2;
    const double across = (dx * (py - a.y) - dy * (px - a.x)) / seg;  // signed
    double inset;
    double nx = -dy / seg * (across < 0 ? -1 : 1), ny = dx / seg * (across < 0 ? -1 : 1);
    if ((t < 0 && i == 1) || (t > 1 && i == last)) {
      // Past an end of the stroke: a square end, half the width beyond it.
      const double beyond = t < 0 ? -t * seg : (t - 1) * seg;
      inset = std::min(half - std::abs(across), half - beyond);
      if (half - beyond < half - std::abs(across)) nx = (t < 0 ? -dx : dx) / seg, ny = (t < 0 ? -dy : dy) / seg;
    } else {
      const double tc = t < 0 ? 0 : (t > 1 ? 1 : t);
      const double ox = px - (a.x + tc * dx), oy = py - (a.y + tc * dy);
      const double d = std::hypot(ox, oy);
      inset = half - d;
      if (d > 1e-9) nx = ox / d, ny = oy / d;
    }
    if (inset > best.inset) best = {inset, nx, ny};
  }
  return best;
}

// The strokes are laid out for y 2.1 (cap top) to 16.9 (baseline); drawn
// they are pressed into 2.5 to 13.3, so with their width the ink fills rows
// 0 to 15.
std::vector<Stroke> pressed(std::vector<Stroke> strokes) {
  for (Stroke& st : strokes)
    for (P& p : st.pts) p.y = 2.5 + (p.y - 2.1) * (13.3 - 2.5) / (16.9 - 2.1);
  return strokes;
}

// The chrome's colour at a row inside the ink: steel darkest at the top,
// lighter down to a bright band over the horizon, then dark brown ground
// with the orange of a low sun in its last rows; a row between two bands is dithered,
// checkered as the period dithered.
uint8_t chrome(int x, int y) {
  const bool odd = ((x + y) & 1) != 0;
  if (y < kHorizon) {
    if (y <= 1) return kSteelMid;
    if (y == 2) return odd ? kSteelMid : kSteelLight;
    if (y <= 4) return kSteelLight;
    if (y == 5) return odd ? kSteelLight : kSteelShine;
    return kSteelShine;
  }
  if (y <= kHorizon + 3) return kHiltDark;
  if (y == kHorizon + 4) return odd ? kHiltDark : kHiltLight;
  return kHiltLight;
}

// The lowest row of the ink.
constexpr int kBaseRow = 15;

}  // namespace

Glyph draw_glyph(char c) {
  Glyph g{};
  const std::vector<Stroke> strokes = pressed(strokes_of(c));
  for (int y = 0; y < kGlyphH; ++y) {
    for (int x = 0; x < kGlyphW; ++x) {
      Hit h;
      for (const Stroke& st : strokes) {
        const Hit k = hit_stroke(st, x + 0.5, y + 0.5);
        if (k.inset > h.inset) h = k;
      }
      if (h.inset < 0.0 || (y > kBaseRow && c != ',')) continue;  // only the comma's tail goes below
      uint8_t col;
      // Facing the light (upper left) or away from it.
      const double lit = -0.6 * h.nx - 0.8 * h.ny;
      if (h.inset < 0.75) col = kSteelDark;                                    // outline
      else if (h.inset < 1.6 && lit > 0.3 && y < kHorizon) col = kSteelShine;  // the lit edge
      else col = chrome(x, y);
      g[y * kGlyphW + x] = col;
    }
  }
  // Centre the ink in the cell: the middle of its columns on the cell's.
  int left = kGlyphW, right = -1;
  for (int y = 0; y < kGlyphH; ++y)
    for (int x = 0; x < kGlyphW; ++x)
      if (g[y * kGlyphW + x] != 0) left = std::min(left, x), right = std::max(right, x);
  if (right < 0) return g;
  const int shift = (kGlyphW - 1 - left - right) / 2;
  if (shift == 0) return g;
  Glyph out{};
  for (int y = 0; y < kGlyphH; ++y)
    for (int x = left; x <= right; ++x) out[y * kGlyphW + x + shift] = g[y * kGlyphW + x];
  return out;
}

}  // namespace visual
