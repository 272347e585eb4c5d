// Letters are drawn from strokes: polylines in glyph coordinates (x 0..30 to
// the right, y 0..19 down). A straight stroke may start with a hilt (an orange
// grip and cross-guard) and end in a point, like a sword; curved letters are
// pointed blades without hilts, and a stroke with neither is a plain bevelled
// bar. Light comes from the upper left. The drawings fill rows 0 to 15 of the
// 19, so the lower text row ends four rows above the screen's bottom edge.
#include "assets/visual/glyphs.h"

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
  bool hilt = false;  // grip and guard at the first point
  bool tip = false;   // tapers to a point at the last point
  double width = 4.0;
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

Stroke blade(std::vector<P> pts, bool hilt = true, bool tip = true) { return {std::move(pts), hilt, tip, 5.4}; }
Stroke bar(std::vector<P> pts, double width = 4.8) { return {std::move(pts), false, false, width + 0.8}; }
Stroke wide(Stroke s, double width) {
  s.width = width;
  return s;
}
Stroke edge(std::vector<P> pts) { return {std::move(pts), false, true, 5.0}; }  // plain, pointed end

// Baseline, top and the usual sides of a letter.
constexpr double T = 2.6, B = 16.4, L = 6.0, R = 24.0, M = 9.5;

std::vector<Stroke> strokes_of(char c) {
  switch (c) {
    case 'A': return {blade({{4.5, B + 0.5}, {15, T - 0.5}}), blade({{25.5, B + 0.5}, {15, T - 0.5}}), bar({{9.5, 11.5}, {20.5, 11.5}}, 3.2)};
    case 'B': return {blade({{L, B + 0.5}, {L, T - 0.5}}, true, false),
                      bar(cat(cat({{L, T}}, arc(17.5, 5.75, 5.0, 3.75, -90, 90)), {{L, M}}), 3.6),
                      bar(cat(cat({{L, M}}, arc(18.5, 13.25, 5.0, 3.75, -90, 90)), {{L, B}}), 3.6)};
    case 'C': return {blade(arc(16.5, 9.5, 10.5, 7.5, 40, 320, 22), false, true)};
    case 'D': return {blade({{L, B + 0.5}, {L, T - 0.5}}, true, false),
                      bar(cat(cat({{L, T}, {13, T}}, arc(13, 9.5, 11.0, 7.5, -90, 90)), {{L, B}}), 3.8)};
    case 'E': return {blade({{L, B + 0.5}, {L, T - 0.5}}, true, false), edge({{L, T}, {26, T}}), edge({{L, M}, {22, M}}), edge({{L, B}, {26, B}})};
    case 'F': return {blade({{L, B + 0.5}, {L, T - 0.5}}, true, false), edge({{L, T}, {26, T}}), edge({{L, M}, {22, M}})};
    case 'G': return {blade(cat(arc(16.5, 9.5, 10.5, 7.5, 320, 50, 20), {{26.5, 16.5}, {26.5, 10.5}, {18, 10.5}}), false, true),
                      bar({{26.5, 17.0}, {26.5, 10.5}}, 3.8)};
    case 'H': return {blade({{L, B + 0.5}, {L, T - 0.5}}), blade({{R, B + 0.5}, {R, T - 0.5}}), bar({{L, M}, {R, M}}, 3.4)};
    case 'I': return {bar({{15, B}, {15, T}}, 5.6), bar({{10, T}, {20, T}}, 3.4), bar({{10, B}, {20, B}}, 3.4)};
    case 'J': return {blade(cat({{21, T - 0.5}, {21, 11}}, arc(14, 11, 7.0, 6.0, 0, 170)), false, true)};
    case 'K': return {blade({{L, B + 0.5}, {L, T - 0.5}}), edge({{L + 1, 11}, {25, T - 0.5}}), edge({{11, 8.0}, {25.5, B + 0.5}})};
    case 'L': return {blade({{L, B}, {L, T - 0.5}}, true, true), edge({{L, B}, {26, B}})};
    case 'M': return {blade({{4.5, B + 0.5}, {4.5, T - 0.5}}), blade({{25.5, B + 0.5}, {25.5, T - 0.5}}),
                      bar({{4.5, T}, {15, 13}, {25.5, T}}, 3.4)};
    case 'N': return {blade({{L, B + 0.5}, {L, T - 0.5}}), bar({{L, T}, {R, B}}, 3.8), blade({{R, B + 0.5}, {R, T - 0.5}})};
    case 'O': return {bar(arc(15, 9.5, 10.5, 7.5, 0, 360, 28), 4.0)};
    case 'P': return {blade({{L, B + 0.5}, {L, T - 0.5}}, true, false), bar(cat(cat({{L, T}}, arc(17.5, 6.5, 6.0, 4.5, -90, 90)), {{L, 11}}), 3.6)};
    case 'Q': return {bar(arc(15, 9.0, 10.5, 7.2, 0, 360, 28), 4.0), edge({{16, 12}, {27.5, 18.5}})};
    case 'R': return {blade({{L, B + 0.5}, {L, T - 0.5}}, true, false), bar(cat(cat({{L, T}}, arc(17.5, 6.0, 6.0, 4.0, -90, 90)), {{L, 10}}), 3.6),
                      edge({{15, 10}, {25.5, B + 0.5}})};
    case 'S': return {blade(reversed(cat(arc(15, 5.8, 8.5, 3.8, -20, -270, 14), arc(15, 13.2, 8.5, 3.8, -90, 160, 16))), false, true)};
    case 'T': return {edge({{3.5, T}, {27, T}}), blade({{15, B + 0.5}, {15, T}}, true, false)};
    case 'U': return {blade(cat(cat({{L, T - 0.5}}, arc(15, 10.5, 9.0, 6.5, 180, 0, 16)), {{R, T - 0.5}}), false, true)};
    case 'V': return {blade({{4.5, T - 0.5}, {15, B + 0.5}}), blade({{25.5, T - 0.5}, {15, B + 0.5}})};
    case 'W': return {blade({{3, T - 0.5}, {8.5, B + 0.5}}), bar({{8.5, B}, {15, 6}, {21.5, B}}, 3.4), blade({{27, T - 0.5}, {21.5, B + 0.5}})};
    case 'X': return {blade({{4.5, B + 0.5}, {25.5, T - 0.5}}), blade({{25.5, B + 0.5}, {4.5, T - 0.5}})};
    case 'Y': return {blade({{15, B + 0.5}, {15, 9.5}}, true, false), edge({{15, 10}, {4.5, T - 0.5}}), edge({{15, 10}, {25.5, T - 0.5}})};
    case 'Z': return {blade({{4, T}, {25, T}}, true, false), bar({{25, T}, {5, B}}, 4.0), edge({{5, B}, {26.5, B}})};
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
    case '.': return {bar({{13.6, 15.2}, {16.4, 15.2}}, 5.0)};
    case ',': return {bar({{15.6, 14.6}, {15.6, 15.6}}, 5.0), bar({{15.6, 15.6}, {12.6, 18.6}}, 3.2)};
    case '!': return {wide(blade({{15, T - 1.0}, {15, 12.2}}, true, true), 7.4), bar({{13.6, 16.0}, {16.4, 16.0}}, 4.4)};
    default: return {};
  }
}

struct Hit {
  double inset = -1e9;  // half width minus distance to the centre line
  double side = 0;      // signed distance across the stroke
  double s = 0;         // distance along the stroke from its start
  double nx = 0, ny = 0;  // unit direction from the centre line toward the point
  double half = 0;
  const Stroke* stroke = nullptr;
};

double length_of(const Stroke& st) {
  double len = 0;
  for (size_t i = 1; i < st.pts.size(); ++i) len += std::hypot(st.pts[i].x - st.pts[i - 1].x, st.pts[i].y - st.pts[i - 1].y);
  return len;
}

constexpr double kGrip = 3.0, kGuard = 2.0;

Hit hit_stroke(const Stroke& st, double px, double py) {
  Hit best;
  const double total = length_of(st);
  double run = 0;
  for (size_t i = 1; i < st.pts.size(); ++i) {
    const P a = st.pts[i - 1], b = st.pts[i];
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    const double seg = std::sqrt(l2);
    if (seg < 1e-9) continue;
    double t = ((px - a.x) * dx + (py - a.y) * dy) / l2;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double cx = a.x + t * dx, cy = a.y + t * dy;
    const double ox = px - cx, oy = py - cy;
    const double d = std::hypot(ox, oy);
    const double s = run + t * seg;
    double half = st.width / 2;
    if (st.tip) {
      const double rest = total - s;
      if (rest < 4.0) half *= 0.45 + 0.55 * std::max(0.0, rest / 4.0);
    }
    if (st.hilt && s > kGrip && s < kGrip + kGuard) half += 2.2;  // the cross-guard
    if (st.hilt && s <= kGrip) half -= 0.7;                       // the grip
    const double inset = half - d;
    if (inset > best.inset) {
      best.inset = inset;
      best.s = s;
      best.side = (dx * oy - dy * ox) / seg;
      best.nx = d > 1e-9 ? ox / d : -dy / seg;
      best.ny = d > 1e-9 ? oy / d : dx / seg;
      best.half = half;
      best.stroke = &st;
    }
    run += seg;
  }
  return best;
}

// The strokes are laid out for y 2.1 (cap top) to 16.9 (baseline); drawn
// they are pressed into 2.2 to 13.5, so the ink ends at row 15.
std::vector<Stroke> pressed(std::vector<Stroke> strokes) {
  for (Stroke& st : strokes)
    for (P& p : st.pts) p.y = 2.2 + (p.y - 2.1) * (13.5 - 2.2) / (16.9 - 2.1);
  return strokes;
}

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
      if (h.stroke == nullptr || h.inset < 0.0) continue;
      // Facing the light (upper left) or away from it.
      const double lit = -0.6 * h.nx - 0.8 * h.ny;
      uint8_t col;
      const bool in_hilt = h.stroke->hilt && h.s < kGrip + kGuard;
      if (h.inset < 0.75) {
        col = kSteelDark;  // outline
      } else if (in_hilt) {
        col = lit > -0.1 ? kHiltLight : kHiltDark;
      } else if (h.stroke->hilt || h.stroke->tip) {
        // Blade: a bright ridge down the middle, one lit face, one dark face.
        if (std::abs(h.side) < 0.55 && h.half > 1.2)
          col = kSteelShine;
        else
          col = lit > 0 ? kSteelLight : kSteelMid;
      } else {
        // Bevelled bar: light on the upper-left edge, dark on the lower right.
        if (h.inset < 1.6 && lit > 0.25)
          col = kSteelShine;
        else if (h.inset < 1.6 && lit < -0.25)
          col = kSteelMid;
        else
          col = kSteelLight;
      }
      g[y * kGlyphW + x] = col;
    }
  }
  return g;
}

}  // namespace visual
