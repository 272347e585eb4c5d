// The portrait model. Units: u is screen columns from the face's centre line,
// v is screen rows from the eye line times 1.2, so that the model has the
// proportions of the 4:3 monitor (a mode-13h pixel is 1.2 times taller than
// wide). The face is a height field of smooth bumps on an egg shape; eyes,
// lips, brows and hair are painted on it and lit by a warm key light from the
// upper left, a cool fill from the right and a blue rim light from behind.
#include "assets/visual/portrait.h"

#include <algorithm>
#include <cmath>

#include "assets/visual/noise.h"

namespace visual {
namespace {

constexpr double kCx = 169.0;    // face centre line, screen column
constexpr double kEyeY = 92.0;   // eye line, screen row
constexpr double kAspect = 1.2;  // pixel height / width on a 4:3 monitor
constexpr double kPi = 3.14159265358979323846;

struct V3 {
  double x, y, z;
};
V3 norm3(V3 a) {
  const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return {a.x / l, a.y / l, a.z / l};
}
double dot3(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Rgb operator*(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb lerp(Rgb a, Rgb b, double t) { return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)}; }

const V3 kKey = norm3({-0.5, -0.55, 0.67});
const V3 kFill = norm3({0.85, 0.05, 0.45});
const Rgb kKeyCol{1.08, 0.95, 0.82};
const Rgb kFillCol{0.2, 0.15, 0.26};
const Rgb kRimCol{0.35, 0.65, 1.0};
const Rgb kAmb{0.09, 0.07, 0.11};
// Warm light bounced up from below, so undersides are shaded, not black.
const V3 kBounce = norm3({0.1, 0.8, 0.6});
const Rgb kBounceCol{0.2, 0.11, 0.1};

// ---- outline ----------------------------------------------------------------

// Half width of the face (skin) at height v: an egg on top, straight cheeks,
// a gentle taper to the jaw and a broad rounded chin.
double smin(double a, double b, double k) {
  const double h = clamp01(0.5 + 0.5 * (b - a) / k);
  return mix(b, a, h) - k * h * (1.0 - h);
}
double face_half_width(double v) {
  double w;
  if (v < -40.0) {
    w = 56.0 * std::sqrt(std::max(0.0, 1.0 - std::pow((v + 40.0) / 74.0, 2)));
  } else {
    w = 56.0 - 27.0 * smoothstep(-5.0, 88.0, v);
    // The chin's round, joined to the jaw without a corner.
    const double t = clamp01((v - 57.0) / 34.0);
    const double chin = 41.0 * std::sqrt(std::max(0.0, 1.0 - t * t)) + 2.0 * std::max(0.0, 57.0 - v);
    w = smin(w, chin, 7.0);
  }
  return std::max(0.0, w + 1.5 * gauss(v - 8.0, 0, 16.0, 1));
}

// A mirrored pair of bumps at u = -c and u = +c.
double pair(double u, double c, double v, double sx, double sy) {
  return gauss(u - c, v, sx, sy) + gauss(u + c, v, sx, sy);
}

// Lowest point of the chin is at v = 91.
constexpr double kChinV = 91.0;

// Half width of the neck: slim under the jaw, widening into the shoulders.
double neck_half_width(double v) {
  return 22.5 - 1.2 * gauss(v - 100.0, 0, 14.0, 1) + 0.05 * std::max(0.0, v - 60.0) +
         0.012 * std::pow(std::max(0.0, v - 98.0), 2);
}

// Outer half width of the hair mass, each side, without the loose edge.
double hair_body_width(double v, double side) {
  double w;
  if (v < -60.0) {
    const double t = (v + 60.0) / 68.0;
    w = 88.0 * std::sqrt(std::max(0.0, 1.0 - t * t));
  } else {
    w = 88.0 + 0.18 * (v + 60.0) - 0.0004 * (v + 60.0) * (v + 60.0);
  }
  return w * (side < 0 ? 1.07 : 1.0);
}

// The outer edge: irregular waves, wisps and locks standing out.
double hair_half_width(double v, double side) {
  double w = hair_body_width(v, side);
  w += 2.0 * std::sin(v * 0.05 + side * 1.3 + 2.0 * value_noise(v * 0.02, side, 13)) +
       5.0 * (value_noise(v * 0.07, side * 7.0, 11) - 0.5);
  w += 8.0 * std::pow(value_noise(v * 0.1, side * 3.0 + 0.5, 12), 2.5);
  w += 3.0 * std::pow(value_noise(v * 0.2, side * 5.0 + 40.0, 14), 3.0);
  return w;
}

// Hairline over the forehead (v of the hair's lower edge), centre part at
// u = -7, with locks of a swept fringe hanging over the forehead and temples.
constexpr double kPartU = -7.0;
struct Lock {
  double c, half, len;  // centre column, half width, how far below the base line
};
constexpr Lock kFringe[] = {
    {-38.0, 18.0, 21.0}, {-23.0, 10.0, 12.0}, {-52.0, 9.0, 26.0}, {-14.0, 6.0, 5.0},
    {22.0, 16.0, 16.0},  {40.0, 12.0, 21.0},  {52.0, 8.0, 28.0},  {8.0, 7.0, 7.0},
};
// The fringe's outline: the locks hang in rounded lobes.
double hairline_smooth(double u) {
  const double d = std::abs(u - kPartU);
  double v = -63.0 + 0.011 * d * d + 2.0 * gauss(d, 0, 5.0, 1);
  double hang = 0.0;
  for (const Lock& l : kFringe) {
    const double k = std::max(0.0, 1.0 - std::pow((u - l.c) / l.half, 2.0));
    hang = std::max(hang, l.len * std::pow(k, 0.8));
  }
  return v + hang;
}

// Coverage of the fringe's hair at (u, v): thin strands sweep out from the
// part and end in tapered tips of uneven length below the lobes, so the edge
// over the skin is a comb of fine points, not a cut line.
double fringe_cover(double u, double v, double* tip = nullptr) {
  const double base = hairline_smooth(u) - 4.0;
  const double depth = v - base;
  if (tip) *tip = 0.0;
  if (depth <= 0.0) return 1.0;
  if (depth > 20.0) return 0.0;
  const double side = u < kPartU ? -1.0 : 1.0;
  // The strands fall outward from the part, a little steeper than the lobes.
  const double slope = side * 0.7 * smoothstep(2.0, 20.0, std::abs(u - kPartU));
  const double s = (u - kPartU - slope * depth) / 2.1;
  const double cid = std::floor(s), f = s - cid;
  const int ci = static_cast<int>(cid);
  const double len = 3.0 + 9.0 * std::pow(hash2(ci, 0, 71), 1.3) + 5.0 * value_noise(cid * 0.3, 0.5, 72);
  const double t = depth / len;
  if (t >= 1.0) return 0.0;
  if (tip) *tip = t;
  const double half = 0.6 * std::pow(1.0 - t, 0.7);
  const double a = 1.0 - smoothstep(half - 0.15, half + 0.15, std::abs(f - 0.5));
  return a * (1.0 - 0.45 * smoothstep(0.35, 1.0, t));  // the tips thin out and let skin through
}

// The inner edge of the side curtains of hair (distance from the centre
// line): they hang almost straight, covering the temples and the ears, and
// the jaw curves in below them.
double hair_inner(double v, double side) {
  double e = 48.0 - 3.5 * gauss(v + 28.0 + 6.0 * side, 0, 22.0, 1);
  e += 0.03 * std::max(0.0, v - 20.0) + (side < 0 ? -1.0 : 0.5);
  return e;
}

// Where the hair's edge crosses the face, as a distance inside that edge.
double inside_curtain(double u, double v, double fw, double side) {
  return std::min(fw - 5.0 * (1.0 - smoothstep(-10.0, 30.0, v)), hair_inner(v, side)) - std::abs(u);
}

// ---- face height field --------------------------------------------------------

struct Eye {
  double ex;    // centre column
  double side;  // -1 left on screen, +1 right
};
const Eye kEyes[2] = {{-25.5, -1.0}, {25.5, 1.0}};
constexpr double kEyeHalfW = 14.0;

// Lid curves of one eye, as functions of so, the coordinate from the inner
// (-1) to the outer (+1) corner.
double eye_corner_v(double so) { return 0.6 - 1.2 * so; }
double upper_open_v(double so) {
  const double k = std::max(0.0, 1.0 - so * so);
  return eye_corner_v(so) - 7.0 * std::pow(k, 0.62) * (1.0 - 0.1 * so);
}
double lower_v(double so) {
  const double k = std::max(0.0, 1.0 - so * so);
  return eye_corner_v(so) + 3.9 * std::pow(k, 0.75) * (1.0 + 0.12 * so);
}
double closed_v(double so) {
  const double k = std::max(0.0, 1.0 - so * so);
  return eye_corner_v(so) + 3.0 * std::pow(k, 0.75) * (1.0 + 0.12 * so);
}
double crease_v(double so) {
  const double k = std::max(0.0, 1.0 - so * so);
  return eye_corner_v(so) - 2.2 - 8.6 * std::pow(k, 0.5);
}

// Mouth geometry (closed): the line between the lips, the upper lip's top and
// the lower lip's bottom.
constexpr double kMouthHalfW = 17.0;
double mouth_line(double u) { return 53.2 - 1.1 * std::pow(u / kMouthHalfW, 2); }
double upper_lip_top(double u) {
  const double k = std::max(0.0, 1.0 - std::pow(u / (kMouthHalfW + 0.5), 2));
  return mouth_line(u) - 5.3 * std::pow(k, 0.55) + 1.0 * gauss(u, 0, 2.2, 1) -
         0.3 * gauss(std::abs(u) - 4.0, 0, 2.5, 1);
}
double lower_lip_bottom(double u) {
  const double k = std::max(0.0, 1.0 - std::pow(u / (kMouthHalfW - 0.5), 2));
  return mouth_line(u) + 6.1 * std::pow(k, 0.5);
}

// Opening of the mouth at column u for jaw j: the gap between the lips,
// kMouthGap at the middle when open wide.
constexpr double kMouthGap = 5.8;
double mouth_open(double u, double j) {
  const double k = std::max(0.0, 1.0 - std::pow(u / 15.5, 2));
  return j * kMouthGap * std::pow(k, 0.7);
}

// The jaw drops the lower lip and the chin under it, within the rows the
// mouth's frames may change (down to v = kJawEnd, where the face stays as
// it is): the lower lip, stretched, thins by up to a third, and the skin
// under it is pressed into what is left. Returns the closed face's v.
constexpr double kJawEnd = 63.3;
double jaw_source(double u, double v, double open) {
  const double ml = mouth_line(u), lb = lower_lip_bottom(u);
  const double top = ml + open;  // the lower lip's top, dropped
  const double lip = (lb - ml) * (1.0 - 0.35 * open / kMouthGap);
  const double room = kJawEnd - top - lip;  // the chin's skin left
  if (v < top + lip) return ml + (v - top) * (lb - ml) / lip;
  if (room <= 0.05 || v >= kJawEnd) return v;
  return lb + (v - top - lip) * (kJawEnd - lb) / room;
}

// The height of the skin of the face (without eyes), features only.
double face_features(double u, double v) {
  double z = 0.0;
  z += -6.5 * pair(u, 25.0, v + 0.5, 15.0, 10.0);  // eye sockets
  z += 3.0 * pair(u, 22.0, v + 15.5, 17.0, 5.5);   // brow ridge
  z += 1.4 * gauss(u, v + 12.0, 7.0, 9.0);         // glabella
  z += 3.0 * gauss(u, v + 42.0, 40.0, 20.0);       // forehead
  // Nose: a ridge that grows toward the tip, tip, wings, nostrils.
  {
    const double t = smoothstep(-10.0, 32.0, v);
    const double w = 10.0 + 4.0 * t;
    z += (0.7 + 5.0 * t * t) * std::exp(-(u * u) / (w * w)) * smoothstep(-16.0, -4.0, v) *
         (1.0 - smoothstep(31.0, 39.0, v));
    z += 0.6 * gauss(u, v - 12.0, 9.0, 14.0);      // the bridge's bone
    z += 6.0 * gauss(u, v - 31.0, 5.0, 4.5);       // the tip
    z += 3.4 * pair(u, 7.8, v - 34.0, 3.6, 3.4);   // the wings
    z += -1.0 * pair(u, 4.4, v - 37.4, 2.0, 1.0);  // the nostrils
  }
  z += 5.0 * pair(u, 33.0, v - 19.0, 15.0, 13.0);                                     // cheeks
  z += 2.5 * pair(u, 41.0, v - 11.0, 9.0, 6.0);                                       // cheekbones
  z += -3.0 * pair(u, 40.0, v - 42.0, 10.0, 11.0);                                    // below the cheekbones
  z += -2.0 * pair(u, 52.0, v + 26.0, 8.0, 16.0);                                     // temples
  z += -0.7 * gauss(u, v - 44.5, 1.7, 3.5) + 0.5 * pair(u, 2.6, v - 44.5, 1.3, 3.5);  // philtrum
  z += 1.8 * gauss(u, v - 50.0, 17.0, 6.0);                                           // upper jaw under the lips
  z += -1.6 * gauss(u, v - 64.5, 10.0, 2.2);                                          // crease under the lower lip
  z += 3.5 * gauss(u, v - 76.0, 18.0, 12.0);                                          // chin
  z += -1.2 * pair(u, 19.0, v - 55.0, 3.0, 4.0);                                      // mouth corners
  return z;
}

// Distance inside the outline, across the sides and up from the chin.
double inside_outline(double u, double v) {
  const double k = std::max(0.0, 1.0 - (u / 41.0) * (u / 41.0));
  const double chin = 57.0 + 34.0 * std::sqrt(k) - v;
  return smin(face_half_width(v) - std::abs(u), chin * 0.9, 8.0);
}

double face_base(double u, double v) {
  const double w = face_half_width(v) + 6.0;
  const double across = std::sqrt(std::max(0.0, 1.0 - (u / w) * (u / w)));
  const double along = std::sqrt(std::max(0.0, 1.0 - std::pow((v + 5.0) / 130.0, 2)));
  // The skin turns away all round the edge: the temples, the jaw and under the chin.
  const double d = clamp01(inside_outline(u, v) / 30.0);
  const double roll = 16.0 * (std::sqrt(1.0 - (1.0 - d) * (1.0 - d)) - 1.0);
  return 52.0 * across * along + roll * smoothstep(-50.0, -30.0, v);
}

// Lips as their own small height field: rolls for the upper and lower lip.
double lip_height(double u, double v) {
  if (std::abs(u) > kMouthHalfW + 0.5) return 0.0;
  const double ml = mouth_line(u), ut = upper_lip_top(u), lb = lower_lip_bottom(u);
  if (v < ut - 0.8 || v > lb + 0.8) return 0.0;
  if (v < ml) {
    const double t = clamp01((v - ut + 0.8) / (ml - ut + 0.8));
    return 1.9 * std::pow(std::sin(kPi * t), 2.0) * (1.0 - 0.3 * t);
  }
  const double t = clamp01((v - ml) / (lb - ml + 0.8));
  return 2.6 * std::pow(std::sin(kPi * t), 1.5);
}

double skin_height_without_lips(double u, double v) { return face_base(u, v) + face_features(u, v); }
double skin_height(double u, double v) { return face_base(u, v) + face_features(u, v) + lip_height(u, v); }

// ---- shading -----------------------------------------------------------------

// The skin is lit as a painter models it: its normal taken over a few pixels,
// so the planes turn into each other in ramps, and the key light wrapped
// round the form, so no terminator cuts across the nose or the cheeks.
constexpr double kSkinBlur = 1.4, kSkinWrap = 0.5;

V3 normal_of(double (*h)(double, double), double u, double v, double e = 0.35) {
  const double dx = (h(u + e, v) - h(u - e, v)) / (2 * e);
  const double dy = (h(u, v + e) - h(u, v - e)) / (2 * e);
  return norm3({-dx, -dy, 1.0});
}

// `wrap` lets the key light reach round the form: the larger, the softer
// the turn from light into shade.
Rgb light(V3 n, Rgb albedo, double spec_amt, double shininess, double occl, double rim_amt = 0.55, double wrap = 0.12) {
  const double key = std::max(0.0, (dot3(n, kKey) + wrap) / (1.0 + wrap));
  const double fill = std::max(0.0, dot3(n, kFill));
  const double rim = std::pow(clamp01(1.0 - n.z), 2.5) * clamp01(n.x * 1.5 + 0.2);
  const V3 hv = norm3({kKey.x, kKey.y, kKey.z + 1.0});
  const double sp = spec_amt * std::pow(std::max(0.0, dot3(n, hv)), shininess);
  const double bounce = std::max(0.0, dot3(n, kBounce));
  Rgb c = albedo * (kKeyCol * (key * occl) + kFillCol * (fill * occl) + kBounceCol * (bounce * occl) + kAmb);
  c = c + kRimCol * (rim * rim_amt) + Rgb{1.0, 0.95, 0.9} * (sp * occl);
  return c;
}

Rgb skin_albedo(double u, double v) {
  Rgb a{0.93, 0.66, 0.53};
  // Blush on the cheeks, warmer nose tip, a little shade at the jaw.
  a = lerp(a, Rgb{0.95, 0.45, 0.43}, 0.45 * pair(u, 31.0, v - 26.0, 12.0, 10.0));
  a = lerp(a, Rgb{0.92, 0.52, 0.48}, 0.25 * gauss(u, v - 31.0, 6.0, 5.0));
  a = lerp(a, Rgb{0.7, 0.5, 0.56},
           0.35 * smoothstep(50.0, 90.0, v) * (0.5 + 0.5 * smoothstep(10.0, 35.0, std::abs(u))));
  const double n = fbm(u * 0.18, v * 0.18, 5) - 0.5;
  return a * (1.0 + 0.06 * n);
}

// Eye shadow and liner colour around one eye (0 where there is none).
double eyeshadow_amount(double so, double v) {
  const double up = upper_open_v(so);
  const double top = crease_v(so) - 3.0;
  if (so < -1.1 || so > 1.5) return 0.0;
  const double vert = 1.0 - smoothstep(up - 1.0, top - 1.0, v);  // strongest at the lash line
  return 0.75 * vert * smoothstep(-1.15, -0.6, so) * (1.0 - smoothstep(1.1, 1.5, so)) * (v < up + 1.0 ? 1.0 : 0.0);
}

struct Pixel {
  Rgb c;
  double cover = 0.0;  // 0 sky, 1 figure
};

// Eye region: returns true and sets *out when (u, v) lies in the eye opening,
// on the lid or on lashes of eye e; otherwise leaves skin shading to the caller
// but may darken it through *tint.
bool shade_eye(const Eye& e, double u, double v, double lid, Rgb skin_lit, Rgb* out) {
  const double so = (u - e.ex) / kEyeHalfW * e.side;
  if (so < -1.3 || so > 1.9 || v < -22.0 || v > 12.0) return false;
  const double up_open = upper_open_v(so), lo = lower_v(so), cl = closed_v(so);
  const double up = mix(up_open, cl, lid);
  const double inside = std::abs(so) < 1.0 ? 1.0 : 0.0;
  Rgb c = skin_lit;

  // Eye shadow: deep violet on the lid, fading toward the brow.
  const double es = eyeshadow_amount(so, v);
  c = lerp(c, c * Rgb{0.55, 0.32, 0.75}, es);
  // Crease line.
  c = c *
      (1.0 - 0.28 * gauss(v - crease_v(so), 0, 1.2, 1) * smoothstep(-1.0, -0.6, so) * (1.0 - smoothstep(0.9, 1.2, so)));

  if (inside > 0 && v >= up && v <= lo) {
    // The eyeball.
    const double du = u - e.ex, dv = v + 0.3;
    const double R = 13.0;
    const double nz = std::sqrt(std::max(0.05, 1.0 - (du * du + dv * dv) / (R * R)));
    const V3 n = norm3({du / R, dv / R, nz});
    Rgb alb{0.86, 0.83, 0.84};
    alb = lerp(alb, Rgb{0.85, 0.55, 0.55}, 0.6 * smoothstep(-0.7, -0.95, so));  // inner corner
    alb = alb * (1.0 - 0.35 * smoothstep(0.55, 1.0, std::abs(so)));
    // Iris and pupil, looking straight ahead.
    const double ix = e.ex + 0.4 * -e.side, iy = -0.4;
    const double rx = u - ix, ry = v - iy;
    const double r = std::sqrt(rx * rx + ry * ry);
    const double rIris = 6.3, rPupil = 2.5;
    bool glossy = false;
    if (r < rIris) {
      const double ang = std::atan2(ry, rx);
      const double streak = value_noise(ang * 7.0, r * 0.5, 21);
      Rgb iris = lerp(Rgb{0.1, 0.42, 0.45}, Rgb{0.35, 0.75, 0.62}, clamp01(0.2 + 0.6 * streak));
      iris = lerp(iris, Rgb{0.55, 0.48, 0.2}, 0.5 * (1.0 - smoothstep(rPupil, rPupil + 1.6, r)));
      iris = iris * (1.0 - 0.55 * smoothstep(rIris - 1.6, rIris, r));  // dark limbal ring
      iris = iris * (0.75 + 0.4 * smoothstep(-3.0, 4.0, ry));          // darker under the lid
      alb = r < rPupil ? Rgb{0.02, 0.02, 0.03} : iris;
      glossy = true;
    }
    Rgb eye = alb * (kKeyCol * (0.4 + 0.6 * std::max(0.0, dot3(n, kKey))) + kFillCol * 0.4 + kAmb);
    // Shadow of the upper lid and lashes.
    eye = eye * (0.3 + 0.7 * smoothstep(up, up + 3.8, v));
    eye = eye * (0.75 + 0.25 * smoothstep(lo, lo - 1.5, v));
    if (glossy) {
      const double hl = gauss(u - (ix - 2.1 * e.side * 0 - 2.0), v - (iy - 2.4), 1.15, 1.0);
      const double hl2 = gauss(u - (ix + 2.4), v - (iy + 2.2), 0.6, 0.55);
      const double vis = smoothstep(up + 0.3, up + 1.2, v);
      eye = eye + Rgb{1.0, 1.0, 1.0} * (1.2 * hl * vis + 0.5 * hl2 * vis);
    }
    c = eye;
    // Lower lid rim: a thin wet line.
    c = lerp(c, skin_lit * Rgb{1.05, 0.85, 0.85}, smoothstep(lo - 0.9, lo, v));
  } else if (inside > 0 && v < up && v > up_open - 6.0 && lid > 0.0 && v > crease_v(so)) {
    // The lid sliding over the eyeball: skin with shadow, bulging.
    const double t = clamp01((v - up_open) / std::max(0.01, up - up_open));
    c = c * (0.92 + 0.1 * std::sin(kPi * t));
  }
  // Lash line and liner along the upper lid, winging out at the outer corner.
  {
    double d = v - up;  // < 0 above the edge
    double thick = 1.5 + 0.9 * smoothstep(0.2, 0.95, so);
    double liner =
        inside > 0 ? (1.0 - smoothstep(thick - 0.4, thick + 0.4, -d)) * (1.0 - smoothstep(-0.2, 0.5, d)) : 0.0;
    if (so >= 0.9 && so < 1.45) {
      // Wing: a tapering stroke beyond the outer corner.
      const double wv = eye_corner_v(1.0) - 0.6 - 5.0 * (so - 1.0);
      const double wt = 1.7 * (1.0 - smoothstep(0.95, 1.45, so));
      liner = std::max(liner, 1.0 - smoothstep(wt * 0.5, wt * 0.5 + 0.6, std::abs(v - wv)));
    }
    liner = clamp01(liner);
    c = lerp(c, Rgb{0.04, 0.02, 0.05}, 0.92 * liner);
    // Lashes: fine strokes above the line (below it when closing).
    if (inside > 0) {
      const double dir = lid > 0.5 ? 1.0 : -1.0;
      const double len = (2.2 + 0.8 * smoothstep(0.0, 0.9, so)) * (1.0 - 0.6 * std::pow(std::abs(so), 4));
      const double dd = dir > 0 ? d : -d - thick * 0.7;
      if (dd > 0 && dd < len) {
        const double slant = so * 2.0 + dd * 0.25 * e.side;
        const double stroke = noise1((u + slant * e.side) * 1.6, 31 + (e.side > 0 ? 1 : 0));
        const double a = smoothstep(0.45, 0.7, stroke) * (1.0 - dd / len);
        c = lerp(c, Rgb{0.05, 0.03, 0.06}, 0.85 * a);
      }
    }
  }
  // Lower lashes: a faint soft line.
  if (inside > 0) {
    const double dl = v - lo;
    c = c * (1.0 - 0.35 * gauss(dl - 0.9, 0, 0.7, 1) * smoothstep(-0.6, 0.7, so));
  }
  *out = c;
  return true;
}

// The brows: arched strokes of fine hair.
double brow_amount(const Eye& e, double u, double v) {
  const double s = (u - e.ex) / kEyeHalfW * e.side;  // -1 inner .. +1 outer
  if (s < -1.35 || s > 1.45) return 0.0;
  const double centre = -16.3 - 5.2 * std::sin(kPi * clamp01((s + 1.3) / 2.5)) + 1.2 * std::max(0.0, s - 0.6);
  const double thick = mix(2.6, 0.9, clamp01((s + 1.2) / 2.6));
  const double d = std::abs(v - centre);
  double a = 1.0 - smoothstep(thick - 0.6, thick + 0.5, d);
  a *= smoothstep(-1.35, -1.05, s) * (1.0 - smoothstep(1.1, 1.45, s));
  const double hairs = value_noise(u * 1.3, v * 0.35, 41);
  return a * (0.75 + 0.35 * hairs);
}

// Inside the open mouth, d below the upper lip of a gap `open` high: the
// upper teeth in a row under the lip, each with a faint line to the next and
// the lip's shadow on them, then the dark of the mouth, the tongue at its
// bottom where the mouth is open wide.
Rgb mouth_inside(double u, double d, double open) {
  const double side = std::abs(u) / 15.5;
  // Barely parted, the inside is in shade; open wide, it is dark.
  Rgb c = lerp(Rgb{0.22, 0.07, 0.08}, Rgb{0.07, 0.015, 0.025}, smoothstep(2.0, 4.5, open)) * (1.0 - 0.5 * side);
  const double t = d / open;
  c = lerp(c, Rgb{0.2, 0.04, 0.05} * (1.0 - 0.6 * side), 0.8 * smoothstep(0.6, 1.0, t) * smoothstep(2.5, 4.0, open));
  const double teeth_h = std::min(2.1, 0.6 * open);
  const double teeth =
      (1.0 - smoothstep(teeth_h - 0.35, teeth_h + 0.35, d)) * (1.0 - smoothstep(12.5, 14.0, std::abs(u)));
  if (teeth > 0.0) {
    const double au = std::abs(u);
    const double gaps =
        gauss(u, 0, 0.45, 1) + gauss(au - 3.3, 0, 0.4, 1) + gauss(au - 6.3, 0, 0.4, 1) + gauss(au - 9.0, 0, 0.4, 1);
    Rgb tooth = Rgb{0.97, 0.94, 0.88} * (1.0 - 0.3 * std::pow(au / 13.5, 2)) * (1.0 - 0.3 * gaps);
    tooth = tooth * (0.75 + 0.25 * smoothstep(0.0, 0.7, d));  // under the lip's shadow
    c = lerp(c, tooth, teeth);
  }
  return c;
}

// The face skin, with eyes, brows, nose details and lips.
Rgb shade_face(double u, double v, const FaceParams& p) {
  // The jaw moves the lower lip and the skin under it down; the gap between
  // the lips is the open mouth.
  const double ml = mouth_line(u);
  const double open = mouth_open(u, p.jaw);
  double vs = v;
  if (open > 0.0 && v > ml) {
    if (v < ml + open) return mouth_inside(u, v - ml, open);
    vs = jaw_source(u, v, open);
  }

  const V3 n = normal_of(skin_height, u, vs, kSkinBlur);
  double occl = 1.0;
  occl -= 0.3 * pair(u, 4.4, vs - 37.4, 1.6, 1.0);               // nostrils
  occl -= 0.05 * gauss(u, vs - 40.0, 8.0, 2.0);                  // under the nose
  occl -= 0.25 * gauss(std::abs(u) - 17.5, vs - ml, 2.5, 2.0);   // mouth corners
  occl -= 0.2 * gauss(std::abs(u) - 13.0, vs - 6.0, 9.0, 4.0);   // under the eyes
  occl -= 0.12 * gauss(std::abs(u) - 12.0, vs + 3.0, 5.0, 6.0);  // inner eye corners
  occl = std::max(0.3, occl);

  Rgb alb = skin_albedo(u, vs);
  // Lips.
  const double ut = upper_lip_top(u), lb = lower_lip_bottom(u);
  double lipmask = 0.0;
  if (std::abs(u) < kMouthHalfW + 1.5) {
    lipmask = smoothstep(ut - 0.5, ut + 0.5, vs) * (1.0 - smoothstep(lb - 0.5, lb + 0.5, vs));
    lipmask *= 1.0 - smoothstep(kMouthHalfW - 1.5, kMouthHalfW + 0.8, std::abs(u));
  }
  Rgb lip{0.8, 0.15, 0.25};
  double gloss = 0.0;
  if (lipmask > 0.0) {
    // Painted lip shading: the upper lip turns down into shadow, the lower
    // lip faces up into the light and carries a gloss.
    if (vs < ml) {
      const double t = clamp01((vs - ut) / std::max(0.5, ml - ut));
      lip = lip * (0.95 - 0.4 * t);
      gloss = 0.18 * gauss(u + 5.0, t - 0.35, 3.5, 0.2);
    } else {
      const double t = clamp01((vs - ml) / std::max(0.5, lb - ml));
      lip = lip * (0.8 + 0.35 * std::sin(kPi * std::min(1.0, t * 1.25)) - 0.3 * smoothstep(0.7, 1.0, t));
      gloss = 0.55 * gauss(u + 3.5, t - 0.38, 5.5, 0.17) + 0.25 * gauss(u - 6.0, t - 0.42, 3.0, 0.13);
    }
  }
  alb = lerp(alb, lip, lipmask);
  // The lips are lit with the face's normal under them; their shape is painted.
  const V3 nl = lipmask > 0.0 ? normal_of(skin_height_without_lips, u, vs, kSkinBlur) : n;
  const V3 nn = norm3({mix(n.x, nl.x, lipmask), mix(n.y, nl.y, lipmask), mix(n.z, nl.z, lipmask)});
  Rgb c = light(nn, alb, 0.22 * (1.0 - lipmask), 12.0, occl, 0.55, kSkinWrap);
  // Painted modelling over the lit form, as an artist would lay it: soft
  // highlights where the key light meets the planes that face it, and the
  // folds from the nose wings toward the mouth corners.
  {
    const double key_vis = clamp01((dot3(nn, kKey) + 0.1) / 0.9);
    double hi = 0.16 * gauss(u + 9.0, vs + 40.0, 15.0, 9.0)    // forehead
                + 0.07 * gauss(u + 3.5, vs - 16.0, 4.5, 10.0)  // nose bridge, its lit side
                + 0.45 * gauss(u + 1.6, vs - 29.5, 2.4, 2.0)   // nose tip
                + 0.2 * gauss(u + 7.6, vs - 33.0, 1.8, 1.5)    // the lit wing
                + 0.07 * gauss(u - 7.6, vs - 33.0, 1.8, 1.5)   // the far wing
                + 0.2 * gauss(u + 0.3, vs - 36.2, 1.2, 1.6)    // between the nostrils
                + 0.15 * gauss(u + 34.0, vs - 12.0, 7.0, 4.0)  // cheekbone, lit side
                + 0.06 * gauss(u - 34.0, vs - 12.0, 6.0, 3.5)  // cheekbone, far side
                + 0.09 * gauss(u + 4.0, vs - 77.0, 7.0, 4.0);  // chin
    hi *= 1.0 - lipmask;
    c = c + Rgb{1.0, 0.88, 0.76} * (hi * key_vis * occl);
    // Nasolabial folds: a soft shade line from each nose wing to past the
    // mouth corner, deeper on the side away from the light.
    for (double sd : {-1.0, 1.0}) {
      const double au = u * sd;
      const double t = clamp01((vs - 37.0) / 16.0);
      const double line_u = mix(11.0, 19.5, t);
      const double fade = std::sin(kPi * clamp01((vs - 34.0) / 20.0)) * (1.0 - lipmask);
      const double fold = gauss(au - line_u, 0, 1.6, 1) * fade;
      c = c * (1.0 - (sd > 0 ? 0.13 : 0.07) * fold);
      c = c + Rgb{1.0, 0.85, 0.75} * (0.05 * gauss(au - line_u + 2.5, 0, 1.6, 1) * fade * key_vis);
    }
    // The nose: the bridge's far side and the far wing turn from the key
    // light, the nose casts a soft shadow down and to the right, a crease
    // rounds each wing into the cheek, and the nostrils are dark openings.
    {
      const double far_side = gauss(u - 7.0, vs - 20.0, 6.5, 11.0) * smoothstep(2.0, 10.0, vs);
      const double cast = gauss(u - 8.5, vs - 35.0, 3.5, 3.0);
      double crease = 0.0;
      for (double sd : {-1.0, 1.0}) {
        const double d = std::hypot((u * sd - 7.8) / 3.9, (vs - 34.3) / 3.5);
        crease += gauss(d - 1.0, 0, 0.3, 1) * smoothstep(29.0, 31.5, vs) * smoothstep(5.5, 8.5, u * sd) *
                  (sd > 0 ? 0.75 : 0.65);
      }
      c = c * (1.0 - 0.08 * far_side - 0.22 * cast - 0.5 * crease);
      // Two nostrils, small dark ovals leaning in toward the tip, apart.
      for (double sd : {-1.0, 1.0}) {
        const double du = u * sd - 4.3, dv = vs - 37.1;
        const double k = clamp01(1.3 * gauss(du + 0.35 * dv, dv, 2.0, 1.2));
        c = lerp(c, c * Rgb{0.3, 0.17, 0.17}, k);
      }
    }
    // Light bounced up from the upper lip into the underside of the nose,
    // so it reads as a form in shade, not a dark patch; the nostrils stay dark.
    const double under = gauss(u + 0.5, vs - 35.0, 8.0, 3.6) * (1.0 - 0.9 * pair(u, 4.4, vs - 37.4, 1.6, 1.0));
    c = c + alb * Rgb{0.55, 0.34, 0.28} * (1.7 * under);
    // Round each eye: the brow ridge shades the socket under the brow,
    // deepest toward the nose and on the side away from the light; under the
    // eye the lower lid is a lit rim with a soft fold beneath it.
    for (const Eye& e : kEyes) {
      const double so = (u - e.ex) / kEyeHalfW * e.side;
      if (so < -1.6 || so > 1.6) continue;
      const double across = smoothstep(-1.5, -0.9, so) * (1.0 - smoothstep(1.0, 1.5, so));
      const double socket =
          gauss(vs - crease_v(so) + 2.6, 0, 2.6, 1) * across * (1.0 + 0.35 * smoothstep(0.2, -0.8, so));
      c = c * (1.0 - (e.side > 0 ? 0.26 : 0.18) * socket);
      const double lid_span = smoothstep(-1.0, -0.7, so) * (1.0 - smoothstep(0.85, 1.15, so));
      const double lo = lower_v(so);
      c = c + Rgb{1.0, 0.86, 0.76} * (0.05 * gauss(vs - lo - 1.5, 0, 0.8, 1) * lid_span * key_vis);
      c = c * (1.0 - 0.2 * gauss(vs - lo - 3.4, 0, 1.0, 1) * lid_span);
    }
    // Warm light scattered in the skin where the light turns to shadow.
    const double term = key_vis * (1.0 - key_vis) * 4.0;
    c = c + Rgb{0.16, 0.04, 0.02} * (term * (1.0 - lipmask) * 0.6);
  }
  c = c + Rgb{1.0, 0.85, 0.9} * (gloss * lipmask);
  // The line between the lips and the shadow under the upper lip.
  if (lipmask > 0.0 || std::abs(u) < kMouthHalfW + 2.0) {
    const double line =
        gauss(vs - ml - 0.2, 0, 0.75, 1) * (1.0 - smoothstep(kMouthHalfW - 0.5, kMouthHalfW + 1.5, std::abs(u)));
    c = c * (1.0 - 0.8 * line);
    if (open > 0.0) c = c * (1.0 - 0.35 * gauss(v - ml - open, 0, 1.3, 1) * (vs > ml ? 1.0 : 0.0));
  }
  // Shadow under the lower lip.
  c = c * (1.0 - 0.42 * gauss(vs - lb - 1.8, u + 1.5, 1.8, 11.0));

  // Brows.
  for (const Eye& e : kEyes) {
    const double a = brow_amount(e, u, v);
    if (a > 0.0) c = lerp(c, Rgb{0.12, 0.07, 0.08}, clamp01(a) * 0.9);
  }
  // Eyes.
  for (const Eye& e : kEyes) {
    Rgb out;
    if (shade_eye(e, u, v, p.lid, c, &out)) {
      c = out;
      break;
    }
  }
  return c;
}

// The neck as a height field: a cylinder with the two long neck muscles
// running from behind the ears to the notch between the collarbones.
double neck_height(double u, double v) {
  const double w = neck_half_width(v) + 5.0;
  double z = 30.0 * std::sqrt(std::max(0.0, 1.0 - (u / w) * (u / w)));
  const double ridge = 19.0 - 14.0 * clamp01((v - 66.0) / 52.0);  // muscle centre line
  z += 2.0 * gauss(std::abs(u) - ridge, 0, 5.0, 1) * smoothstep(62.0, 80.0, v);
  z += -2.2 * gauss(u, v - 117.0, 5.0, 5.0);                   // the notch
  z += -0.6 * gauss(u, v - 95.0, 7.0, 14.0);                   // the throat's hollow
  z += 1.4 * gauss(std::abs(u) - 26.0, v - 119.0, 16.0, 2.2);  // collarbones
  return z;
}

Rgb shade_neck(double u, double v) {
  const double e = 0.4;
  const double dx = (neck_height(u + e, v) - neck_height(u - e, v)) / (2 * e);
  const double dy = (neck_height(u, v + e) - neck_height(u, v - e)) / (2 * e);
  const V3 n = norm3({-dx, -dy, 1.0});
  Rgb alb = Rgb{0.84, 0.58, 0.5} * (1.0 + 0.05 * (fbm(u * 0.15, v * 0.15, 6) - 0.5));
  Rgb c = light(n, alb, 0.06, 14.0, 1.0, 0.12);
  // The shadow the jaw casts: darkest right under the chin, its edge soft
  // and following the jaw's curve.
  const double k = std::max(0.0, 1.0 - (u / 41.0) * (u / 41.0));
  const double jaw_v = 57.0 + 34.0 * std::sqrt(k);
  const double below = v - jaw_v;
  c = c * lerp(Rgb{0.12, 0.06, 0.09}, Rgb{0.7, 0.66, 0.68}, smoothstep(2.0, 30.0, below));
  // The neck's sides turn away into shadow; the rim light catches the right.
  const double side = std::abs(u) / neck_half_width(v);
  c = c * (1.0 - 0.45 * smoothstep(0.6, 1.0, side));
  c = c + kRimCol * (0.12 * smoothstep(0.75, 1.0, side) * (u > 0 ? 1.0 : 0.2));
  return c;
}

// A dark garment below a scooped neckline.
bool garment(double u, double v) { return v > 121.0 + 0.0045 * u * u; }

Rgb shade_garment(double u, double v) {
  const double fold = fbm(u * 0.05, v * 0.08, 7);
  // Soft folds falling from the shoulders toward the middle.
  const double drape = 0.5 + 0.5 * std::sin(u * 0.16 + 0.02 * v * (u < 0 ? -1.0 : 1.0) * v * 0.1 + 3.0 * fold);
  Rgb c = Rgb{0.09, 0.06, 0.15} * (0.6 + 0.5 * fold + 0.3 * drape);
  // A thin trim along the neckline.
  const double d = v - (121.0 + 0.0045 * u * u);
  c = c + Rgb{0.22, 0.16, 0.35} * (gauss(d - 2.0, 0, 1.2, 1) * (0.6 + 0.4 * smoothstep(40.0, -40.0, u)));
  c = c * (1.0 - 0.4 * gauss(d - 4.5, 0, 1.5, 1));
  c = c + kRimCol * (0.1 * smoothstep(60.0, 150.0, u));
  return c;
}

// One lock of a layer at (qs, v): its number and where across it the point
// lies (0..1). The layer's locks are `freq` to the mass's width, their edges
// jittered so widths differ two to one, leaning by `lean` over 100 rows.
struct HairLock {
  double id, cf;
};
HairLock lock_at(double qs, double v, double freq, double lean, uint32_t seed) {
  const double c = qs * freq + lean * freq * (v + 40.0) / 100.0 + 4.0 * value_noise(qs * 3.0, v * 0.005, seed);
  const auto edge = [&](int i) { return i + 0.7 * (hash2(i, 7, seed) - 0.5); };
  int i = static_cast<int>(std::floor(c));
  if (c < edge(i)) --i;
  else if (c >= edge(i + 1)) ++i;
  const double lo = edge(i), hi = edge(i + 1);
  return {static_cast<double>(i) + 1000.0 * (seed % 7), clamp01((c - lo) / (hi - lo))};
}

// Hair: locks of uneven width follow the silhouette from the centre part,
// each a rounded clump with its own wave, dark gaps between them, a sheen
// that follows the curve of the head and a blue rim on the right.
Rgb shade_hair(double u, double v, double out_w, bool front) {
  const double side = u < kPartU ? -1.0 : 1.0;
  // Strands run along the body of the mass, not its loose edge.
  const double q = (u - kPartU) / std::max(10.0, hair_body_width(v, side));  // -1 .. 1 across the mass
  const double q_edge = (u - kPartU) / std::max(10.0, out_w);
  // Strands sweep out from the part over the crown and fringe, then fall.
  const double sweep = 0.22 * side * (1.0 - smoothstep(-95.0, -30.0, v)) * (1.0 - std::abs(q));
  // Uneven waves: slow bends of the whole mass and each region its own.
  const double bend =
      0.025 * std::sin(v * 0.035 + q * 3.0 + 4.0 * value_noise(q * 3.0, v * 0.012, 56)) +
      0.09 * (value_noise(q * 4.0, v * 0.016, 54) - 0.5) +
      0.035 * smoothstep(-30.0, 50.0, v) * std::sin(v * 0.032 + q * 2.5 + 3.0 * value_noise(q * 2.0, v * 0.01, 68));
  const double qs = q - sweep * (v + 30.0) / 70.0 + bend;
  // Locks in two layers: broad ones behind, and narrower ones lying over
  // them at their own lean, starting and ending along the fall. Every lock
  // has its own width (its edges are jittered), lean and brightness.
  const HairLock back = lock_at(qs, v, 8.0, 0.0, 57);
  const HairLock over = lock_at(qs, v, 13.0, 0.35 * side * (value_noise(qs * 2.0, v * 0.01, 71) - 0.3), 77);
  const double over_a = smoothstep(0.5, 0.62, value_noise(qs * 5.0 + 2.0, v * 0.011, 70)) *
                        smoothstep(0.05, 0.2, over.cf) * (1.0 - smoothstep(0.8, 0.95, over.cf));
  const HairLock& top = over_a > 0.5 ? over : back;
  const double cid = top.id, cf = top.cf;
  const double cwave = std::sin(v * (0.035 + 0.03 * hash2(static_cast<int>(cid), 0, 58)) +
                                6.3 * hash2(static_cast<int>(cid), 1, 58) + 1.5 * value_noise(cid * 0.7, v * 0.02, 60));
  const double round = std::pow(std::sin(kPi * cf), 0.6 + 0.6 * hash2(static_cast<int>(cid), 5, 58));
  const double gap_depth = 0.25 + 0.6 * hash2(static_cast<int>(cid), 3, 58);
  double gap = 1.0 - gap_depth * (1.0 - smoothstep(0.0, 0.12, cf) * (1.0 - smoothstep(0.88, 1.0, cf)));
  // The lock lying over another shades the one under it along its edges.
  gap *= 1.0 - 0.35 * over_a * (1.0 - std::pow(std::sin(kPi * over.cf), 0.3)) * (over_a > 0.5 ? 0.0 : 1.0);
  if (over_a > 0.0 && over_a <= 0.5) gap *= 1.0 - 0.4 * over_a;
  // Finer clumps on top, at another spacing, so locks split and merge.
  const double fs = qs * 27.0 + 5.0 * value_noise(qs * 7.0, v * 0.012, 59);
  const double ff = fs - std::floor(fs);
  const double fine = 0.78 + 0.22 * std::pow(std::sin(kPi * ff), 0.5) * (0.5 + value_noise(fs * 0.5, v * 0.02, 67));
  const double strands = 0.55 * noise1(qs * 170.0 + cid * 3.1, 52) + 0.45 * noise1(qs * 380.0, 53);
  // Rounded mass: across the mass and, on top, curving back.
  const double nx = std::clamp(q + 0.35 * (cf - 0.5), -0.98, 0.98);
  const double ny =
      (v < -60.0 ? -0.9 * (1.0 - std::sqrt(std::max(0.0, 1.0 - std::pow((v + 60.0) / 68.0, 2)))) - 0.1 : 0.08) +
      0.12 * cwave;
  V3 n = norm3({nx, ny, std::sqrt(std::max(0.05, 1.0 - nx * nx - ny * ny))});
  const double key = std::max(0.0, (dot3(n, kKey) + 0.35) / 1.35);
  const double lock_shade = 0.6 + 0.6 * hash2(static_cast<int>(cid), 2, 55);
  const double body = key * lock_shade * (0.35 + 0.65 * round) * gap * fine * (0.75 + 0.35 * strands);
  Rgb base = lerp(Rgb{0.015, 0.015, 0.05}, Rgb{0.3, 0.26, 0.58}, clamp01(body * 1.15));
  // Sheen: a ring round the crown following the head's curve, and on each
  // clump where its wave turns toward the light.
  // The ring is the hair's sheen band: it lies across the crown, its edges
  // ragged along the strands (each strand's light ends at its own place).
  const double ring_v =
      -84.0 + 34.0 * q * q + 7.0 * (noise1(qs * 90.0 + 3.0, 91) - 0.5) + 3.0 * (noise1(qs * 260.0, 92) - 0.5);
  const double ring = gauss(v - ring_v, 0, 7.0, 1) * (1.0 - smoothstep(0.7, 1.0, std::abs(q)));
  const double crest = std::pow(clamp01(0.5 + 0.5 * cwave), 7.0) * smoothstep(-70.0, -40.0, v) *
                       (0.3 + 0.7 * hash2(static_cast<int>(cid), 4, 58));
  // Where the side curtains bend out over the shoulders.
  const double aq = std::abs(q);
  const double bend_v = 55.0 - 45.0 * (aq - 0.6);
  const double shoulder = 0.6 * gauss(v - bend_v, aq - 0.72, 14.0, 0.16) * (side < 0 ? 1.0 : 0.7);
  const double sheen =
      (shoulder + 0.55 * crest * (0.5 + 0.5 * key)) * round * gap * std::pow(clamp01(strands + 0.2), 1.5) * lock_shade;
  base = base + Rgb{0.42, 0.52, 0.9} * (0.8 * sheen);
  const double band = ring * (0.35 + 0.65 * round) * gap * (0.4 + 0.6 * clamp01(strands * 1.3)) * (0.6 + 0.4 * key);
  base = base + Rgb{0.58, 0.62, 0.95} * (1.35 * band);
  // Glints: single lit strands along the locks, broken along their fall.
  const double glint = std::pow(noise1(qs * 240.0 + cid * 1.7, 81), 8.0) *
                       smoothstep(0.5, 0.7, value_noise(cid * 1.3 + qs * 4.0, v * 0.025, 82));
  base = base + Rgb{0.45, 0.5, 0.85} * (0.9 * glint * key * gap);
  // Rim light on the outer edge.
  const double edge = smoothstep(0.8, 1.0, std::abs(q_edge));
  base = base + kRimCol * (edge * (side > 0 ? 0.34 : 0.14) * (0.3 + 0.7 * strands) * gap * (0.4 + 0.6 * round));
  // Part line.
  base = base * (1.0 - 0.6 * gauss(u - kPartU, 0, 1.4, 1) * smoothstep(-115.0, -95.0, v) *
                           (1.0 - smoothstep(-82.0, -72.0, v)));
  // Shadow where hair falls behind the face and neck.
  if (!front) base = base * 0.72;
  // Loose wisps beyond the body of the mass are thinner and darker.
  base = base * (1.0 - 0.45 * smoothstep(0.97, 1.12, std::abs(q)));
  // Fade toward the bottom of the screen.
  base = base * (1.0 - 0.5 * smoothstep(50.0, 130.0, v));
  return base;
}

// The curtain's inner edge swings in and out in slow lobes: locks lying
// over the cheek in places.
double curtain_wave(double v, double fside) {
  return 7.0 * (value_noise(v * 0.035 + 0.4, fside * 3.0, 62) - 0.5) +
         0.6 * (noise1(v * 0.3, fside > 0 ? 65 : 66) - 0.5);
}

// Loose strands from the curtains lying over the sides of the face: thin
// curves that start in the hair, cross the skin and end in a taper.
double stray_cover(double u, double v, double fw, double fside) {
  struct Stray {
    double v0, v1, in, amp, freq, phase;
  };
  static constexpr Stray kStrays[2][3] = {
      {},
      {{-34.0, 22.0, 7.0, 1.8, 0.07, 1.1}, {14.0, 60.0, 6.0, 1.6, 0.05, 3.3}, {-56.0, -24.0, 5.0, 1.0, 0.09, 5.0}},
  };
  const double edge =
      std::min(fw - 5.0 * (1.0 - smoothstep(-10.0, 30.0, v)), hair_inner(v, fside)) + curtain_wave(v, fside);
  double a = 0.0;
  for (const Stray& s : kStrays[fside > 0 ? 1 : 0]) {
    if (s.v1 <= s.v0 || v < s.v0 || v > s.v1) continue;
    const double t = (v - s.v0) / (s.v1 - s.v0);
    // Leaves the hair at the top, swings in over the skin, back at the end.
    const double d = edge - s.in * std::sin(kPi * t) - s.amp * std::sin(v * s.freq + s.phase) * std::sin(kPi * t);
    const double w = 0.6 * (1.0 - 0.5 * t);
    a = std::max(
        a, (1.0 - smoothstep(w - 0.3, w + 0.3, std::abs(std::abs(u) - d))) * (1.0 - smoothstep(0.75, 1.0, t)) * 0.95);
  }
  return a;
}

// One sample of the portrait at continuous screen position (x, y).
Pixel sample(double x, double y, const FaceParams& p) {
  const double u = x - kCx;
  const double v = (y - kEyeY) * kAspect;
  const double fw = face_half_width(v);
  const double side = u < kPartU ? -1.0 : 1.0;
  const double hw = hair_half_width(v, side);
  const double hair_outer = side < 0 ? kPartU - hw : kPartU + hw;
  const bool in_hair_mass = (side < 0 ? u > hair_outer : u < hair_outer) && v > -128.0;

  const bool face_here = std::abs(u) < fw && v < kChinV;
  const double fside = u < 0 ? -1.0 : 1.0;
  const double to_curtain = inside_curtain(u, v, fw, fside) + curtain_wave(v, fside);
  double tip = 0.0;
  const double fc = fringe_cover(u, v, &tip);
  if (face_here && fc < 1.0 && to_curtain > -2.0) {
    const double sc = stray_cover(u, v, fw, fside);
    const double curtain_a = 1.0 - smoothstep(-0.5, 0.5, to_curtain);
    const double hair_a = std::max({fc, sc, curtain_a});
    Rgb c{0, 0, 0};
    if (hair_a < 1.0) {
      // Soft shade where the skin turns under the hair: deep and warm at the
      // hair, fading over a wide band; the strands cast soft shadows down and
      // to the right, away from the key light; the sides of the face turn
      // away, cool, under the curtains; the jaw darkens as it turns.
      const double dh_soft = std::min(v - hairline_smooth(u), inside_curtain(u, v, fw, fside) * 1.2);
      const double ao = smoothstep(-2.0, 26.0, dh_soft);
      const double close = smoothstep(-3.0, 5.0, std::min(v - hairline_smooth(u), to_curtain * 1.2));
      const Rgb shade = lerp(Rgb{0.2, 0.1, 0.13}, Rgb{1.0, 1.0, 1.0}, 0.15 + 0.3 * close + 0.55 * ao);
      const double cast = 0.6 * fringe_cover(u - 1.2, v - 3.6) + 0.4 * fringe_cover(u - 0.6, v - 1.8);
      const double cast_s = stray_cover(u - 1.5 * fside, v - 1.5, fw, fside);
      const double turn = 1.0 - smoothstep(0.0, 12.0, to_curtain);
      const double out = fw - std::abs(u);
      const double jaw = 1.0 - 0.25 * smoothstep(20.0, 60.0, v) * (1.0 - smoothstep(0.0, 8.0, out));
      c = shade_face(u, v, p) * shade * (jaw * (1.0 - 0.5 * clamp01(cast)) * (1.0 - 0.45 * cast_s));
      c = c * lerp(Rgb{1.0, 1.0, 1.0}, Rgb{0.62, 0.5, 0.62}, turn);
    }
    if (hair_a > 0.0) {
      Rgb h = shade_hair(u, v, hw, true);
      // Loose strands lie in front: a little lighter than the mass.
      if (sc > std::max(fc, curtain_a)) h = h * 1.12;
      // The fringe's tips over the forehead are thin: lit, and warmed by the skin through them.
      if (fc > std::max(sc, curtain_a)) h = h * (1.0 + 0.5 * tip) + Rgb{0.1, 0.07, 0.12} * tip;
      c = lerp(c, h, hair_a);
    }
    return {c, 1.0};
  }
  if (in_hair_mass && face_here) return {shade_hair(u, v, hw, true), 1.0};
  const bool neck_here = v > 40.0 && std::abs(u) < neck_half_width(v);
  if (neck_here) {
    if (garment(u, v)) return {shade_garment(u, v), 1.0};
    // Hair falls in front of the neck's sides near the shoulders.
    return {shade_neck(u, v), 1.0};
  }
  if (in_hair_mass) return {shade_hair(u, v, hw, false), 1.0};
  // Shoulders beyond the hair, at the bottom corners.
  if (v > 112.0 + 0.0011 * u * u) return {shade_garment(u, v), 1.0};
  return {{0, 0, 0}, 0.0};
}

// The sky: black with stars of a few sizes and a faint glow about the head.
Rgb sky(int x, int y) {
  const double u = x + 0.5 - kCx, v = (y + 0.5 - kEyeY) * kAspect;
  const double d = std::sqrt(u * u + v * v * 0.6);
  Rgb c = Rgb{0.03, 0.04, 0.11} * std::exp(-std::max(0.0, d - 100.0) / 14.0);
  return c;
}

struct Star {
  int x, y;
  double bright;
  int size;  // 0 dot, 1 small cross, 2 glint
  Rgb tint;
};

std::vector<Star> stars() {
  std::vector<Star> s;
  Rng rng(1991);
  for (int i = 0; i < 260; ++i) {
    Star st;
    st.x = rng.below(kScreenW);
    st.y = rng.below(kScreenH);
    const double r = rng.unit();
    st.bright = 0.25 + 0.75 * r * r * r;
    st.size = r > 0.97 ? 2 : (r > 0.85 ? 1 : 0);
    const double t = rng.unit();
    st.tint = t < 0.3 ? Rgb{0.75, 0.85, 1.0} : (t < 0.4 ? Rgb{1.0, 0.9, 0.75} : Rgb{1.0, 1.0, 1.0});
    s.push_back(st);
  }
  return s;
}

}  // namespace

std::vector<Rgb> render_portrait(const FaceParams& p, const Rect& r) {
  constexpr int kSub = 3;
  std::vector<Rgb> img(static_cast<size_t>(r.width()) * r.height());
  std::vector<double> cover(img.size());
  for (int y = r.y0; y <= r.y1; ++y) {
    for (int x = r.x0; x <= r.x1; ++x) {
      Rgb acc;
      double cov = 0.0;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          const Pixel px = sample(x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub, p);
          acc = acc + px.c * px.cover;
          cov += px.cover;
        }
      }
      const size_t i = static_cast<size_t>(y - r.y0) * r.width() + (x - r.x0);
      cov /= kSub * kSub;
      img[i] = acc * (1.0 / (kSub * kSub)) + sky(x, y) * (1.0 - cov);
      cover[i] = cov;
    }
  }
  for (const Star& s : stars()) {
    auto add = [&](int x, int y, double k) {
      if (x < r.x0 || x > r.x1 || y < r.y0 || y > r.y1) return;
      const size_t i = static_cast<size_t>(y - r.y0) * r.width() + (x - r.x0);
      const double k2 = k * (1.0 - cover[i]) * s.bright;
      img[i] = img[i] + s.tint * k2;
    };
    add(s.x, s.y, 1.0);
    if (s.size >= 1) {
      add(s.x - 1, s.y, 0.4);
      add(s.x + 1, s.y, 0.4);
      add(s.x, s.y - 1, 0.4);
      add(s.x, s.y + 1, 0.4);
    }
    if (s.size >= 2) {
      for (int k = 2; k <= 4; ++k) {
        const double a = 0.45 / k;
        add(s.x - k, s.y, a);
        add(s.x + k, s.y, a);
        add(s.x, s.y - k, a * 0.8);
        add(s.x, s.y + k, a * 0.8);
      }
    }
  }
  for (Rgb& c : img) c = {clamp01(c.r), clamp01(c.g), clamp01(c.b)};
  return img;
}

}  // namespace visual
