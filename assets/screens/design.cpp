// The loader's two text screens, drawn cell by cell: start.ans (80x25, the
// setup form goes on it) and end.ans (80x50), the sample's and, with its own
// name and lines to fill in, a new board's.
//
// The drawings are kept cheap to crunch: colours change by rows and runs
// where the eye does not miss it, and the colour of a blank (or the
// background of a full block) follows its neighbour, since it is not seen.
#include "assets/screens/design.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace screens {
namespace {

enum : int {
  kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGrey,
  kDarkGrey, kLightBlue, kLightGreen, kLightCyan, kLightRed, kLightMagenta, kYellow, kWhite
};

constexpr uint8_t kFull = 219, kLower = 220, kLeftHalf = 221, kRightHalf = 222, kUpper = 223;
constexpr uint8_t kLight = 176, kMedium = 177, kDark = 178;
constexpr uint8_t kHLine = 196, kDot = 250, kBullet = 249, kSquare = 254;

struct Canvas {
  screen::Cells cells;
  explicit Canvas(int depth) : cells(screen::blank_cells(depth)) {}

  bool inside(int col, int row) const { return col >= 1 && col <= 80 && row >= 1 && row <= cells.depth; }
  // Columns and rows from 1.
  void put(int col, int row, uint8_t ch, int fg, int bg = kBlack, bool blink = false) {
    if (!inside(col, row)) return;
    cells.ch(col - 1, row - 1) = ch;
    cells.attr(col - 1, row - 1) = static_cast<uint8_t>((blink ? 0x80 : 0) | bg << 4 | fg);
  }
  uint8_t ch(int col, int row) const { return cells.ch(col - 1, row - 1); }
  int bg(int col, int row) const { return cells.attr(col - 1, row - 1) >> 4 & 7; }
  void fill(int from, int to, int row, uint8_t ch, int fg, int bg = kBlack) {
    for (int c = from; c <= to; ++c) put(c, row, ch, fg, bg);
  }
  void text(int col, int row, std::string_view s, int fg, int bg = kBlack) {
    for (char c : s) put(col++, row, static_cast<uint8_t>(c), fg, bg);
  }
  // Text whose letters take the colours in turn; the last colour repeats.
  void text(int col, int row, std::string_view s, const std::vector<int>& fgs) {
    for (size_t i = 0; i < s.size(); ++i) put(col++, row, static_cast<uint8_t>(s[i]), fgs[std::min(i, fgs.size() - 1)]);
  }
};

// Gives every unseen colour the value of the cell before it, so that the
// crunched form needs no colour code for it, and turns the blanks at a row's
// end back into a cleared screen's cells.
void settle_unseen_colours(screen::Cells* cells) {
  uint8_t cur = 0;
  for (int row = 0; row < cells->depth; ++row) {
    int end = screen::kWidth;
    for (; end > 0; --end) {
      const uint8_t ch = cells->ch(end - 1, row), a = cells->attr(end - 1, row);
      if (!((ch == ' ' || ch == 0 || ch == 255) && (a & 0x70) == 0)) break;
      cells->ch(end - 1, row) = screen::kBlankChar;
      cells->attr(end - 1, row) = screen::kBlankAttr;
    }
    for (int col = 0; col < end; ++col) {
      uint8_t& ch = cells->ch(col, row);
      uint8_t& a = cells->attr(col, row);
      if (ch == 0 || ch == 255) ch = ' ';
      if (ch == ' ') a = static_cast<uint8_t>((a & 0x70) | (cur & 0x8F));
      else if (ch == kFull) a = static_cast<uint8_t>((a & 0x8F) | (cur & 0x70));
      cur = a;
    }
  }
}

// A small repeatable random sequence for star fields.
struct Lcg {
  uint32_t s;
  int next(int n) {
    s = s * 1103515245u + 12345u;
    return static_cast<int>((s >> 16) % static_cast<uint32_t>(n));
  }
};

// A lit disc (or, with a bite taken out of it, a crescent) drawn at
// half-cell height. Sizes are in the cell's pixels; aspect is the height of
// a pixel on the monitor over its width. shade(t) gives the cell for a
// brightness t in 0..1; the edge cells are half blocks over the sky.
struct Disc {
  double cx, cy, r;        // centre column and row (cells, from 1) and radius in pixels across
  double bite_dx = 0;      // centre of the disc cut away, in pixels across from cx
  double bite_dy = 0;
  double light_x = -0.6, light_y = -0.5;  // towards the light
};

struct Ramp {
  uint8_t ch;
  int fg, bg;
};

void draw_disc(Canvas& cv, const Disc& d, int cell_w, int cell_h, double aspect, const std::vector<Ramp>& ramp) {
  auto inside = [&](double x, double y) {
    // x, y in pixels across from the centre, y already scaled to the same unit.
    if (x * x + y * y > d.r * d.r) return false;
    if (d.bite_dx == 0 && d.bite_dy == 0) return true;
    const double bx = x - d.bite_dx, by = y - d.bite_dy;
    return bx * bx + by * by > d.r * d.r;
  };
  for (int row = 1; row <= cv.cells.depth; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const double x = (col - d.cx) * cell_w;
      const double y_top = (row - 0.25 - d.cy) * cell_h * aspect;
      const double y_bot = (row + 0.25 - d.cy) * cell_h * aspect;
      const bool top = inside(x, y_top);
      const bool bot = inside(x, y_bot);
      if (!top && !bot) continue;
      const double y = (row - d.cy) * cell_h * aspect;
      const double len = std::sqrt(d.light_x * d.light_x + d.light_y * d.light_y);
      double t = 0.5 - 0.5 * (x * d.light_x + y * d.light_y) / (len * d.r);
      t = std::clamp(t, 0.0, 0.999);
      const Ramp& rp = ramp[static_cast<size_t>(t * static_cast<double>(ramp.size()))];
      if (top && bot) cv.put(col, row, rp.ch, rp.fg, rp.bg);
      else cv.put(col, row, top ? kUpper : kLower, rp.ch == kFull ? rp.fg : rp.bg == kBlack ? rp.fg : rp.bg, cv.bg(col, row));
    }
  }
}

// ---- start screen ----------------------------------------------------------

// The shaded line of rows 1, 14 and 21: dark grey, light grey, white, light
// grey, dark grey.
void shaded_line(Canvas& cv, int row) {
  const int colours[5] = {kDarkGrey, kLightGrey, kWhite, kLightGrey, kDarkGrey};
  for (int i = 0; i < 5; ++i) cv.fill(1 + i * 16, 16 + i * 16, row, kHLine, colours[i]);
}

// Block letters, six rows: '#' full block, '^' upper half, '_' lower half.
// The sample's logo draws N, I, G, H, T, F, A and L; the others are drawn
// in their manner, for other names.
struct Glyph {
  char letter;
  const char* rows[6];
};
constexpr Glyph kLogoFont[] = {
    {'N', {"##_  ##", "###_ ##", "##^#_##", "## ^###", "##  ^##", "##   ##"}},
    {'I', {"##", "##", "##", "##", "##", "##"}},
    {'G', {"_#####_", "##    ^", "##     ", "##  ###", "##   ##", "^#####^"}},
    {'H', {"##   ##", "##   ##", "#######", "##   ##", "##   ##", "##   ##"}},
    {'T', {"######", "  ##  ", "  ##  ", "  ##  ", "  ##  ", "  ##  "}},
    {'F', {"######", "##    ", "#####", "##    ", "##    ", "##    "}},
    {'A', {"_#####_", "##   ##", "#######", "##   ##", "##   ##", "##   ##"}},
    {'L', {"##    ", "##    ", "##    ", "##    ", "##    ", "######"}},
    {'B', {"#####_", "##  ##", "#####^", "##  ##", "##  ##", "#####^"}},
    {'C', {"_####_", "##   ^", "##    ", "##    ", "##   _", "^####^"}},
    {'D', {"#####_", "##  ##", "##  ##", "##  ##", "##  ##", "#####^"}},
    {'E', {"######", "##    ", "##### ", "##    ", "##    ", "######"}},
    {'J', {"    ##", "    ##", "    ##", "    ##", "##  ##", "^####^"}},
    {'K', {"##  ##", "## _#^", "####  ", "## ^#_", "##  ##", "##  ##"}},
    {'M', {"##_ _##", "###_###", "##^#^##", "##   ##", "##   ##", "##   ##"}},
    {'O', {"_####_", "##  ##", "##  ##", "##  ##", "##  ##", "^####^"}},
    {'P', {"#####_", "##  ##", "#####^", "##    ", "##    ", "##    "}},
    {'Q', {"_####_", "##  ##", "##  ##", "##  ##", "## ^#^", "^###^#"}},
    {'R', {"#####_", "##  ##", "#####^", "## ^#_", "##  ##", "##  ##"}},
    {'S', {"_####_", "##   ^", "^####_", "    ##", "_   ##", "^####^"}},
    {'U', {"##  ##", "##  ##", "##  ##", "##  ##", "##  ##", "^####^"}},
    {'V', {"##  ##", "##  ##", "##  ##", "##  ##", "^#__#^", " ^##^ "}},
    {'W', {"##   ##", "##   ##", "##   ##", "##_#_##", "###^###", "##^ ^##"}},
    {'X', {"##  ##", "^#__#^", " ^##^ ", " _##_ ", "_#^^#_", "##  ##"}},
    {'Y', {"##  ##", "##  ##", "^#__#^", " ^##^ ", "  ##  ", "  ##  "}},
    {'Z', {"######", "   _#^", "  _#^ ", " _#^  ", "_#^   ", "######"}},
    {'0', {"_####_", "##  ##", "## _##", "##^ ##", "##  ##", "^####^"}},
    {'1', {"_###", "^ ##", "  ##", "  ##", "  ##", "  ##"}},
    {'2', {"_####_", "^   ##", "  _##^", " _#^  ", "_#^   ", "######"}},
    {'3', {"_####_", "^   ##", "  ###^", "    ##", "_   ##", "^####^"}},
    {'4', {"##  ##", "##  ##", "##  ##", "######", "    ##", "    ##"}},
    {'5', {"######", "##    ", "#####_", "    ##", "_   ##", "^####^"}},
    {'6', {"_####_", "##   ^", "#####_", "##  ##", "##  ##", "^####^"}},
    {'7', {"######", "    ##", "   _#^", "  _#^ ", "  ##  ", "  ##  "}},
    {'8', {"_####_", "##  ##", "^####^", "##  ##", "##  ##", "^####^"}},
    {'9', {"_####_", "##  ##", "^#####", "    ##", "_   ##", "^####^"}},
    {' ', {" ", " ", " ", " ", " ", " "}},
    {'.', {"  ", "  ", "  ", "  ", "  ", "##"}},
    {',', {"  ", "  ", "  ", "  ", "##", "#^"}},
    {'!', {"##", "##", "##", "##", "  ", "##"}},
    {'?', {"_####_", "^   ##", "  _#^ ", "  ##  ", "      ", "  ##  "}},
    {'\'', {"##", "#^", "  ", "  ", "  ", "  "}},
    {'-', {"    ", "    ", "####", "    ", "    ", "    "}},
};

const Glyph* find_glyph(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : kLogoFont)
    if (g.letter == c) return &g;
  return nullptr;
}

int glyph_width(const Glyph& g) { return static_cast<int>(std::string_view(g.rows[0]).size()); }

// A glyph's pixel: row y (0..11) of column x, two a text row.
bool pixel(const Glyph& g, int x, int y) {
  const char p = x < static_cast<int>(std::string_view(g.rows[y / 2]).size()) ? g.rows[y / 2][x] : ' ';
  return p == '#' || p == (y % 2 == 0 ? '^' : '_');
}

// The glyphs of a word, or nothing when one is missing; and their width with
// a column between letters.
std::optional<std::vector<const Glyph*>> glyphs_of(std::string_view word) {
  std::vector<const Glyph*> out;
  for (char c : word) {
    const Glyph* g = find_glyph(c);
    if (g == nullptr) return std::nullopt;
    out.push_back(g);
  }
  return out;
}
int width_of(const std::vector<const Glyph*>& glyphs) {
  int w = -1;
  for (const Glyph* g : glyphs) w += glyph_width(*g) + 1;
  return std::max(w, 0);
}

// A few stars in the margins, left and right of the logo's columns.
void stars(Canvas& cv, int left, int right) {
  const struct { int col, row; uint8_t ch; int fg; } list[] = {
      {3, 3, '+', kWhite}, {2, 6, kDot, kLightGrey}, {4, 9, kDot, kDarkGrey},
      {78, 4, kDot, kLightGrey}, {77, 7, '+', kLightCyan}, {79, 10, kDot, kDarkGrey},
  };
  for (const auto& s : list)
    if (s.col < left - 1 || s.col > right + 1) cv.put(s.col, s.row, s.ch, s.fg);
}

// A young moon beside the end of the word, rows 3 to 6 of columns 75 to 78.
constexpr int kMoonCol = 75;
void moon(Canvas& cv) {
  const char* rows[4] = {" _#^", "##  ", "##  ", " ^#_"};
  for (int r = 0; r < 4; ++r)
    for (int x = 0; x < 4; ++x) {
      const char p = rows[r][x];
      const int fg = x == 0 || (x == 1 && (r == 0 || r == 3)) ? kWhite : kYellow;
      if (p != ' ') cv.put(kMoonCol + x, 3 + r, p == '#' ? kFull : p == '^' ? kUpper : kLower, fg);
    }
}

// The word on rows 3 to 8, falling from white into the night, with its
// reflection on rows 9 and 10 (when asked for); the moon when the word
// leaves it room. The
// shading steps by half cells (upper half block in one colour over another),
// never by the dotted shade characters: those leave the ninth dot column of
// each cell blank and read as bars.
bool block_logo(Canvas& cv, std::string_view word, bool reflection) {
  const auto glyphs = glyphs_of(word);
  if (!glyphs) return false;
  const int width = width_of(*glyphs);
  if (width > 80) return false;
  const int left = 1 + (80 - width) / 2;
  // Each row's upper and lower half; a lower half is a dark (background) colour where they differ.
  struct Shade { int top, bottom; };
  const Shade shades[6] = {{kWhite, kWhite}, {kLightCyan, kLightCyan}, {kLightCyan, kCyan},
                           {kCyan, kCyan}, {kCyan, kBlue}, {kLightBlue, kBlue}};
  int col = left;
  for (const Glyph* g : *glyphs) {
    const int w = glyph_width(*g);
    for (int r = 0; r < 6; ++r) {
      for (int x = 0; x < w; ++x) {
        const char p = g->rows[r][x];
        const int row = 3 + r;
        const Shade& sh = shades[r];
        if (p == '#') {
          if (sh.top == sh.bottom) cv.put(col + x, row, kFull, sh.top);
          else cv.put(col + x, row, kUpper, sh.top, sh.bottom);
        }
        if (p == '^') cv.put(col + x, row, kUpper, sh.top);
        if (p == '_') cv.put(col + x, row, kLower, sh.bottom);
      }
    }
    col += w + 1;
  }
  // Reflection rows 9 and 10 mirror rows 8 and 7, fading: a half cell of
  // blue below a dark gap and, under it, a thin line of it.
  for (int x = 1; x <= 80 && reflection; ++x) {
    if (cv.ch(x, 8) != ' ') cv.put(x, 9, kLower, kBlue);
    if (cv.ch(x, 7) != ' ') cv.put(x, 10, kHLine, kBlue);
  }
  stars(cv, left, left + width - 1);
  if (left + width - 1 < kMoonCol - 1) moon(cv);
  return true;
}

// The words on two lines of letters three rows high (each two rows of a
// glyph made one), on rows 3 to 5 and 7 to 9, split where the longer line
// is shortest.
bool two_line_logo(Canvas& cv, std::string_view name) {
  std::vector<std::string_view> words;
  for (size_t at = 0; at < name.size();) {
    const size_t end = std::min(name.find(' ', at), name.size());
    if (end > at) words.push_back(name.substr(at, end - at));
    at = end + 1;
  }
  if (words.size() < 2) return false;
  auto joined = [&](size_t from, size_t to) {
    std::string s;
    for (size_t k = from; k < to; ++k) s += std::string(k == from ? "" : " ") + std::string(words[k]);
    return s;
  };
  std::optional<std::array<std::vector<const Glyph*>, 2>> best;
  int best_width = 81;
  for (size_t split = 1; split < words.size(); ++split) {
    const auto a = glyphs_of(joined(0, split)), b = glyphs_of(joined(split, words.size()));
    if (!a || !b) return false;
    const int w = std::max(width_of(*a), width_of(*b));
    if (w < best_width) best_width = w, best = std::array{*a, *b};
  }
  if (!best) return false;
  const int colours[2][3] = {{kWhite, kLightCyan, kCyan}, {kLightCyan, kCyan, kLightBlue}};
  int left = 80, right = 1;
  for (int line = 0; line < 2; ++line) {
    const auto& glyphs = (*best)[line];
    int col = 1 + (80 - width_of(glyphs)) / 2;
    left = std::min(left, col), right = std::max(right, col + width_of(glyphs) - 1);
    for (const Glyph* g : glyphs) {
      for (int x = 0; x < glyph_width(*g); ++x)
        for (int r = 0; r < 3; ++r) {
          // Text row r shows glyph rows 2r and 2r + 1, each row one pixel.
          const bool top = pixel(*g, x, 4 * r) || pixel(*g, x, 4 * r + 1);
          const bool bottom = pixel(*g, x, 4 * r + 2) || pixel(*g, x, 4 * r + 3);
          const int row = 3 + 4 * line + r;
          if (top || bottom) cv.put(col + x, row, top && bottom ? kFull : top ? kUpper : kLower, colours[line][r]);
        }
      col += glyph_width(*g) + 1;
    }
  }
  stars(cv, left, right);
  return true;
}

// Brightest in the middle of a text: the colour of letter i of n.
int lit_from_middle(size_t i, size_t n) {
  const double t = n <= 1 ? 0 : std::abs(2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0);
  return t < 0.3 ? kWhite : t < 0.6 ? kLightCyan : t < 0.85 ? kCyan : kLightBlue;
}

// The name in plain letters on row 6, spaced out when that fits.
bool plain_logo(Canvas& cv, std::string_view name) {
  std::string shown(name);
  if (2 * name.size() - 1 <= 78) {
    shown.clear();
    for (size_t i = 0; i < name.size(); ++i) shown += std::string(i == 0 ? "" : " ") + name[i];
  }
  if (shown.size() > 80) return false;
  const int left = 1 + (80 - static_cast<int>(shown.size())) / 2;
  for (size_t i = 0; i < shown.size(); ++i)
    cv.put(left + static_cast<int>(i), 6, static_cast<uint8_t>(shown[i]), lit_from_middle(i, shown.size()));
  stars(cv, left, left + static_cast<int>(shown.size()) - 1);
  return true;
}

}  // namespace

StartDesign sample_start() { return {"NIGHTFALL", Logo::kBlockLetters, true}; }

std::optional<screen::Cells> start_screen(const StartDesign& d) {
  Canvas cv(25);
  shaded_line(cv, 1);
  const bool drawn = d.style == Logo::kBlockLetters ? block_logo(cv, d.logo, d.reflection)
                     : d.style == Logo::kTwoLines   ? two_line_logo(cv, d.logo)
                                                    : plain_logo(cv, d.logo);
  if (!drawn) return std::nullopt;
  // The title word, spaced out, brightest in the middle.
  const std::string title = "C O N F I G U R A T I O N";
  const std::vector<int> ramp = {kBlue, kLightBlue, kCyan, kLightCyan, kLightCyan, kWhite, kWhite,
                                 kWhite, kLightCyan, kLightCyan, kCyan, kLightBlue, kBlue};
  for (size_t i = 0; i < title.size(); i += 2)
    cv.put(28 + static_cast<int>(i), 12, static_cast<uint8_t>(title[i]), ramp[i / 2]);
  shaded_line(cv, 14);
  cv.text(35, 15, "Sound Device",
          {kWhite, kLightGrey, kLightGrey, kDarkGrey, kDarkGrey, kDarkGrey, kDarkGrey, kDarkGrey, kDarkGrey,
           kLightGrey, kLightGrey, kWhite});
  cv.text(34, 18, "Computer Speed",
          {kWhite, kLightGrey, kLightGrey, kDarkGrey, kDarkGrey, kDarkGrey, kDarkGrey, kDarkGrey, kDarkGrey,
           kDarkGrey, kDarkGrey, kLightGrey, kLightGrey, kWhite});
  shaded_line(cv, 21);
  // The note, and after it how to use the form (rows 16 to 20 belong to the form).
  cv.text(6, 22, "Note:", kLightCyan);
  cv.text(12, 22, "slow processors may have speed problems.", kLightGrey);
  int col = 54;
  for (const auto& [words, colour] : {std::pair{"SPACE", kWhite}, {" changes, ", kDarkGrey}, {"TAB", kWhite},
                                      {" moves", kDarkGrey}}) {
    cv.text(col, 22, words, colour);
    col += static_cast<int>(std::string_view(words).size());
  }
  return cv.cells;
}

namespace {

// ---- end screen ------------------------------------------------------------

// Sky bands from the night above to the dusk glow over the mountains:
// (character, foreground, background) a row.
constexpr Ramp kSkyBands[] = {
    {kLight, kBlue, kBlack},    {kMedium, kBlue, kBlack},     {kDark, kBlue, kBlack},
    {' ', kBlack, kBlue},       {kLight, kMagenta, kBlue},    {kMedium, kMagenta, kBlue},
    {kDark, kMagenta, kBlue},   {' ', kBlack, kMagenta},      {kLight, kLightRed, kMagenta},
    {kMedium, kLightRed, kMagenta},
};
constexpr int kFirstBandRow = 10;

// Ridge heights of the three ranges at a column, in half rows from the top.
int far_range(int col) {
  const double c = col;
  return static_cast<int>(31 + 4 * std::sin(c * 0.13 + 0.5) + 3 * std::sin(c * 0.41 + 1) + 2 * std::cos(c * 0.27));
}
int mid_range(int col) {
  const double c = col;
  return static_cast<int>(38 + 3 * std::sin(c * 0.09 + 2.5) + 1.5 * std::sin(c * 0.33));
}
int near_range(int col) {
  const double c = col;
  return static_cast<int>(43 + 3 * std::sin(c * 0.06 + 4) + 1.2 * std::sin(c * 0.21 + 1));
}

// A range from its ridge down to row `bottom`: a half block on the ridge,
// snow on the ridges above `snow_above`.
void range(Canvas& cv, int (*height)(int), int bottom, Ramp body, int ridge, int snow_above) {
  for (int col = 1; col <= 80; ++col) {
    const int h = height(col);
    int row = h / 2 + 1;
    const bool snow = h < snow_above;
    const int top = snow ? kWhite : ridge;
    if (h % 2 == 1) cv.put(col, row++, kLower, top, cv.bg(col, h / 2 + 1));
    else cv.put(col, row++, kFull, top);
    if (snow) cv.put(col, row++, kMedium, kLightGrey, body.fg < 8 ? body.fg : kBlack);
    for (; row <= bottom; ++row) cv.put(col, row, body.ch, body.fg, body.bg);
  }
}

// The transmitter on the near ridge, its warning light blinking.
void tower(Canvas& cv, int col) {
  int row = near_range(col) / 2 - 9;
  cv.put(col, row++, kSquare, kLightRed, kBlack, true);
  cv.put(col, row++, 179, kLightGrey);
  cv.put(col, row++, 179, kLightGrey);
  cv.put(col, row++, 215, kLightGrey);
  cv.put(col, row++, 179, kDarkGrey);
  for (int w = 1; w <= 4; ++w, ++row) {
    cv.put(col - w / 2 - 1 + 1 - (w > 2), row, '/', kDarkGrey);
    cv.put(col, row, w == 3 ? 197 : 179, kDarkGrey);
    cv.put(col + w / 2 + (w > 2), row, '\\', kDarkGrey);
  }
}

// The shore under the village: grass on the slope's foot, a path of earth
// through it, and the lit houses' doorsteps.
void ground(Canvas& cv) {
  for (int col = 42; col <= 80; ++col) {
    const bool path = col >= 47 && col <= 49;
    cv.put(col, 30, kUpper, path ? kBrown : kGreen);
  }
  for (int col = 42; col <= 71; ++col)
    if (cv.ch(col, 29) == ' ') cv.put(col, 29, kLower, (col * 7 % 5 == 0) ? kBrown : kGreen);
}

// A village on the near slope: grey walls, lit windows, red roofs.
void houses(Canvas& cv) {
  struct House { int col, row, width; };
  const House list[] = {{45, 26, 5}, {52, 25, 6}, {60, 26, 4}, {65, 27, 3}};
  for (const House& h : list) {
    cv.fill(h.col, h.col + h.width - 1, h.row, kLower, kRed);
    cv.put(h.col - 1, h.row, kLower, kBrown);
    for (int r = h.row + 1; r <= 29; ++r) {
      cv.fill(h.col, h.col + h.width - 1, r, kFull, kDarkGrey);
      if (r == h.row + 1) {
        cv.put(h.col + 1, r, kSquare, kYellow, kDarkGrey);
        cv.put(h.col + h.width - 2, r, kSquare, (h.col & 1) ? kYellow : kBrown, kDarkGrey);
      }
    }
    // The lit windows in the lake below.
    cv.put(h.col + 1, 32, 179, kBrown, kBlack);
    cv.put(h.col + 1, 33, kDot, kBrown, kBlack);
  }
}

// Pines on the near slope: a dark green cone on a brown stem.
void pine(Canvas& cv, int col, int row) {
  cv.put(col, row, kLower, kGreen);
  cv.put(col - 1, row + 1, kLower, kGreen);
  cv.put(col, row + 1, kDark, kGreen);
  cv.put(col + 1, row + 1, kLower, kGreen);
  cv.fill(col - 1, col + 1, row + 2, kMedium, kGreen);
  cv.put(col, row + 3, kFull, kBrown);
}

// A thin cloud drifting over the moon, and night birds.
void clouds(Canvas& cv) {
  for (int col = 52; col <= 74; ++col) {
    const bool on_moon = cv.bg(col, 9) == kLightGrey || cv.ch(col, 9) == kFull;
    if (col == 52 || col == 74) cv.put(col, 9, kDot, kDarkGrey);
    else cv.put(col, 9, kLight, kDarkGrey, on_moon ? kLightGrey : kBlack);
  }
  cv.text(45, 5, "v", kDarkGrey);
  cv.text(48, 4, "v", kDarkGrey);
  cv.text(76, 3, "v", kDarkGrey);
}

// The panel of the end screen, its frame's columns and rows.
constexpr int kPanelLeft = 3, kPanelRight = 41, kPanelTop = 19, kPanelBottom = 30;

void panel(Canvas& cv, const EndDesign& d) {
  const int left = kPanelLeft, right = kPanelRight, top = kPanelTop, bottom = kPanelBottom;
  for (int row = top; row <= bottom; ++row) {
    const int fg = row < top + 3 ? kLightCyan : row < top + 7 ? kCyan : row < top + 10 ? kLightBlue : kBlue;
    if (row == top || row == bottom) {
      cv.put(left, row, row == top ? 201 : 200, fg);
      cv.fill(left + 1, right - 1, row, 205, fg);
      cv.put(right, row, row == top ? 187 : 188, fg);
    } else {
      cv.put(left, row, 186, fg);
      cv.fill(left + 1, right - 1, row, ' ', kBlack);
      cv.put(right, row, 186, fg);
    }
  }
  // The board's name in the top edge, lit from the middle, when it fits there.
  const std::string edge = " \xFE " + d.name + " \xFE ";
  if (d.edge) {
    cv.text(d.edge->col, top, edge, d.edge->colours);
  } else if (fits_edge(d.name)) {
    std::vector<int> colours = {kBlack, kLightBlue, kBlack};
    for (size_t i = 0; i < d.name.size(); ++i) colours.push_back(lit_from_middle(i, d.name.size()));
    colours.insert(colours.end(), {kBlack, kLightBlue, kBlack});
    cv.text(left + 1 + (right - left - 1 - static_cast<int>(edge.size())) / 2, top, edge, colours);
  }
  struct Line { const char* label; int colour; };
  constexpr Line lines[] = {
      {"Sysop", kWhite},    {"Co-Sysops", kLightCyan}, {"Online", kYellow},      {"Nodes", kYellow},
      {"Node 1", kLightGreen}, {"Node 2", kLightGreen}, {"Open", kLightMagenta},
  };
  static_assert(std::size(lines) == std::tuple_size_v<decltype(d.facts)>);
  int row = top + 2;
  for (size_t k = 0; k < std::size(lines); ++k) {
    const Line& l = lines[k];
    const int n = static_cast<int>(std::string_view(l.label).size());
    cv.text(left + 2, row, l.label, kCyan);
    cv.fill(left + 3 + n, left + 14, row, kDot, kBlue);
    cv.text(left + 16, row, d.facts[k].substr(0, right - left - 16), l.colour);
    ++row;
  }
  cv.text(left + 6, bottom - 1, "The night is long. Call us.", kDarkGrey);
}

}  // namespace

bool fits_edge(const std::string& name) {
  // " \xFE NAME \xFE " with one double line left at either end.
  return static_cast<int>(name.size()) + 6 <= kPanelRight - kPanelLeft - 3;
}

EndDesign sample_end() {
  EndDesign d;
  d.name = "NIGHTFALL BBS";
  d.edge = EndDesign::Edge{12,
                           {kBlack, kLightBlue, kBlack, kLightCyan, kLightCyan, kWhite, kWhite, kWhite, kWhite, kWhite,
                            kLightCyan, kLightCyan, kCyan, kCyan, kCyan, kCyan, kBlack, kLightBlue}};
  d.facts = {"DARKSTAR",          "VORTEX & MAELSTROM", "2.4 GB of files", "4, at 14400 baud",
             "+1 (555) 013-1991", "+1 (555) 013-1992",  "24 hours a day"};
  d.greetings = "Greetings to CRYSTAL FORCE, NEON DREAMS, HYPERION and LOST BYTES";
  d.summary = "NIGHTFALL BBS - 4 nodes - 2.4 GB - online 24 hours at 14400 baud";
  return d;
}

EndDesign own_end(const std::string& name) {
  EndDesign d;
  d.name = name;
  d.facts = {"<your handle>",  "<their handles>", "<size> of files", "<nodes>, at <baud>",
             "<phone number>", "<phone number>",  "<hours>"};
  d.greetings = "Greetings to <the boards you greet>";
  d.summary = name + " - <nodes> nodes - <size> - online <hours> at <baud> baud";
  if (d.summary.size() > 80) d.summary = name;
  return d;
}

screen::Cells end_screen(const EndDesign& d) {
  Canvas cv(50);
  // Sky.
  for (int i = 0; i < static_cast<int>(std::size(kSkyBands)); ++i)
    cv.fill(1, 80, kFirstBandRow + i, kSkyBands[i].ch, kSkyBands[i].fg, kSkyBands[i].bg);
  Lcg rng{1991};
  const uint8_t star_chars[] = {kDot, kDot, kDot, kBullet, '+', '*'};
  const int star_colours[] = {kDarkGrey, kLightGrey, kDarkGrey, kLightGrey, kWhite, kLightCyan};
  for (int row = 1; row < kFirstBandRow; ++row) {
    const int n = 6;
    for (int k = 0; k < n; ++k) {
      const int col = 1 + rng.next(80);
      const int kind = rng.next(6);
      cv.put(col, row, star_chars[kind], star_colours[kind], cv.bg(col, row), kind >= 4 && rng.next(3) == 0);
    }
  }
  // A falling star.
  const int trail[] = {kBlue, kDarkGrey, kDarkGrey, kLightGrey, kLightGrey, kWhite};
  for (int i = 0; i < 6; ++i) cv.put(17 + i, 4, kHLine, trail[i]);
  cv.put(23, 4, '*', kWhite);
  // The full moon, lit from the upper left, and its craters.
  const Disc moon{64, 7, 46};
  draw_disc(cv, moon, 8, 8, 1.2,
            {{kFull, kWhite, kBlack}, {kDark, kWhite, kLightGrey}, {kMedium, kWhite, kLightGrey},
             {kLight, kWhite, kLightGrey}, {kFull, kLightGrey, kBlack}, {kLight, kDarkGrey, kLightGrey},
             {kMedium, kDarkGrey, kLightGrey}, {kDark, kDarkGrey, kLightGrey}, {kDark, kDarkGrey, kBlack}});
  const int craters[][2] = {{-2, -2}, {-1, -2}, {2, 1}, {-3, 2}, {1, -3}, {3, -1}};
  for (const auto& c : craters) cv.put(64 + c[0], 7 + c[1], kMedium, kDarkGrey, kLightGrey);
  // Mountains: a far range with snow, a blue one, a black one in front.
  range(cv, far_range, 22, {kDark, kDarkGrey, kBlack}, kLightGrey, 29);
  range(cv, mid_range, 24, {kMedium, kBlue, kBlack}, kLightBlue, 0);
  range(cv, near_range, 30, {' ', kBlack, kBlack}, kDarkGrey, 0);
  clouds(cv);
  tower(cv, 74);
  houses(cv);
  ground(cv);
  for (int col : {43, 78}) pine(cv, col, near_range(col) / 2 - 1);
  panel(cv, d);
  // Lake: the dusk in the water and the moon's road across it.
  const Ramp lake[] = {{kMedium, kLightRed, kMagenta}, {kLight, kMagenta, kBlue}, {kMedium, kBlue, kBlack},
                       {kLight, kBlue, kBlack}};
  for (int i = 0; i < 4; ++i) cv.fill(1, 80, 31 + i, lake[i].ch, lake[i].fg, lake[i].bg);
  const int road[4][3] = {{58, 70, kWhite}, {60, 68, kYellow}, {61, 66, kYellow}, {63, 65, kBrown}};
  for (int i = 0; i < 4; ++i) cv.fill(road[i][0], road[i][1], 31 + i, i == 0 ? 205 : kHLine, road[i][2], lake[i].bg);
  // The drawing's bottom edge.
  const int edge[] = {kBlue, kLightBlue, kLightCyan, kLightBlue, kBlue};
  for (int i = 0; i < 5; ++i) cv.fill(1 + i * 16, 16 + i * 16, 35, kUpper, edge[i]);
  // Signature.
  cv.text(71, 27, "art by", kDarkGrey);
  cv.text(70, 28, "INKBLOT", {kLightGrey, kWhite, kWhite, kLightGrey, kLightGrey, kDarkGrey, kDarkGrey});
  cv.put(69, 28, kRightHalf, kBlue);
  cv.put(77, 28, kLeftHalf, kBlue);
  // Credits and closing lines.
  auto credit = [&](int col, int row, std::string_view what, std::string_view who) {
    cv.text(col, row, what, kDarkGrey);
    cv.text(col + static_cast<int>(what.size()) + 1, row, who, kLightCyan);
  };
  credit(16, 37, "Graphics", "PIXELWITCH");
  cv.put(40, 37, kBullet, kBlue);
  credit(45, 37, "Music", "SUBSONIC");
  credit(20, 38, "Code", "ZEPHYR");
  cv.put(40, 38, kBullet, kBlue);
  credit(45, 38, "Text art", "INKBLOT");
  auto centred = [&](int row, std::string_view s, int fg) { cv.text(1 + (80 - static_cast<int>(s.size())) / 2, row, s, fg); };
  centred(40, d.greetings, kLightGrey);
  centred(41, d.summary, kCyan);
  centred(42, "Press any key to leave the night", kDarkGrey);
  return cv.cells;
}

std::vector<uint8_t> ans_of(screen::Cells cells) {
  settle_unseen_colours(&cells);
  return screen::write_ans(cells);
}

}  // namespace screens
