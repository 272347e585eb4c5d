// The loader's two text screens, drawn cell by cell: start.ans (80x25, the
// setup form goes on it) and end.ans (80x50), the sample's and, with its own
// name and lines to fill in, a new board's.
//
// Most of each drawing is painted in pixels half a cell high, as block
// graphics draw: a full block, an upper or a lower half block. The
// drawings are kept cheap to crunch: colours change by rows and runs where
// the eye does not miss it, and each cell is written in whichever of the
// ways that look the same crunches shortest.
#include "assets/screens/design.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>
#include <string_view>
#include <tuple>

namespace screens {
namespace {

// clang-format off
enum : int {
  kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGrey,
  kDarkGrey, kLightBlue, kLightGreen, kLightCyan, kLightRed, kLightMagenta, kYellow, kWhite
};
// clang-format on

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
    cells.attr(col - 1, row - 1) = static_cast<uint8_t>((blink ? 0x80 : 0) | (bg & 7) << 4 | fg);
  }
  uint8_t ch(int col, int row) const { return cells.ch(col - 1, row - 1); }
  int fg(int col, int row) const { return cells.attr(col - 1, row - 1) & 15; }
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

  // The drawing at half-cell height: pixel row y (from 0) is the upper half
  // of text row y / 2 + 1 when even, its lower half when odd. A shaded cell
  // reads as its stronger colour, a cell of another character as black.
  int pixel(int col, int y) const {
    const int row = y / 2 + 1;
    if (!inside(col, row)) return kBlack;
    const uint8_t c = ch(col, row);
    const bool top = y % 2 == 0;
    if (c == kFull) return fg(col, row);
    if (c == kUpper) return top ? fg(col, row) : bg(col, row);
    if (c == kLower) return top ? bg(col, row) : fg(col, row);
    if (c == ' ' || c == 0 || c == 255 || c == kLight) return bg(col, row);
    if (c == kMedium || c == kDark) return fg(col, row);
    return kBlack;
  }
  // Sets one half of a cell, keeping the other. Two bright colours cannot
  // share a cell (the background has only the eight dark ones): then the
  // other half is darkened.
  void pixel(int col, int y, int colour) {
    const int row = y / 2 + 1;
    if (!inside(col, row) || y < 0) return;
    int top = y % 2 == 0 ? colour : pixel(col, y - 1), bottom = y % 2 == 0 ? pixel(col, y + 1) : colour;
    if (top >= 8 && bottom >= 8 && top != bottom) (y % 2 == 0 ? bottom : top) = dim(y % 2 == 0 ? bottom : top);
    if (top == bottom) put(col, row, top == kBlack ? ' ' : kFull, top);
    else if (bottom < 8) put(col, row, kUpper, top, bottom);
    else put(col, row, kLower, bottom, top);
  }
  static int dim(int c) { return c == kDarkGrey ? kBlack : c & 7; }
};

// The ways of writing a cell that look the same: a blank or a full block
// of one colour takes any colour where it shows none, a half block can be
// the other half block with the colours swapped.
struct Choice {
  uint8_t ch, attr;
  bool operator==(const Choice&) const = default;
};
std::vector<Choice> looks_alike(uint8_t ch, uint8_t attr) {
  const int fg = attr & 15, bg = attr >> 4 & 7;
  const bool blink = attr & 0x80;
  std::vector<Choice> out;
  auto solid = [&](int c) {
    for (int b = 0; b < 8; ++b) out.push_back({kFull, static_cast<uint8_t>(b << 4 | c)});
    for (int f = 0; f < 16 && c < 8; ++f) out.push_back({' ', static_cast<uint8_t>(c << 4 | f)});
  };
  auto halves = [&](uint8_t first, uint8_t second, int a, int b) {  // first shows a over b, second b over a
    if (a == b) return solid(a);
    if (b < 8) out.push_back({first, static_cast<uint8_t>(b << 4 | a)});
    if (a < 8) out.push_back({second, static_cast<uint8_t>(a << 4 | b)});
  };
  if (ch == ' ' || ch == 0 || ch == 255) solid(bg);
  else if (blink) out.push_back({ch, attr});
  else if (ch == kFull) solid(fg);
  else if (ch == kUpper || ch == kLower) halves(kUpper, kLower, ch == kUpper ? fg : bg, ch == kUpper ? bg : fg);
  else if (ch == kLeftHalf || ch == kRightHalf)
    halves(kLeftHalf, kRightHalf, ch == kLeftHalf ? fg : bg, ch == kLeftHalf ? bg : fg);
  else out.push_back({ch, attr});
  return out;
}

// Bytes of a crunched run of n equal cells after n - 1 of them.
int run_step(uint8_t ch, int n) { return ch == ' ' ? (n <= 2 ? 1 : 0) : (n <= 3 ? 1 : 0); }
int attr_bytes(uint8_t from, uint8_t to) {
  return ((from & 0x0F) != (to & 0x0F)) + ((from & 0x70) != (to & 0x70)) + ((from & 0x80) != (to & 0x80));
}

// Writes every cell the way that crunches shortest, the screen looking the
// same: colour codes only where a colour shows, runs where the cells can be
// made equal (the cheapest path through the ways of writing each cell, the
// state the colour and the run so far). The blanks on black at each row's
// end become a cleared screen's cells, which the crunched form leaves out.
void write_cheapest(screen::Cells* cells) {
  struct Cell {
    int col, row;
    bool row_start;
    std::vector<Choice> choices;
  };
  std::vector<Cell> seq;
  for (int row = 0; row < cells->depth; ++row) {
    int end = screen::kWidth;
    for (; end > 0 && screen::shows_nothing(*cells, end - 1, row); --end) {
      cells->ch(end - 1, row) = screen::kBlankChar;
      cells->attr(end - 1, row) = screen::kBlankAttr;
    }
    for (int col = 0; col < end; ++col)
      seq.push_back({col, row, col == 0, looks_alike(cells->ch(col, row), cells->attr(col, row))});
  }
  // Cheapest bytes so far for each way of writing the cell, by the length
  // of the run it ends (1 to 4; a longer run costs no more).
  constexpr size_t kRuns = 4;
  constexpr int kBig = 1 << 30;
  struct Best {
    int cost = kBig, from = -1;  // from: the state of the cell before
  };
  std::vector<std::vector<Best>> best(seq.size());
  for (size_t i = 0; i < seq.size(); ++i) {
    const auto& here = seq[i].choices;
    best[i].assign(here.size() * kRuns, {});
    for (size_t k = 0; k < here.size(); ++k) {
      if (i == 0) {
        best[i][k * kRuns] = {attr_bytes(0, here[k].attr) + 1, -1};
        continue;
      }
      const auto& before = seq[i - 1].choices;
      for (size_t j = 0; j < before.size(); ++j)
        for (size_t r = 0; r < kRuns; ++r) {
          const Best& b = best[i - 1][j * kRuns + r];
          if (b.cost == kBig) continue;
          const bool joins = !seq[i].row_start && before[j] == here[k];
          const size_t run = joins ? std::min(r + 1, kRuns - 1) : 0;
          const int cost = b.cost + (joins ? run_step(here[k].ch, static_cast<int>(r) + 2)
                                           : attr_bytes(before[j].attr, here[k].attr) + 1);
          Best& to = best[i][k * kRuns + run];
          if (cost < to.cost) to = {cost, static_cast<int>(j * kRuns + r)};
        }
    }
  }
  if (seq.empty()) return;
  int state = static_cast<int>(std::min_element(best.back().begin(), best.back().end(),
                                                [](const Best& a, const Best& b) { return a.cost < b.cost; }) -
                               best.back().begin());
  for (size_t i = seq.size(); i-- > 0;) {
    const Choice& c = seq[i].choices[static_cast<size_t>(state) / kRuns];
    cells->ch(seq[i].col, seq[i].row) = c.ch;
    cells->attr(seq[i].col, seq[i].row) = c.attr;
    state = best[i][static_cast<size_t>(state)].from;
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

// ---- start screen ----------------------------------------------------------

// The shaded line of rows 1, 14 and 21: dark grey, light grey, white, light
// grey, dark grey.
void shaded_line(Canvas& cv, int row) {
  const int colours[5] = {kDarkGrey, kLightGrey, kWhite, kLightGrey, kDarkGrey};
  for (int i = 0; i < 5; ++i) cv.fill(1 + i * 16, 16 + i * 16, row, kHLine, colours[i]);
}

// Block letters, four rows: '#' full block, '^' upper half, '_' lower half.
// The sample's logo draws N, I, G, H, T, F, A and L; the others are drawn
// in their manner, for other names.
constexpr int kGlyphRows = 4;
struct Glyph {
  char letter;
  const char* rows[kGlyphRows];
};
constexpr Glyph kLogoFont[] = {
    {'N', {"##_ ##", "###_##", "##^###", "## ^##"}},
    {'I', {"##", "##", "##", "##"}},
    {'G', {"_####_", "## ___", "##  ##", "^####^"}},
    {'H', {"##  ##", "##__##", "##^^##", "##  ##"}},
    {'T', {"######", "  ##  ", "  ##  ", "  ##  "}},
    {'F', {"######", "##___ ", "##^^^ ", "##    "}},
    {'A', {"_####_", "##  ##", "######", "##  ##"}},
    {'L', {"##   ", "##   ", "##   ", "#####"}},
    {'B', {"#####_", "##__#^", "##^^#_", "#####^"}},
    {'C', {"_####_", "##    ", "##    ", "^####^"}},
    {'D', {"#####_", "##  ##", "##  ##", "#####^"}},
    {'E', {"######", "##___ ", "##^^^ ", "######"}},
    {'J', {"    ##", "    ##", "##  ##", "^####^"}},
    {'K', {"##  ##", "##_#^ ", "##^#_ ", "##  ##"}},
    {'M', {"##_ _##", "###_###", "##^#^##", "##   ##"}},
    {'O', {"_####_", "##  ##", "##  ##", "^####^"}},
    {'P', {"#####_", "##  ##", "#####^", "##    "}},
    {'Q', {"_####_", "##  ##", "## _##", "^###^#"}},
    {'R', {"#####_", "##  ##", "#####^", "## ^##"}},
    {'S', {"_#####", "^#___ ", " ^^^#_", "#####^"}},
    {'U', {"##  ##", "##  ##", "##  ##", "^####^"}},
    {'V', {"##  ##", "##  ##", "^#__#^", " ^##^ "}},
    {'W', {"##   ##", "##_#_##", "###^###", "##^ ^##"}},
    {'X', {"##  ##", "^#__#^", "_#^^#_", "##  ##"}},
    {'Y', {"##  ##", "^#__#^", "  ##  ", "  ##  "}},
    {'Z', {"######", "   _#^", " _#^  ", "######"}},
    {'0', {"_####_", "## _##", "##^ ##", "^####^"}},
    {'1', {"_###", "^ ##", "  ##", "  ##"}},
    {'2', {"_####_", "^  _#^", " _#^  ", "######"}},
    {'3', {"_####_", "^ __##", "  ^^##", "^####^"}},
    {'4', {"##  ##", "##__##", "^^^^##", "    ##"}},
    {'5', {"######", "##___ ", "^^^^#_", "#####^"}},
    {'6', {"_####_", "##___ ", "##^^##", "^####^"}},
    {'7', {"######", "   _#^", "  _#^ ", "  ##  "}},
    {'8', {"_####_", "^#__#^", "_#^^#_", "^####^"}},
    {'9', {"_####_", "##  ##", "^^^^##", "^####^"}},
    {' ', {"  ", "  ", "  ", "  "}},
    {'.', {"  ", "  ", "  ", "##"}},
    {',', {"  ", "  ", "##", "#^"}},
    {'!', {"##", "##", "^^", "##"}},
    {'?', {"_####_", "^  _#^", "  ^^  ", "  ##  "}},
    {'\'', {"##", "#^", "  ", "  "}},
    {'-', {"    ", "____", "^^^^", "    "}},
};

// Between words when a name is a column too wide for the screen.
constexpr Glyph kNarrowSpace = {' ', {" ", " ", " ", " "}};

const Glyph* find_glyph(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : kLogoFont)
    if (g.letter == c) return &g;
  return nullptr;
}

int glyph_width(const Glyph& g) { return static_cast<int>(std::string_view(g.rows[0]).size()); }

// A glyph's pixel: row y (0..7) of column x, two a text row.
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

// Pixels on or off, w columns by h pixel rows.
struct Mask {
  int w = 0, h = 0;
  std::vector<uint8_t> on;
  Mask(int w, int h) : w(w), h(h), on(static_cast<size_t>(w * h)) {}
  bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && on[static_cast<size_t>(y * w + x)]; }
  void set(int x, int y) {
    if (x >= 0 && y >= 0 && x < w && y < h) on[static_cast<size_t>(y * w + x)] = 1;
  }
};

// The letters' faces: of each glyph the pixel rows `rows` (from the top,
// 0 to 7), one under the other.
Mask faces(const std::vector<const Glyph*>& glyphs, const std::vector<int>& rows) {
  Mask m(width_of(glyphs), static_cast<int>(rows.size()));
  int col = 0;
  for (const Glyph* g : glyphs) {
    for (int x = 0; x < glyph_width(*g); ++x)
      for (int y = 0; y < m.h; ++y)
        if (pixel(*g, x, rows[static_cast<size_t>(y)])) m.set(col + x, y);
    col += glyph_width(*g) + 1;
  }
  return m;
}
constexpr std::initializer_list<int> kAllRows = {0, 1, 2, 3, 4, 5, 6, 7};
// Five of them for smaller letters: the bars one pixel high, the gaps
// between them kept.
constexpr std::initializer_list<int> kSmallRows = {0, 2, 3, 5, 7};

// Block letters as an ANSI artist shades them: each face pixel row in its
// colour (light above a dark horizon, light again below it, as chrome
// mirrors the sky and the ground), a one-pixel outline around the letters
// and, a pixel right and down, their shadow. The faces' top left goes to
// column `left` and pixel row `top`; the outline and shadow around them.
struct LetterStyle {
  std::vector<int> faces;  // a colour a pixel row
  int outline, shadow;
};
void outlined_letters(Canvas& cv, const Mask& face, int left, int top, const LetterStyle& st) {
  Mask plate(face.w + 3, face.h + 3);  // the faces with their outline, one pixel out
  for (int y = 0; y < plate.h; ++y)
    for (int x = 0; x < plate.w; ++x)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (face.at(x - 1 + dx, y - 1 + dy)) plate.set(x, y);
  for (int y = 0; y < plate.h; ++y)
    for (int x = 0; x < plate.w; ++x) {
      const int col = left - 1 + x, py = top - 1 + y;
      if (face.at(x - 1, y - 1)) cv.pixel(col, py, st.faces[static_cast<size_t>(y - 1)]);
      else if (plate.at(x, y)) cv.pixel(col, py, st.outline);
      else if (plate.at(x - 1, y - 1)) cv.pixel(col, py, st.shadow);
    }
}

// The letters mirrored in the water under them, as ripples break a
// reflection: streaks of the faces' colours, darkened, the nearer rows
// nearer the waterline, each streak where the letters above it are, longer
// than high and shifted from the row above, fewer with depth.
struct Ripple {
  int mirrors;  // the faces' pixel row it shows
  int colour;
  const char* streaks;  // one character a column from the logo's left, repeating: '-' a streak, ' ' open water
};
void water(Canvas& cv, const Mask& face, int left, int top, std::span<const Ripple> ripples) {
  for (size_t k = 0; k < ripples.size(); ++k) {
    const Ripple& r = ripples[k];
    const std::string_view streaks = r.streaks;
    for (int x = 0; x < face.w; ++x) {
      // A streak shows where any of the letters' columns under it do.
      bool under = false;
      for (int dx = -1; dx <= 1; ++dx) under = under || face.at(x + dx, r.mirrors);
      if (under && streaks[static_cast<size_t>(x) % streaks.size()] == '-')
        cv.pixel(left + x, top + static_cast<int>(k), r.colour);
    }
  }
}

// A few stars in the margins, left and right of the logo's columns.
void stars(Canvas& cv, int left, int right) {
  const struct {
    int col, row;
    uint8_t ch;
    int fg;
  } list[] = {
      {3, 3, '+', kWhite},       {2, 6, kDot, kLightGrey}, {4, 9, kDot, kDarkGrey},
      {78, 4, kDot, kLightGrey}, {79, 8, '+', kLightCyan}, {79, 10, kDot, kDarkGrey},
  };
  for (const auto& s : list)
    if ((s.col < left - 1 || s.col > right + 1) && cv.ch(s.col, s.row) == ' ') cv.put(s.col, s.row, s.ch, s.fg);
}

// A young moon: the lit crescent of a disc ten pixels across (a pixel is
// a column wide and half a row high, about as wide as high on the
// monitor), thickest low on its left, its horns to the right, the upper
// one the shorter; drawn from column `col` and pixel row `top`, kMoonWidth
// columns wide.
constexpr int kMoonWidth = 8;
void crescent(Canvas& cv, int col, int top) {
  constexpr double r = 5, centre = 4.5;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const double dx = x - centre, dy = y - centre;
      const double bx = dx - 3.0, by = dy + 1.0;  // the dark side's disc, up and right
      if (dx * dx + dy * dy <= r * r && bx * bx + by * by > 4.6 * 4.6) cv.pixel(col + x, top + y, kYellow);
    }
}

// The moon's light on the water under it, broken by the ripples, over
// the water's first `rows` pixel rows.
void glitter(Canvas& cv, int col, int top, int rows) {
  const struct {
    int y, from, to, colour;
  } streaks[] = {{0, 2, 5, kYellow}, {2, 3, 4, kBrown}, {3, 5, 6, kBrown}, {4, 2, 3, kBrown}};
  for (const auto& s : streaks)
    for (int x = s.from; x <= s.to && s.y < rows; ++x) cv.pixel(col + x, top + s.y, s.colour);
}

// The word on rows 3 to 7 in outlined letters with their shadow on row 8,
// under it `water` pixel rows of the water with their reflection (the
// lower half of row 8, rows 9 and 10 when all), and the young moon when the
// word leaves it room. The shading steps by half
// cells (upper half block in one colour over another), never by the dotted
// shade characters: those leave the ninth dot column of each cell blank and
// read as bars.
bool block_logo(Canvas& cv, std::string_view word, int water_rows) {
  auto glyphs = glyphs_of(word);
  if (!glyphs) return false;
  if (width_of(*glyphs) + 3 > 80)  // the outline and the shadow too
    for (const Glyph*& g : *glyphs)
      if (g->letter == ' ') g = &kNarrowSpace;
  const Mask face = faces(*glyphs, kAllRows);
  const int width = face.w + 3;
  if (width > 80) return false;
  const bool moon = width + 2 + kMoonWidth <= 76;
  const int left = 1 + (80 - width - (moon ? 2 + kMoonWidth : 0)) / 2, moon_col = left + width + 2;
  // The faces on pixel rows 5 to 12: white above the horizon, light cyan,
  // then magenta and light magenta, one colour a text row.
  constexpr int top = 5;
  outlined_letters(
      cv, face, left + 1, top,
      {{kWhite, kWhite, kWhite, kLightCyan, kLightCyan, kMagenta, kMagenta, kLightMagenta}, kBlue, kDarkGrey});
  // Under the shadow, from pixel row 15: the faces' bottom nearest.
  const Ripple ripples[kWaterRows] = {{face.h - 1, kMagenta, " ---------- -------  ------- ------------ ------- "},
                                      {face.h - 3, kCyan, "   -------    --------   -----     -------    ----  "},
                                      {face.h - 4, kCyan, "     -------    --------   -----     -------    ----"},
                                      {face.h - 6, kBlue, "  ----     -----    ----      ----     ---     "},
                                      {face.h - 7, kBlue, "----     -----    ----      ----     ---       "}};
  const int waterline = top + face.h + 2, rows = std::clamp(water_rows, 0, kWaterRows);
  water(cv, face, left + 1, waterline, std::span(ripples, static_cast<size_t>(rows)));
  if (moon) glitter(cv, moon_col, waterline, rows);
  stars(cv, left, moon ? moon_col + kMoonWidth - 1 : left + width - 1);
  if (moon) crescent(cv, moon_col, 4);
  return true;
}

// The words on two lines of letters in the same manner, five pixel rows
// high (kSmallRows of each glyph), on rows 3 to 6 and 7 to 10, split where
// the longer line is shortest.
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
    const int w = std::max(width_of(*a), width_of(*b)) + 3;
    if (w < best_width) best_width = w, best = std::array{*a, *b};
  }
  if (!best) return false;
  // Each line's faces on five pixel rows, the first the lower half of a
  // text row (rows 3 to 5 and 7 to 9).
  const LetterStyle style{{kWhite, kLightCyan, kLightCyan, kMagenta, kLightMagenta}, kBlue, kDarkGrey};
  int left = 80, right = 1;
  for (size_t line = 0; line < 2; ++line) {
    const Mask face = faces((*best)[line], kSmallRows);
    const int col = 1 + (80 - face.w - 3) / 2;
    left = std::min(left, col), right = std::max(right, col + face.w + 2);
    outlined_letters(cv, face, col + 1, 5 + 8 * static_cast<int>(line), style);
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

StartDesign sample_start() { return {"NIGHTFALL", Logo::kBlockLetters, kWaterRows}; }

std::optional<screen::Cells> start_screen(const StartDesign& d) {
  Canvas cv(25);
  shaded_line(cv, 1);
  const bool drawn = d.style == Logo::kBlockLetters ? block_logo(cv, d.logo, d.water)
                     : d.style == Logo::kTwoLines   ? two_line_logo(cv, d.logo)
                                                    : plain_logo(cv, d.logo);
  if (!drawn) return std::nullopt;
  // The title word, spaced out, brightest in the middle.
  const std::string title = "C O N F I G U R A T I O N";
  const std::vector<int> ramp = {kBlue,  kLightBlue, kCyan,      kLightCyan, kLightCyan, kWhite, kWhite,
                                 kWhite, kLightCyan, kLightCyan, kCyan,      kLightBlue, kBlue};
  for (size_t i = 0; i < title.size(); i += 2)
    cv.put(28 + static_cast<int>(i), 12, static_cast<uint8_t>(title[i]), ramp[i / 2]);
  shaded_line(cv, 14);
  cv.text(35, 15, "Sound Device",
          {kWhite, kLightGrey, kLightGrey, kDarkGrey, kDarkGrey, kDarkGrey, kDarkGrey, kDarkGrey, kDarkGrey, kLightGrey,
           kLightGrey, kWhite});
  cv.text(34, 18, "Computer Speed",
          {kWhite, kLightGrey, kLightGrey, kDarkGrey, kDarkGrey, kDarkGrey, kDarkGrey, kDarkGrey, kDarkGrey, kDarkGrey,
           kDarkGrey, kLightGrey, kLightGrey, kWhite});
  shaded_line(cv, 21);
  // The note, and after it how to use the form (rows 16 to 20 belong to the form).
  cv.text(6, 22, "Note:", kLightCyan);
  cv.text(12, 22, "slow processors may have speed problems.", kLightGrey);
  int col = 54;
  for (const auto& [words, colour] :
       {std::pair{"SPACE", kWhite}, {" changes, ", kDarkGrey}, {"TAB", kWhite}, {" moves", kDarkGrey}}) {
    cv.text(col, 22, words, colour);
    col += static_cast<int>(std::string_view(words).size());
  }
  return cv.cells;
}

namespace {

// ---- end screen ------------------------------------------------------------

// The drawing is rows 1 to 35, pixel rows 0 to 69. A pixel is a column
// wide and half a row high; on the monitor about two of them are as high
// as one is wide.

// The night sky: stars on black and, low over the mountains, the last of
// the dusk in bands of blue, magenta and red, their edges ragged by half
// blocks.
void night_sky(Canvas& cv) {
  // Each band's first pixel row, nudged up or down a pixel in runs of columns.
  const struct {
    int y, colour;
    const char* nudge;
  } bands[] = {{24, kBlue, "...^^^....__...^^^^.._____...^^..."},
               {30, kMagenta, "..__...^^^^..._____...^^.....^^^..__"},
               {35, kRed, "^^....___.....^^^^...__......"},
               {39, kLightRed, "....__....^^^^^...___....^^^.."}};
  for (const auto& b : bands)
    for (int col = 1; col <= 80; ++col) {
      const char n = b.nudge[static_cast<size_t>(col) % std::string_view(b.nudge).size()];
      for (int y = b.y + (n == '^' ? -1 : n == '_' ? 1 : 0); y < 50; ++y) cv.pixel(col, y, b.colour);
    }
  Lcg rng{1991};
  const uint8_t star_chars[] = {kDot, kDot, kDot, kBullet, '+', '*'};
  const int star_colours[] = {kDarkGrey, kLightGrey, kDarkGrey, kLightGrey, kWhite, kLightCyan};
  for (int row = 1; row < 12; ++row)
    for (int k = 0; k < 6; ++k) {
      const int col = 1 + rng.next(80);
      const int kind = rng.next(6);
      cv.put(col, row, star_chars[kind], star_colours[kind], kBlack, kind >= 4 && rng.next(3) == 0);
    }
  // Thin clouds drifting in the night.
  for (const auto& [y, from, to] :
       {std::tuple{16, 31, 36}, {17, 26, 42}, {18, 23, 38}, {19, 29, 33}, {14, 73, 76}, {15, 70, 79}, {16, 72, 77}})
    for (int col = from; col <= to; ++col) cv.pixel(col, y, kDarkGrey);
  // A falling star.
  const int trail[] = {kBlue, kDarkGrey, kDarkGrey, kLightGrey, kLightGrey, kWhite};
  for (int i = 0; i < 6; ++i) cv.put(17 + i, 4, kHLine, trail[i]);
  cv.put(23, 4, '*', kWhite);
}

// The full moon, a whole disc: every pixel row of it one unbroken run,
// lit from the upper left (a white limb, light grey), with its seas in
// light shade inside it, well away from the edge. Centre column and pixel
// row, radius in columns.
void full_moon(Canvas& cv, double cx, double cy, double r) {
  const int y0 = static_cast<int>(std::floor(cy - 2 * r)) - 1, y1 = static_cast<int>(std::ceil(cy + 2 * r)) + 1;
  const int c0 = static_cast<int>(std::floor(cx - r)) - 1, c1 = static_cast<int>(std::ceil(cx + r)) + 1;
  for (int y = y0; y <= y1; ++y)
    for (int col = c0; col <= c1; ++col) {
      const double dx = col - cx, dy = (y + 0.5 - cy) / 2;
      if (dx * dx + dy * dy > r * r) {
        if (y % 2 == 0) cv.put(col, y / 2 + 1, ' ', kBlack);  // no star in front of it
        continue;
      }
      cv.pixel(col, y, -(dx + dy) / r > 0.75 ? kWhite : kLightGrey);  // towards the upper left the limb is white
    }
  // The seas, whole cells of light shade on the grey.
  const int seas[][2] = {{1, -2}, {2, -2}, {-1, 0}, {0, 0}, {1, 1}, {2, 2}, {-2, 2}};
  for (const auto& sea : seas)
    cv.put(static_cast<int>(cx) + sea[0], static_cast<int>(cy) / 2 + 1 + sea[1], kLight, kDarkGrey, kLightGrey);
}

// A mountain range: peaks whose flanks fall a pixel a column near the
// summit and half that further down, so that each column's ridge is at
// most one pixel above or below its neighbour's and the slopes step by
// half blocks. The flank facing the moon is lit, the other in shadow;
// the peaks above the snow line carry snow, whiter on the lit side.
struct Peak {
  int col, top;  // pixel row of the summit
  int steep;     // columns the flanks fall a pixel a column, then half that
};
struct Range {
  std::vector<Peak> peaks;
  int lit, shade, snow_lit, snow_shade;  // colours
  int snow_line, bottom;                 // pixel rows
};
// The ridge's pixel row at a column and the peak it belongs to.
std::pair<int, const Peak*> ridge(const Range& r, int col) {
  int best = 1 << 20;
  const Peak* of = nullptr;
  for (const Peak& p : r.peaks) {
    const int d = std::abs(col - p.col);
    const int y = p.top + (d <= p.steep ? d : p.steep + (d - p.steep + 1) / 2);
    if (y < best) best = y, of = &p;
  }
  return {best, of};
}
void mountains(Canvas& cv, const Range& r, int moon_col) {
  for (int col = 1; col <= 80; ++col) {
    const auto [top, peak] = ridge(r, col);
    const bool lit = (col - peak->col) * (moon_col - peak->col) > 0 || col == peak->col;
    for (int y = std::max(top, 0); y <= r.bottom; ++y) {
      const bool snow = peak->top < r.snow_line && y < peak->top + 5 + (col * 7 % 3);
      cv.pixel(col, y, snow ? (lit ? r.snow_lit : r.snow_shade) : lit ? r.lit : r.shade);
    }
  }
}

// The transmitter on the hill, its warning light blinking; `row` is its
// foot's. Its lattice is drawn in lines over what stands behind it.
void tower(Canvas& cv, int col, int row) {
  auto part = [&](int c, int r, uint8_t ch, int fg, bool blink = false) {
    cv.put(c, r, ch, fg, Canvas::dim(cv.pixel(c, 2 * r - 1)), blink);
  };
  int r = row - 8;
  part(col, r++, kSquare, kLightRed, true);
  part(col, r++, 179, kWhite);
  part(col, r++, 179, kWhite);
  part(col, r++, 215, kWhite);
  part(col, r++, 179, kDarkGrey);
  for (int w = 1; w <= 3; ++w, ++r) {
    part(col - w, r, '/', kDarkGrey);
    part(col, r, w == 2 ? 197 : 179, kDarkGrey);
    part(col + w, r, '\\', kDarkGrey);
  }
}

// A house of the village, its walls dark grey from the ground (the bottom
// of row 29) up to pixel row `wall_top`, lit windows in them, and a pitched
// roof: the gable end facing us (its edges rising a pixel a column to the
// ridge) or the long side (each row of tiles a column in from the one
// under it, the ridge lit by the moon).
constexpr int kGround = 57;  // the lowest pixel row of the walls
struct House {
  int col, width, wall_top;
  bool gable;
  int roof;                                  // colour
  std::vector<std::pair<int, int>> windows;  // column and row of each, whole cells
  int door;                                  // column of the door on row 29, 0: none
  int chimney = 0;                           // column, 0: none
};
void house(Canvas& cv, const House& h) {
  const int right = h.col + h.width - 1;
  for (int y = h.wall_top; y <= kGround; ++y)
    for (int c = h.col; c <= right; ++c) cv.pixel(c, y, kDarkGrey);
  if (h.gable) {
    const int mid = h.col + (h.width - 1) / 2, half = (h.width - 1) / 2;
    for (int j = 1; half + 2 - j >= 0; ++j) {
      const int reach = half + 2 - j, y = h.wall_top - j;
      for (int c = mid - reach; c <= mid + reach; ++c)
        cv.pixel(c, y, j == 1 || c == mid - reach || c == mid + reach ? h.roof : kDarkGrey);
    }
  } else {
    for (int j = 1; j <= 4; ++j)
      for (int c = h.col - 2 + j; c <= right + 2 - j; ++c) cv.pixel(c, h.wall_top - j, j == 4 ? kLightRed : h.roof);
  }
  if (h.chimney) {
    cv.pixel(h.chimney, h.wall_top - 5, kBrown);
    cv.pixel(h.chimney, h.wall_top - 4, kBrown);
    for (const auto& [dx, dy] : {std::pair{1, 0}, {2, -1}}) {  // its smoke
      const int c = h.chimney + dx, r = (h.wall_top - 6) / 2 + 1 + dy;
      cv.put(c, r, kDot, kDarkGrey, cv.pixel(c, 2 * r - 2));
    }
  }
  for (const auto& [c, r] : h.windows) cv.put(c, r, kFull, kYellow);
  if (h.door) cv.put(h.door, 29, kFull, kBrown);
}

// A pine: a narrow cone of tiers, the side towards the moon lit, on a
// short trunk; its tip at pixel row `top`. '#' needles, '|' the trunk, a
// pixel row a line.
constexpr const char* kBigPine[] = {"  #  ", "  #  ", "  #  ", " ### ", " ### ", "  #  ", " ### ",
                                    " ### ", "#####", " ### ", "#####", "#####", "#####", "  |  "};
constexpr const char* kSmallPine[] = {" # ", " # ", " # ", "###", " # ", "###", "###", "###", " | "};
template <size_t N>
void pine(Canvas& cv, int col, int top, const char* const (&shape)[N], bool lit_right) {
  for (size_t k = 0; k < N; ++k) {
    const std::string_view line = shape[k];
    const int half = static_cast<int>(line.size()) / 2;
    const size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
    // The lit tip of each tier's widest row: the row under it starts
    // further in (or is the trunk).
    const std::string_view below = k + 1 < N ? shape[k + 1] : "";
    const bool widest = below.find_first_not_of(' ') > a || below.find('|') != std::string_view::npos;
    for (size_t x = a; x <= b; ++x) {
      const bool edge = widest && (lit_right ? x == b : x == a);
      cv.pixel(col - half + static_cast<int>(x), top + static_cast<int>(k),
               line[x] == '|'   ? kBrown
               : edge && a != b ? kLightGreen
                                : kGreen);
    }
  }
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
  struct Line {
    const char* label;
    int colour;
  };
  constexpr Line lines[] = {
      {"Sysop", kWhite},       {"Co-Sysops", kLightCyan}, {"Online", kYellow},     {"Nodes", kYellow},
      {"Node 1", kLightGreen}, {"Node 2", kLightGreen},   {"Open", kLightMagenta},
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
  night_sky(cv);
  constexpr int kMoonCol = 62;
  full_moon(cv, kMoonCol, 12, 5);
  // Three ranges, the farthest snowy and lit by the moon, the middle one
  // dark blue in its light, the near hill black with the village on it.
  mountains(cv,
            {{{6, 27, 5}, {19, 22, 9}, {36, 26, 6}, {47, 24, 7}, {70, 23, 8}, {82, 27, 5}},
             kLightGrey,
             kDarkGrey,
             kWhite,
             kCyan,
             27,
             44},
            kMoonCol);
  mountains(cv, {{{4, 38, 3}, {27, 35, 4}, {42, 39, 3}, {58, 36, 5}, {77, 40, 3}}, kBlue, kBlack, 0, 0, 0, 59},
            kMoonCol);
  const Range hill{{{50, 44, 3}, {75, 41, 4}}, kBlack, kBlack, 0, 0, 0, 59};
  mountains(cv, hill, kMoonCol);
  tower(cv, 68, 24);
  for (const auto& [col, top, big] : {std::tuple{80, 43, true}, {71, 42, false}, {52, 46, false}})
    big ? pine(cv, col, top, kBigPine, col < kMoonCol) : pine(cv, col, top, kSmallPine, col < kMoonCol);
  // The village.
  const House village[] = {
      {43, 7, 50, true, kRed, {{44, 27}, {48, 27}}, 46},
      {54, 9, 52, false, kRed, {{55, 28}, {58, 28}, {61, 28}}, 0, 60},
      {64, 5, 52, true, kBrown, {{66, 28}}, 0},
  };
  for (const House& h : village) house(cv, h);
  // The shore: grass over its earth, tufts of it between the houses, a
  // path across it to the first door.
  for (int col = 42; col <= 80; ++col) {
    cv.pixel(col, 58, col == 46 ? kBrown : kGreen);
    cv.pixel(col, 59, kBrown);
    if (cv.pixel(col, 57) == kBlack && cv.ch(col, 29) != kFull && col % 3 != 0) cv.pixel(col, 57, kGreen);
  }
  panel(cv, d);
  // Lake: the dusk in the water, the moon's road across it widening
  // towards us, the windows' lights.
  struct Band {
    uint8_t ch;
    int fg, bg;
  };
  const Band lake[] = {
      {kMedium, kLightRed, kMagenta}, {kLight, kMagenta, kBlue}, {kMedium, kBlue, kBlack}, {kLight, kBlue, kBlack}};
  for (int i = 0; i < 4; ++i) cv.fill(1, 80, 31 + i, lake[i].ch, lake[i].fg, lake[i].bg);
  const struct {
    int row;
    const char* streaks;
    int colour;
  } road[] = {{31, "===  ==", kWhite},
              {32, "--- -- ---", kYellow},
              {33, "-- --  -- ---", kYellow},
              {34, "-  --  -   --  -", kBrown}};
  for (const auto& r : road) {
    const std::string_view sv = r.streaks;
    const int from = kMoonCol - static_cast<int>(sv.size()) / 2;
    for (size_t i = 0; i < sv.size(); ++i)
      if (sv[i] != ' ')
        cv.put(from + static_cast<int>(i), r.row, sv[i] == '=' ? 205 : kHLine, r.colour, lake[r.row - 31].bg);
  }
  // Each lit window's light, a streak on the water under it.
  for (const House& h : village)
    for (const auto& [c, r] : h.windows) cv.put(c, 32, kHLine, kYellow, lake[1].bg);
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
  auto centred = [&](int row, std::string_view s, int fg) {
    cv.text(1 + (80 - static_cast<int>(s.size())) / 2, row, s, fg);
  };
  centred(40, d.greetings, kLightGrey);
  centred(41, d.summary, kCyan);
  centred(42, "Press any key to leave the night", kDarkGrey);
  return cv.cells;
}

std::vector<uint8_t> ans_of(screen::Cells cells) {
  write_cheapest(&cells);
  return screen::write_ans(cells);
}

}  // namespace screens
