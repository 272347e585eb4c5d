/*
 * Turns floating-point pixels into palette indices in three steps that share one Palette.
 * build_palette fills entries from 1 up, add_skin_ramp appends after them, and quantize searches
 * entries 0 to pal.count, so both builders must run before it. Colours are compared with one
 * weighted squared distance in the k-means rounds and in the final search, so pixels are matched
 * by the same measure that shaped the palette. Stored entries are six-bit, and quantize compares
 * against those rounded values, not the exact means.
 */
#include "assets/visual/quantize.h"

#include <algorithm>
#include <cmath>

namespace visual {
namespace {

// Distances weigh green most and blue least, roughly as the eye does.
constexpr double kWr = 2.0, kWg = 3.5, kWb = 1.5, kWc = 2.5;

struct Col {
  double c[3];
};

double dist2(const Col& a, const Col& b) {
  const double dr = a.c[0] - b.c[0], dg = a.c[1] - b.c[1], db = a.c[2] - b.c[2];
  // Hue shifts show more than the same change in brightness: skin in shadow
  // must not turn violet, so the difference of red and blue counts extra.
  const double dc = dr - db;
  // Left squared, since callers only compare distances. A grey step of 0.1 in all three channels
  // gives 0.07, while red up 0.1 and blue down 0.1 gives 0.135, although green did not move.
  return kWr * dr * dr + kWg * dg * dg + kWb * db * db + kWc * dc * dc;
}

struct Box {
  // Indices into the pixel list given to measure, so splitting a box moves no colours.
  std::vector<int> idx;
  int axis = 0;
  double spread = 0;
};

void measure(Box& b, const std::vector<Col>& px) {
  double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
  for (int i : b.idx)
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], px[i].c[k]);
      hi[k] = std::max(hi[k], px[i].c[k]);
    }
  const double w[3] = {kWr, kWg, kWb};
  // Starting below zero lets a box of identical colours, whose spread is 0, still get a valid
  // axis.
  b.spread = -1;
  for (int k = 0; k < 3; ++k) {
    // The root of the pixel count favours crowded boxes: on one channel, a range of 0.2 over 400
    // pixels (0.2 * 20 = 4) beats 0.5 over 25 pixels (2.5).
    const double s = (hi[k] - lo[k]) * std::sqrt(w[k]) * std::sqrt(static_cast<double>(b.idx.size()));
    if (s > b.spread) {
      b.spread = s;
      b.axis = k;
    }
  }
}

// Clamping comes before the narrowing cast; 0.5 becomes 31.5 and rounds to 32.
uint8_t to6(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 63.0)); }

Col entry(const Palette& p, int i) { return {{p.dac[3 * i] / 63.0, p.dac[3 * i + 1] / 63.0, p.dac[3 * i + 2] / 63.0}}; }

}  // namespace

Palette build_palette(const std::vector<Rgb>& pixels, int count) {
  std::vector<Col> px;
  px.reserve(pixels.size());
  for (const Rgb& p : pixels) {
    // Near-black pixels go to entry 0 and take no part in the choice.
    if (p.r + p.g + p.b < 0.025) continue;
    px.push_back({{p.r, p.g, p.b}});
  }
  // Median cut: split the box with the widest weighted spread at its median.
  std::vector<Box> boxes(1);
  for (int i = 0; i < static_cast<int>(px.size()); ++i) boxes[0].idx.push_back(i);
  measure(boxes[0], px);
  while (static_cast<int>(boxes.size()) < count) {
    auto it =
        std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.spread < b.spread; });
    // A lone pixel cannot be split, so the palette may end up with fewer than count entries;
    // callers must read pal.count.
    if (it->idx.size() < 2) break;
    Box b = std::move(*it);
    const int ax = b.axis;
    std::stable_sort(b.idx.begin(), b.idx.end(), [&](int x, int y) { return px[x].c[ax] < px[y].c[ax]; });
    Box lo, hi;
    // With two or more pixels neither half is empty, so the means below never divide by zero
    // because of a split. Five pixels split into 2 and 3.
    const size_t mid = b.idx.size() / 2;
    lo.idx.assign(b.idx.begin(), b.idx.begin() + mid);
    hi.idx.assign(b.idx.begin() + mid, b.idx.end());
    measure(lo, px);
    measure(hi, px);
    *it = std::move(lo);
    // Must come after the write through it, because push_back may reallocate and invalidate the
    // iterator.
    boxes.push_back(std::move(hi));
  }
  std::vector<Col> cent;
  for (const Box& b : boxes) {
    Col m{{0, 0, 0}};
    for (int i : b.idx)
      for (int k = 0; k < 3; ++k) m.c[k] += px[i].c[k];
    for (int k = 0; k < 3; ++k) m.c[k] /= static_cast<double>(b.idx.size());
    cent.push_back(m);
  }
  // A few rounds of k-means.
  std::vector<int> owner(px.size());
  for (int round = 0; round < 8; ++round) {
    for (size_t i = 0; i < px.size(); ++i) {
      int best = 0;
      double bd = 1e18;
      for (size_t k = 0; k < cent.size(); ++k) {
        const double d = dist2(px[i], cent[k]);
        if (d < bd) {
          bd = d;
          best = static_cast<int>(k);
        }
      }
      owner[i] = best;
    }
    std::vector<Col> sum(cent.size(), Col{{0, 0, 0}});
    std::vector<int> n(cent.size(), 0);
    for (size_t i = 0; i < px.size(); ++i) {
      for (int k = 0; k < 3; ++k) sum[owner[i]].c[k] += px[i].c[k];
      ++n[owner[i]];
    }
    // A centre that won no pixels keeps its old colour, which avoids dividing by zero.
    for (size_t k = 0; k < cent.size(); ++k)
      if (n[k] > 0)
        for (int j = 0; j < 3; ++j) cent[k].c[j] = sum[k].c[j] / n[k];
  }
  // Darkest first, so the entries read as ramps.
  std::stable_sort(cent.begin(), cent.end(), [](const Col& a, const Col& b) {
    return kWr * a.c[0] + kWg * a.c[1] + kWb * a.c[2] < kWr * b.c[0] + kWg * b.c[1] + kWb * b.c[2];
  });
  Palette pal;
  pal.count = static_cast<int>(cent.size());
  // Centre k goes to entry k + 1, leaving entry 0 at the zeros dac starts with.
  for (int k = 0; k < pal.count; ++k)
    for (int j = 0; j < 3; ++j) pal.dac[3 * (k + 1) + j] = to6(cent[k].c[j]);
  return pal;
}

void add_skin_ramp(Palette* pal, const std::vector<Rgb>& pixels, int count) {
  const auto bright = [](const Rgb& p) { return (kWr * p.r + kWg * p.g + kWb * p.b) / (kWr + kWg + kWb); };
  std::vector<std::pair<double, Rgb>> skin;
  // The last test drops reds whose green barely exceeds blue: (0.6, 0.4, 0.3) passes with 0.1 >
  // 0.045, (0.6, 0.22, 0.2) fails with 0.02 < 0.06.
  for (const Rgb& p : pixels)
    if (p.r > 0.15 && p.r > p.g && p.g > p.b && p.g - p.b > 0.15 * (p.r - p.b)) skin.push_back({bright(p), p});
  // With too few skin pixels the palette is left as it was, and pal->count does not grow.
  if (skin.size() < static_cast<size_t>(count) || count < 2) return;
  std::sort(skin.begin(), skin.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // From the darkest shadow to the brightest highlight, a stray pixel or two left out at each end.
  const double lo = skin[skin.size() / 100].first, hi = skin[skin.size() - 1 - skin.size() / 400].first;
  std::vector<Rgb> sum(count);
  std::vector<int> n(count, 0);
  for (const auto& [b, p] : skin) {
    // The clamp puts pixels beyond lo or hi into the end steps. With 48 steps, halfway is 23.5 and
    // lands in step 24.
    const int k = std::clamp(static_cast<int>(std::lround((b - lo) / (hi - lo) * (count - 1))), 0, count - 1);
    sum[k] = {sum[k].r + p.r, sum[k].g + p.g, sum[k].b + p.b};
    ++n[k];
  }
  // A step no pixel fell in takes the mean of its neighbours' colours.
  std::vector<Rgb> ramp(count);
  for (int k = 0; k < count; ++k)
    if (n[k] > 0) ramp[k] = {sum[k].r / n[k], sum[k].g / n[k], sum[k].b / n[k]};
  for (int k = 0; k < count; ++k) {
    if (n[k] > 0) continue;
    int a = k - 1, b = k + 1;
    while (a >= 0 && n[a] == 0) --a;
    while (b < count && n[b] == 0) ++b;
    const Rgb& ca = ramp[a >= 0 ? a : b];
    const Rgb& cb = ramp[b < count ? b : a];
    // The searches test n, not ramp, so only steps with real pixels serve as sources. Between
    // filled steps 3 and 6, step 4 gets t = 1/3.
    const double t = a >= 0 && b < count ? static_cast<double>(k - a) / (b - a) : 0.0;
    ramp[k] = {ca.r + (cb.r - ca.r) * t, ca.g + (cb.g - ca.g) * t, ca.b + (cb.b - ca.b) * t};
  }
  for (int k = 0; k < count; ++k) {
    // After 154 entries, 48 steps take 155 to 202. The caller must leave room: the last entry may
    // not pass 255.
    const int e = pal->first + pal->count + k;
    pal->dac[3 * e] = to6(ramp[k].r), pal->dac[3 * e + 1] = to6(ramp[k].g), pal->dac[3 * e + 2] = to6(ramp[k].b);
  }
  pal->count += count;
}

std::vector<uint8_t> quantize(const Palette& pal, const std::vector<Rgb>& pixels, int x0, int y0, int width,
                              double dither) {
  static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const double kAmp = dither;
  std::vector<Col> entries;
  for (int i = 0; i <= pal.count; ++i) entries.push_back(entry(pal, i));
  std::vector<uint8_t> out(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    // The sky stays clean black, without dither speckle.
    if (pixels[i].r + pixels[i].g + pixels[i].b < 0.02) {
      out[i] = 0;
      continue;
    }
    const int x = x0 + static_cast<int>(i % width), y = y0 + static_cast<int>(i / width);
    // Gives t from -0.46875 to 0.46875, centred on zero so the dither does not shift mean
    // brightness. The same offset on all channels leaves the red-blue term of dist2 unchanged.
    const double t = (kBayer[y & 3][x & 3] + 0.5) / 16.0 - 0.5;
    const Col c{{pixels[i].r + t * kAmp, pixels[i].g + t * kAmp, pixels[i].b + t * kAmp}};
    int best = 0;
    double bd = 1e18;
    for (size_t k = 0; k < entries.size(); ++k) {
      const double d = dist2(c, entries[k]);
      if (d < bd) {
        bd = d;
        best = static_cast<int>(k);
      }
    }
    out[i] = static_cast<uint8_t>(best);
  }
  return out;
}

}  // namespace visual
