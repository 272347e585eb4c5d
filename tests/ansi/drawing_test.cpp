// What the sample's two drawings show, measured on the screens the program
// carries: the start screen's logo outlined and shadowed over its rippled
// reflection beside a crescent moon; the end screen's whole moon,
// mountains that slope by half blocks, pitched roofs and slender pines.
//
// The measures read a screen as pixels a column wide and half a row high,
// as block graphics draw: a full block, a half block or a blank shows one
// colour in each half, a shaded cell its stronger colour; a cell of any
// other character (a star, a line) is kOther in both.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/screen/decode.h"

namespace {

// clang-format off
enum : int { kOther = -1, kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGrey, kDarkGrey, kLightGreen = 10,
             kLightRed = 12, kYellow = 14, kWhite = 15 };
// clang-format on

struct Pixels {
  int rows = 0;  // pixel rows, two a text row
  std::vector<int> px;
  // Column and pixel row from 0; outside the screen is black.
  int at(int x, int y) const {
    return x < 0 || y < 0 || x >= 80 || y >= rows ? kBlack : px[static_cast<size_t>(y * 80 + x)];
  }
};

Pixels pixels_of(const screen::Cells& c) {
  Pixels p{2 * c.depth, std::vector<int>(static_cast<size_t>(160 * c.depth))};
  for (int row = 0; row < c.depth; ++row)
    for (int col = 0; col < 80; ++col) {
      const int ch = c.ch(col, row), fg = c.attr(col, row) & 15, bg = c.attr(col, row) >> 4 & 7;
      int top = kOther, bottom = kOther;
      if (ch == 219 || ch == 177 || ch == 178) top = bottom = fg;
      else if (ch == 220) top = bg, bottom = fg;
      else if (ch == 223) top = fg, bottom = bg;
      else if (ch == ' ' || ch == 0 || ch == 255 || ch == 176) top = bottom = bg;
      p.px[static_cast<size_t>(2 * row * 80 + col)] = top;
      p.px[static_cast<size_t>((2 * row + 1) * 80 + col)] = bottom;
    }
  return p;
}

screen::Cells screen_of(const char* block, int depth) {
  std::string error;
  const auto data = screen::read_file(block, &error);
  EXPECT_TRUE(data) << error;
  const auto cells = screen::decode(data.value_or(std::vector<uint8_t>{}), depth, &error);
  EXPECT_TRUE(cells) << error;
  return cells.value_or(screen::blank_cells(depth));
}

// A pixel row's runs of pixels for which `in` holds: first and last column.
template <class In>
std::vector<std::pair<int, int>> runs(int y, In in) {
  std::vector<std::pair<int, int>> out;
  for (int x = 0; x < 80; ++x) {
    if (!in(x, y)) continue;
    int end = x;
    while (end + 1 < 80 && in(end + 1, y)) ++end;
    out.push_back({x, end});
    x = end;
  }
  return out;
}

// The 4-connected pixels from (x, y) for which `in` holds.
template <class In>
std::vector<std::pair<int, int>> region(int x, int y, const Pixels& p, In in) {
  std::vector<std::pair<int, int>> out, todo{{x, y}};
  std::set<std::pair<int, int>> seen{{x, y}};
  while (!todo.empty()) {
    const auto [cx, cy] = todo.back();
    todo.pop_back();
    out.push_back({cx, cy});
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const int nx = cx + dx, ny = cy + dy;
      if (nx < 0 || ny < 0 || nx >= 80 || ny >= p.rows || !in(nx, ny) || !seen.insert({nx, ny}).second) continue;
      todo.push_back({nx, ny});
    }
  }
  return out;
}

// ---- start screen ----------------------------------------------------------

// The logo: its pixels on rows 3 to 7 and the upper half of row 8 (pixel
// rows 4 to 14; the water begins under them), the moon's yellow left out.
struct Logo {
  Pixels p;
  bool in(int x, int y) const { return y >= 4 && y <= 14 && p.at(x, y) > kBlack && p.at(x, y) != kYellow; }
};

// Where the letters meet the night they are framed: every logo pixel
// beside a black one is of the outline's colour or, to the right of and
// under the letters, of their shadow's; and the shadow lies under the
// whole word in one long run.
TEST(SampleStartScreen, TheLogoHasAnOutlineAndAShadow) {
  if (!LOADER_BUILDS_SAMPLE) GTEST_SKIP() << "the sample's screen; the build is another board's";
  const Logo logo{pixels_of(screen_of(START_SCREEN_BLOCK, 25))};
  std::map<int, int> edge;  // colour: pixels
  for (int y = 4; y <= 14; ++y)
    for (int x = 0; x < 80; ++x)
      if (logo.in(x, y) && (!logo.in(x - 1, y) || !logo.in(x + 1, y) || !logo.in(x, y - 1) || !logo.in(x, y + 1)))
        ++edge[logo.p.at(x, y)];
  std::vector<std::pair<int, int>> by_count;  // pixels, colour
  int all = 0;
  for (const auto& [colour, n] : edge) by_count.push_back({n, colour}), all += n;
  std::sort(by_count.rbegin(), by_count.rend());
  ASSERT_GE(by_count.size(), 2u);
  const int outline = by_count[0].second, shadow = by_count[1].second;
  EXPECT_EQ(by_count[0].first + by_count[1].first, all) << "edge colours: " << by_count.size();
  // The shadow is cast: each of its edge pixels has the logo up and left of it.
  int cast = 0, shadows = 0;
  for (int y = 4; y <= 14; ++y)
    for (int x = 0; x < 80; ++x)
      if (logo.in(x, y) && logo.p.at(x, y) == shadow) ++shadows, cast += logo.in(x - 1, y - 1);
  EXPECT_EQ(cast, shadows);
  // Its run under the word, on the pixel row under the outline's lowest.
  int lowest = 0;
  for (int y = 4; y <= 14; ++y)
    for (int x = 0; x < 80; ++x)
      if (logo.in(x, y) && logo.p.at(x, y) == outline) lowest = y;
  size_t longest = 0;
  for (const auto& [a, b] : runs(lowest + 1, [&](int x, int y) { return logo.p.at(x, y) == shadow; }))
    longest = std::max(longest, static_cast<size_t>(b - a + 1));
  EXPECT_GE(longest, 20u) << "the shadow under the word";
}

// Under the logo (pixel rows 15 to 19: the lower half of row 8, rows 9
// and 10) the reflection is broken by ripples as
// water breaks it: streaks in several of the letters' colours, most of
// them longer than a letter's stroke, not lined up with the row above,
// over at least four pixel rows; and the moon's light on the water under
// the moon.
TEST(SampleStartScreen, TheReflectionReadsAsWater) {
  if (!LOADER_BUILDS_SAMPLE) GTEST_SKIP() << "the sample's screen; the build is another board's";
  const Pixels p = pixels_of(screen_of(START_SCREEN_BLOCK, 25));
  int moon_left = 80;  // the moon: the yellow above the water
  for (int y = 4; y <= 13; ++y)
    for (int x = 0; x < 80; ++x)
      if (p.at(x, y) == kYellow) moon_left = std::min(moon_left, x);
  ASSERT_LT(moon_left, 80) << "no moon";
  // The water: pixel rows 15 to 19, left of the moon's light.
  std::set<int> colours;
  int rows = 0, streaks = 0, long_streaks = 0, starts = 0, lined_up = 0;
  std::set<int> above;
  for (int y = 15; y <= 19; ++y) {
    const auto rs = runs(y, [&](int x, int yy) {
      const int c = p.at(x, yy);
      return x < moon_left - 1 && c > kBlack && c != kDarkGrey;
    });
    std::set<int> here;
    for (const auto& [a, b] : rs) {
      for (int x = a; x <= b; ++x) colours.insert(p.at(x, y));
      ++streaks, long_streaks += b - a + 1 >= 4;
      here.insert(a);
      ++starts, lined_up += above.count(a) > 0;
    }
    rows += !rs.empty();
    above = here;
  }
  EXPECT_GE(rows, 4);
  EXPECT_GE(colours.size(), 3u);
  EXPECT_GE(2 * long_streaks, streaks) << long_streaks << " of " << streaks << " streaks at least 4 columns long";
  EXPECT_LE(4 * lined_up, starts) << lined_up << " of " << starts << " streaks start where the one above does";
  int glitter = 0;
  for (int y = 15; y <= 19; ++y)
    for (int x = moon_left; x < 80; ++x) glitter += p.at(x, y) == kYellow || p.at(x, y) == kBrown;
  EXPECT_GE(glitter, 4) << "the moon's light on the water";
}

// The moon beside the logo is a crescent, not a bracket: one piece, each
// pixel row one run; its outer limb round (the runs' outer ends move out
// and then back in); its inner edge hollowed, a row's inner end at least
// two columns inside those of rows above and below it; and thick where
// hollowed, at least three columns, while a horn ends in at most two.
TEST(SampleStartScreen, TheMoonIsACrescent) {
  if (!LOADER_BUILDS_SAMPLE) GTEST_SKIP() << "the sample's screen; the build is another board's";
  const Pixels p = pixels_of(screen_of(START_SCREEN_BLOCK, 25));
  auto yellow = [&](int x, int y) { return y >= 4 && y <= 13 && p.at(x, y) == kYellow; };
  std::vector<std::pair<int, int>> rows;  // per pixel row with moon: first and last column
  int size = 0;
  for (int y = 4; y <= 13; ++y) {
    const auto rs = runs(y, yellow);
    if (rs.empty()) continue;
    EXPECT_EQ(rs.size(), 1u) << "pixel row " << y;
    if (rows.empty()) size = static_cast<int>(region(rs[0].first, y, p, yellow).size());
    rows.push_back({rs.front().first, rs.back().second});
  }
  ASSERT_GE(rows.size(), 8u) << "the moon's height in pixel rows";
  int total = 0;
  for (const auto& [a, b] : rows) total += b - a + 1;
  EXPECT_EQ(size, total) << "in one piece";
  // Lit on the left, its outer ends are the first columns; else mirrored.
  const bool lit_left = rows.front().first + rows.back().first > 2 * std::min_element(rows.begin(), rows.end())->first;
  std::vector<int> outer, inner;
  for (const auto& [a, b] : rows) outer.push_back(lit_left ? a : -b), inner.push_back(lit_left ? b : -a);
  const auto limb = std::min_element(outer.begin(), outer.end()) - outer.begin();
  for (long i = 1; i < static_cast<long>(outer.size()); ++i)
    EXPECT_TRUE(i <= limb ? outer[i] <= outer[i - 1] : outer[i] >= outer[i - 1]) << "the limb at row " << i;
  int deepest = -1, depth = 0;
  for (size_t i = 1; i + 1 < inner.size(); ++i) {
    const int above = *std::max_element(inner.begin(), inner.begin() + static_cast<long>(i));
    const int below = *std::max_element(inner.begin() + static_cast<long>(i) + 1, inner.end());
    const int d = std::min(above, below) - inner[i];
    if (d > depth) depth = d, deepest = static_cast<int>(i);
  }
  ASSERT_GE(depth, 2) << "the bite out of the disc";
  const auto& at = rows[static_cast<size_t>(deepest)];
  EXPECT_GE(at.second - at.first + 1, 3) << "thick where hollowed";
  const int tip = std::min(rows.front().second - rows.front().first, rows.back().second - rows.back().first) + 1;
  EXPECT_LE(tip, 2) << "a horn's tip";
}

// ---- end screen ------------------------------------------------------------

// The full moon is a whole disc: the largest piece of the moon's greys in
// the sky (rows 1 to 12), each pixel row of it one unbroken run, the runs
// widening to the middle and narrowing again, its top and bottom rows
// several columns wide (no lone cell sticking out), about as high in
// pixel rows as twice its width.
TEST(SampleEndScreen, TheMoonIsAWholeDisc) {
  if (!LOADER_BUILDS_SAMPLE) GTEST_SKIP() << "the sample's screen; the build is another board's";
  const Pixels p = pixels_of(screen_of(END_SCREEN_BLOCK, 50));
  auto grey = [&](int x, int y) {
    const int c = p.at(x, y);
    return y < 24 && (c == kWhite || c == kLightGrey || c == kDarkGrey);
  };
  std::vector<std::pair<int, int>> biggest;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 80; ++x)
      if (grey(x, y)) {
        const auto r = region(x, y, p, grey);
        if (r.size() > biggest.size()) biggest = r;
      }
  ASSERT_GE(biggest.size(), 50u);
  std::map<int, std::pair<int, int>> span;  // pixel row: first and last column
  std::map<int, int> count;
  for (const auto& [x, y] : biggest) {
    auto [it, fresh] = span.insert({y, {x, x}});
    if (!fresh) it->second = {std::min(it->second.first, x), std::max(it->second.second, x)};
    ++count[y];
  }
  std::vector<int> widths;
  for (const auto& [y, s] : span) {
    const int w = s.second - s.first + 1;
    EXPECT_EQ(count[y], w) << "a notch in pixel row " << y;
    for (int x = s.first; x <= s.second; ++x) EXPECT_TRUE(grey(x, y)) << "pixel row " << y << ", column " << x + 1;
    widths.push_back(w);
  }
  EXPECT_EQ(span.rbegin()->first - span.begin()->first + 1, static_cast<int>(span.size())) << "rows missing";
  const auto widest = std::max_element(widths.begin(), widths.end()) - widths.begin();
  for (size_t i = 1; i < widths.size(); ++i) {
    if (static_cast<long>(i) <= widest) EXPECT_GE(widths[i], widths[i - 1]) << "pixel row " << i;
    else EXPECT_LE(widths[i], widths[i - 1]) << "pixel row " << i;
  }
  EXPECT_GE(widths.front(), 3);
  EXPECT_GE(widths.back(), 3);
  const int height = static_cast<int>(widths.size()), width = widths[static_cast<size_t>(widest)];
  EXPECT_GE(height, 2 * width - 4);
  EXPECT_LE(height, 2 * width + 4);
}

// The far mountains' skyline (the first pixel of their snow or rock under
// the sky, from row 12 down) steps by one pixel, half a row, from column
// to column: no full-block stairs; and it is a range of peaks, not a bank.
// Where something drawn in other characters stands in front of it (the
// transmitter) the column is left out.
TEST(SampleEndScreen, TheMountainsSlopeByHalfBlocks) {
  if (!LOADER_BUILDS_SAMPLE) GTEST_SKIP() << "the sample's screen; the build is another board's";
  const Pixels p = pixels_of(screen_of(END_SCREEN_BLOCK, 50));
  std::vector<int> sky_line;
  std::vector<bool> hidden;
  for (int x = 0; x < 80; ++x) {
    int y = 22;  // under the moon
    while (y < 44) {
      const int c = p.at(x, y);
      if (c == kWhite || c == kLightGrey || c == kDarkGrey || c == kCyan || c == kOther) break;
      ++y;
    }
    sky_line.push_back(y);
    hidden.push_back(p.at(x, y) == kOther);
  }
  int compared = 0;
  for (int x = 1; x < 80; ++x) {
    if (hidden[static_cast<size_t>(x)] || hidden[static_cast<size_t>(x - 1)]) continue;
    ++compared;
    EXPECT_LE(std::abs(sky_line[static_cast<size_t>(x)] - sky_line[static_cast<size_t>(x - 1)]), 1)
        << "columns " << x << " and " << x + 1;
  }
  EXPECT_GE(compared, 70);
  int peaks = 0;
  for (size_t x = 1; x + 1 < sky_line.size(); ++x) {
    size_t end = x;
    while (end + 1 < sky_line.size() && sky_line[end + 1] == sky_line[x]) ++end;
    if (sky_line[x - 1] > sky_line[x] && end + 1 < sky_line.size() && sky_line[end + 1] > sky_line[x]) ++peaks;
    x = end;
  }
  EXPECT_GE(peaks, 3);
  EXPECT_GE(*std::max_element(sky_line.begin(), sky_line.end()) - *std::min_element(sky_line.begin(), sky_line.end()),
            8);
}

// Each house of the village (its front on row 29: dark grey walls, a door)
// has a pitched roof over it: the roof's rows widen downwards, its top row
// narrower than the front; and a lit window.
TEST(SampleEndScreen, TheHousesHavePitchedRoofsAndWindows) {
  if (!LOADER_BUILDS_SAMPLE) GTEST_SKIP() << "the sample's screen; the build is another board's";
  const screen::Cells cells = screen_of(END_SCREEN_BLOCK, 50);
  const Pixels p = pixels_of(cells);
  auto wall = [&](int x, int y) { return x >= 41 && p.at(x, y) == kDarkGrey; };
  auto front = [&](int x, int y) { return wall(x, y) || (x >= 41 && (p.at(x, y) == kBrown || p.at(x, y) == kYellow)); };
  auto roof = [&](int x, int y) {
    const int c = p.at(x, y);
    return c == kRed || c == kLightRed || c == kBrown;
  };
  int houses = 0;
  // Row 29's lower half is pixel row 57.
  for (const auto& [a, b] : runs(57, front)) {
    if (b - a + 1 < 3 || !wall(a, 57) || !wall(b, 57)) continue;
    ++houses;
    SCOPED_TRACE("the house at columns " + std::to_string(a + 1) + " to " + std::to_string(b + 1));
    int top = 57;
    while (top > 30 && wall(a, top - 1) && wall(b, top - 1)) --top;
    std::vector<int> widths;  // of the roof's pixel rows, from its top down
    for (int y = 30; y < top; ++y) {
      int w = 0;
      for (int x = a - 2; x <= b + 2; ++x) w += roof(x, y);
      if (w > 0 || !widths.empty()) widths.push_back(w);
    }
    ASSERT_GE(widths.size(), 2u) << "a roof of more than one pixel row";
    EXPECT_LT(widths.front(), b - a + 1) << "the roof's top row is narrower than the walls";
    for (size_t i = 1; i < widths.size(); ++i) EXPECT_GE(widths[i], widths[i - 1]) << "roof row " << i;
    int windows = 0;
    for (int row = top / 2; row < 29; ++row)
      for (int x = a; x <= b; ++x) windows += cells.ch(x, row) == 219 && (cells.attr(x, row) & 15) == kYellow;
    EXPECT_GE(windows, 1);
  }
  EXPECT_GE(houses, 3);
}

// The trees are pines, not lollipops: each green piece above the shore is
// at its narrowest at the tip and as wide as anywhere at its foot, at
// least twice as many pixel rows high as columns wide, and tiered
// (somewhere a row narrower than the one above it).
TEST(SampleEndScreen, TheTreesArePines) {
  if (!LOADER_BUILDS_SAMPLE) GTEST_SKIP() << "the sample's screen; the build is another board's";
  const Pixels p = pixels_of(screen_of(END_SCREEN_BLOCK, 50));
  auto needles = [&](int x, int y) {
    const int c = p.at(x, y);
    return y < 58 && (c == kGreen || c == kLightGreen);
  };
  std::set<std::pair<int, int>> seen;
  int trees = 0;
  for (int y = 0; y < 58; ++y)
    for (int x = 0; x < 80; ++x) {
      if (!needles(x, y) || seen.count({x, y})) continue;
      const auto r = region(x, y, p, needles);
      seen.insert(r.begin(), r.end());
      if (r.size() < 4) continue;
      ++trees;
      std::map<int, int> row_width;
      int left = 80, right = 0;
      for (const auto& [px, py] : r) ++row_width[py], left = std::min(left, px), right = std::max(right, px);
      SCOPED_TRACE("the tree at column " + std::to_string(x + 1) + ", pixel row " + std::to_string(y));
      std::vector<int> w;
      for (const auto& [py, n] : row_width) w.push_back(n);
      const int width = right - left + 1, height = static_cast<int>(w.size());
      EXPECT_EQ(w.front(), *std::min_element(w.begin(), w.end()));
      EXPECT_EQ(w.back(), *std::max_element(w.begin(), w.end()));
      EXPECT_GE(height, 2 * width);
      bool tiered = false;
      for (size_t i = 1; i < w.size(); ++i) tiered = tiered || w[i] < w[i - 1];
      EXPECT_TRUE(tiered);
    }
  EXPECT_GE(trees, 2);
}

}  // namespace
