// The generator's art (the sample board's face) against the show's layout
// tables, against the sample board's committed pictures and, when the build
// is the sample's, against what the show compiled in.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "assets/visual/glyphs.h"
#include "assets/visual/portrait.h"
#include "assets/visual/visual_set.h"
#include "show/data.h"
#include "show/fnt2.h"
#include "tests/support/command.h"

namespace {

std::vector<uint8_t> read_file(const std::string& name) {
  std::ifstream in(std::string(LOADER_DATA_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool builds_sample() { return LOADER_BUILDS_SAMPLE; }

// The generator's exit code for these arguments.
int visual_gen(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {VISUAL_GEN};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing_support::run({.argv = argv}).code;
}

// One generator run shared by the tests.
const visual::VisualSet& made() {
  static const visual::VisualSet s = visual::make_visual_set();
  return s;
}

TEST(VisualData, SampleBoardPicturesAreWhatTheGeneratorMakes) {
  EXPECT_EQ(visual_gen({"check", LOADER_SAMPLE_BOARD}), 0) << "run the regenerate-visual target";
}

TEST(VisualData, SizesAndEmbeddedCopiesMatch) {
  const visual::VisualSet& s = made();
  EXPECT_EQ(s.picture.size(), 64000u);
  EXPECT_EQ(s.pal.size(), 768u);
  EXPECT_EQ(s.frame.size(), 11201u);
  EXPECT_EQ(s.font.size(), 27201u);
  // The font sheet is every board's; the face is the sample's.
  EXPECT_TRUE(std::equal(s.font.begin(), s.font.end(), fnt2::font));
  if (!builds_sample()) GTEST_SKIP() << "the build is another board's";
  // What the show compiled in and the program carries is the sample's face.
  EXPECT_EQ(read_file("picture.raw"), s.picture);
  EXPECT_TRUE(std::equal(s.pal.begin(), s.pal.end(), show::pal));
  EXPECT_TRUE(std::equal(s.frame.begin(), s.frame.end(), fnt2::frame));
}

TEST(VisualData, GeneratorIsDeterministic) {
  const visual::VisualSet again = visual::make_visual_set();
  EXPECT_EQ(again.picture, made().picture);
  EXPECT_EQ(again.frame, made().frame);
  EXPECT_EQ(again.pal, made().pal);
}

TEST(VisualData, PaletteIsSixBitWithBlackAtZero) {
  const visual::VisualSet& s = made();
  for (uint8_t v : s.pal) EXPECT_LE(v, 63);
  EXPECT_EQ(s.pal[0] | s.pal[1] | s.pal[2], 0);
}

TEST(VisualData, PictureIndicesStayInRangeAndAreVaried) {
  const visual::VisualSet& s = made();
  std::set<int> used(s.picture.begin(), s.picture.end());
  EXPECT_LE(*used.rbegin(), 245);
  // The colours chosen for the whole picture and the skin's own ramp.
  EXPECT_GE(used.size(), 180u);
  EXPECT_LE(used.size(), 210u);
  // The sky is black: the corners of the screen are mostly index 0.
  int black = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) black += s.picture[y * 320 + x] == 0;
  EXPECT_GT(black, 1400);
}

TEST(VisualData, LayoutTablesMatchTheShow) {
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(show::destx_cells[k], visual::kDestx[k]) << "cell " << k;
  for (int f = 1; f <= 3; ++f) {
    EXPECT_EQ(show::posieyes[f], visual::kEyeFrameCol[f]);
    EXPECT_EQ(show::posimouth[f], visual::kMouthSheetRow * 320 + visual::kMouthFrameCol[f]);
  }
  // Every character with a cell of its own is drawn from that cell.
  for (char c : std::string(visual::kCellChars)) EXPECT_EQ(show::posifnt[c - 32], visual::font_cell_origin(c)) << c;
}

// Frame 1 of each band is the picture's own pixels in the rectangle the show
// copies it to; frames 2 and 3 meet the picture on the rectangle's border.
struct Band {
  const char* name;
  int sheet_row, rows, width, screen_x, screen_y;
};
constexpr Band kBands[] = {{"eyes", 0, 20, 94, 122, 82}, {"mouth", 21, 13, 38, 150, 133}};

TEST(VisualData, FrameOneIsThePictureAndOtherFramesMeetItWithoutSeam) {
  const visual::VisualSet& s = made();
  for (const Band& b : kBands) {
    const uint16_t* origins = b.sheet_row == 0 ? show::posieyes : show::posimouth;
    for (int f = 1; f <= 3; ++f) {
      const int origin = b.sheet_row == 0 ? origins[f] : origins[f] - 6720;
      int differ = 0;
      for (int y = 0; y < b.rows; ++y)
        for (int x = 0; x < b.width; ++x) {
          const uint8_t sheet = s.frame[(b.sheet_row + y) * 320 + origin + x];
          const uint8_t pic = s.picture[(b.screen_y + y) * 320 + b.screen_x + x];
          const bool ring = y == 0 || y == b.rows - 1 || x == 0 || x == b.width - 1;
          if (f == 1 || ring) {
            ASSERT_EQ(sheet, pic) << b.name << " frame " << f << " at " << x << "," << y;
          }
          differ += sheet != pic;
          ASSERT_LE(sheet, 245);
        }
      if (f > 1) {
        EXPECT_GT(differ, 20) << b.name << " frame " << f << " should move something";
      }
    }
  }
}

// The open mouth changes clearly more of the picture than the half-open
// one, and shows more of the dark inside of the mouth.
TEST(VisualData, OpenMouthOpensWellBeyondTheHalfOpenOne) {
  const visual::VisualSet& s = made();
  struct Count {
    int changed = 0, dark = 0;
  };
  auto count = [&](int screen) {
    Count c;
    const visual::Rect r = visual::kMouthRect;
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x < r.x0 + visual::kMouthCopyW; ++x) {
        const int i = s.screens[screen][y * 320 + x];
        c.changed += i != s.picture[y * 320 + x];
        c.dark += s.pal[3 * i] + s.pal[3 * i + 1] + s.pal[3 * i + 2] < 20;
      }
    return c;
  };
  const Count closed = count(visual::kFace), half = count(visual::kMouthHalf), open = count(visual::kMouthOpen);
  EXPECT_GT(open.changed, half.changed) << "half " << half.changed << ", open " << open.changed;
  EXPECT_GT(open.dark, 3 * std::max(closed.dark, half.dark))
      << "closed " << closed.dark << ", half " << half.dark << ", open " << open.dark;
}

// Brightness of a palette entry on the DAC's scale (0..63).
double luma_of(const visual::VisualSet& s, int i) {
  return 0.299 * s.pal[3 * i] + 0.587 * s.pal[3 * i + 1] + 0.114 * s.pal[3 * i + 2];
}

// The brightness of a screen as the eye sees its dither: the mean over the
// 4 x 4 block of the dither's pattern whose corner is (x - 2, y - 2).
double seen_luma(const visual::VisualSet& s, const std::vector<uint8_t>& scr, int x, int y) {
  double sum = 0;
  for (int dy = -2; dy < 2; ++dy)
    for (int dx = -2; dx < 2; ++dx) sum += luma_of(s, scr[(y + dy) * 320 + x + dx]);
  return sum / 16;
}

// Across the nose bridge and the cheeks, from under the eyes to above the
// nose's tip (rows 98 to 114) and from cheek to cheek inside the hair (columns
// 137 to 201), the seen brightness changes in ramps: no two neighbouring
// 4-pixel spans of a row differ by more than a sixth of the scale, as they do
// where a lit plane meets a dark one in a line.
TEST(VisualData, NoseAndCheeksTurnInRampsWithoutASeam) {
  const visual::VisualSet& s = made();
  double worst = 0;
  int at_x = 0, at_y = 0;
  for (int y = 98; y <= 114; ++y)
    for (int x = 137; x <= 201; ++x)
      if (const double step = std::abs(seen_luma(s, s.picture, x + 2, y) - seen_luma(s, s.picture, x - 2, y));
          step > worst)
        worst = step, at_x = x, at_y = y;
  EXPECT_LE(worst, 10.5) << "a step of " << worst << " at column " << at_x << ", row " << at_y;
}

// Dark pixels of a screen area, against a threshold of brightness, as
// 4-connected patches: their sizes and their leftmost and rightmost columns.
struct DarkPatch {
  int area, x0, x1;
};
std::vector<DarkPatch> dark_patches(const visual::VisualSet& s, const std::vector<uint8_t>& scr, const visual::Rect& r,
                                    double below) {
  const int w = r.width(), h = r.height();
  std::vector<int> seen(static_cast<size_t>(w) * h, 0);
  auto dark = [&](int x, int y) { return luma_of(s, scr[(r.y0 + y) * 320 + r.x0 + x]) < below; };
  std::vector<DarkPatch> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (seen[y * w + x] || !dark(x, y)) continue;
      DarkPatch p{0, x + r.x0, x + r.x0};
      std::vector<std::pair<int, int>> todo{{x, y}};
      seen[y * w + x] = 1;
      while (!todo.empty()) {
        const auto [px, py] = todo.back();
        todo.pop_back();
        ++p.area;
        p.x0 = std::min(p.x0, px + r.x0), p.x1 = std::max(p.x1, px + r.x0);
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nx = px + dx, ny = py + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[ny * w + nx] || !dark(nx, ny)) continue;
          seen[ny * w + nx] = 1;
          todo.push_back({nx, ny});
        }
      }
      out.push_back(p);
    }
  return out;
}

// Under the nose's tip, between its wings (rows 119 to 126, columns 161 to
// 177, the face's middle at column 169), the darkest marks are two nostrils,
// one each side, with lighter skin between them: not one dark curve.
TEST(VisualData, NoseHasTwoNostrilsApart) {
  const visual::VisualSet& s = made();
  const visual::Rect under_nose{161, 119, 177, 126};
  double skin = 0;
  for (int y = under_nose.y0; y <= under_nose.y1; ++y)
    for (int x = under_nose.x0; x <= under_nose.x1; ++x) skin += luma_of(s, s.picture[y * 320 + x]);
  skin /= under_nose.width() * under_nose.height();
  std::vector<DarkPatch> marks;
  for (const DarkPatch& p : dark_patches(s, s.picture, under_nose, 0.6 * skin))
    if (p.area >= 2) marks.push_back(p);
  ASSERT_EQ(marks.size(), 2u) << "dark marks under the nose";
  std::sort(marks.begin(), marks.end(), [](const DarkPatch& a, const DarkPatch& b) { return a.x0 < b.x0; });
  EXPECT_LT(marks[0].x1, 169) << "left nostril";
  EXPECT_GT(marks[1].x0, 169) << "right nostril";
}

// The open mouth as one speaks: under the upper lip a row of teeth (light,
// hardly coloured pixels across the middle), under it the dark of the mouth
// several rows deep, and the lower lip dropped below where it closes; the
// half-open frame shows a part of each, between closed and open.
struct MouthLook {
  int teeth = 0;       // light grey-white pixels
  int cavity = 0;      // pixels darker than an eighth of the scale
  int deepest = 0;     // the most such pixels in one column
  int lip_bottom = 0;  // the lowest row with the lips' red
};
MouthLook look_at_mouth(const visual::VisualSet& s, int screen) {
  MouthLook m;
  const visual::Rect r = visual::kMouthRect;
  for (int x = r.x0; x < r.x0 + visual::kMouthCopyW; ++x) {
    int column = 0;
    for (int y = r.y0; y <= r.y1; ++y) {
      const int i = s.screens[screen][y * 320 + x];
      const int red = s.pal[3 * i], green = s.pal[3 * i + 1], blue = s.pal[3 * i + 2];
      const double l = luma_of(s, i);
      if (l < 8) ++m.cavity, ++column;
      if (l > 40 && std::max({red, green, blue}) - std::min({red, green, blue}) < 12) ++m.teeth;
      if (red > 30 && red > 2 * green && red > 1.5 * blue) m.lip_bottom = std::max(m.lip_bottom, y);
    }
    m.deepest = std::max(m.deepest, column);
  }
  return m;
}

TEST(VisualData, OpenMouthShowsTeethADarkMouthAndADroppedLip) {
  const visual::VisualSet& s = made();
  const MouthLook closed = look_at_mouth(s, visual::kFace), half = look_at_mouth(s, visual::kMouthHalf),
                  open = look_at_mouth(s, visual::kMouthOpen);
  SCOPED_TRACE(
      "teeth/cavity/deepest/lip bottom: closed " + std::to_string(closed.teeth) + "/" + std::to_string(closed.cavity) +
      "/" + std::to_string(closed.deepest) + "/" + std::to_string(closed.lip_bottom) + ", half " +
      std::to_string(half.teeth) + "/" + std::to_string(half.cavity) + "/" + std::to_string(half.deepest) + "/" +
      std::to_string(half.lip_bottom) + ", open " + std::to_string(open.teeth) + "/" + std::to_string(open.cavity) +
      "/" + std::to_string(open.deepest) + "/" + std::to_string(open.lip_bottom));
  EXPECT_GE(open.teeth, 20) << "a row of upper teeth";
  EXPECT_GE(open.cavity, 50) << "the dark of the open mouth";
  EXPECT_GE(open.deepest, 3) << "rows of dark at the middle";
  EXPECT_GE(open.lip_bottom, closed.lip_bottom + 2) << "the lower lip drops";
  EXPECT_EQ(closed.teeth, 0);
  EXPECT_GT(half.cavity, closed.cavity);
  EXPECT_LT(half.cavity, open.cavity);
  EXPECT_LT(half.teeth, open.teeth);
  EXPECT_GE(half.lip_bottom, closed.lip_bottom);
  EXPECT_LE(half.lip_bottom, open.lip_bottom);
}

TEST(VisualData, FaceSheetGapsAreZero) {
  const visual::VisualSet& s = made();
  for (int x = 0; x < 320; ++x) {
    EXPECT_EQ(s.frame[20 * 320 + x], 0) << x;
    EXPECT_EQ(s.frame[34 * 320 + x], 0) << x;
  }
  for (int y = 0; y < 20; ++y)
    for (int x : {95, 191, 286, 319}) EXPECT_EQ(s.frame[y * 320 + x], 0) << x << "," << y;
  for (int y = 21; y < 34; ++y)
    for (int x : {38, 78, 118, 319}) EXPECT_EQ(s.frame[y * 320 + x], 0) << x << "," << y;
  EXPECT_EQ(s.frame[11200], 0);
}

TEST(VisualData, FontCellsUseSixIndicesAndNothingOutsideCells) {
  const visual::VisualSet& s = made();
  std::vector<bool> in_cell(27201, false);
  std::set<int> used;
  for (char c : std::string(visual::kCellChars)) {
    const int origin = visual::font_cell_origin(c);
    int drawn = 0;
    for (int y = 1; y <= 19; ++y)
      for (int x = 1; x <= 30; ++x) {
        const int at = origin + 320 * y + x;
        in_cell[at] = true;
        if (s.font[at] != 0) {
          ++drawn;
          used.insert(s.font[at]);
        }
      }
    if (c == ' ') {
      EXPECT_EQ(drawn, 0) << "the space cell must be blank";
    } else {
      EXPECT_GT(drawn, 20) << c;
    }
  }
  EXPECT_EQ(used.size(), 6u);
  for (int i : used) {
    EXPECT_TRUE(i >= visual::kSteelDark && i <= visual::kHiltLight) << i;
  }
  for (int i = 0; i < 27201; ++i) {
    if (!in_cell[i]) {
      ASSERT_EQ(s.font[i], 0) << "offset " << i;
    }
  }
}

// The narrow characters must carry the same weight as the other letters: a
// single thin blade or a speck of a full stop is unreadable over the face.
TEST(VisualData, NarrowCharactersAreNotThin) {
  const visual::VisualSet& s = made();
  struct Case {
    char c;
    int min_drawn;  // pixels drawn in the cell
    int min_run;    // widest run of drawn pixels in one row
  };
  for (const Case& k : {Case{'I', 120, 8}, Case{'!', 100, 8}, Case{'.', 30, 7}, Case{',', 28, 5}}) {
    const int origin = visual::font_cell_origin(k.c);
    int drawn = 0, widest = 0;
    for (int y = 1; y <= 19; ++y) {
      int run = 0;
      for (int x = 1; x <= 30; ++x) {
        const bool on = s.font[origin + 320 * y + x] != 0;
        drawn += on;
        run = on ? run + 1 : 0;
        widest = std::max(widest, run);
      }
    }
    EXPECT_GE(drawn, k.min_drawn) << k.c;
    EXPECT_GE(widest, k.min_run) << k.c;
  }
}

// A glyph's cell in the font sheet: ink at glyph column x (0..29) and row y (0..18).
uint8_t glyph_at(const visual::VisualSet& s, char c, int x, int y) {
  return s.font[visual::font_cell_origin(c) + 320 * (y + 1) + x + 1];
}

// Every glyph is the same chrome: above the horizon row only the steel's
// colours, from it down only the ground's (and the outline's dark), and each
// shows both, so no letter carries a guard of its own and none lacks one.
TEST(VisualData, EveryGlyphIsTheSameChromeWithOneHorizon) {
  const visual::VisualSet& s = made();
  const std::set<int> sky{visual::kSteelDark, visual::kSteelMid, visual::kSteelLight, visual::kSteelShine};
  const std::set<int> ground{visual::kSteelDark, visual::kHiltDark, visual::kHiltLight};
  for (char c : std::string(visual::kCellChars)) {
    if (c == ' ') continue;
    int sky_ink = 0, ground_ink = 0, wrong = 0, first_wrong_y = -1;
    for (int y = 0; y < 19; ++y)
      for (int x = 0; x < 30; ++x) {
        const int i = glyph_at(s, c, x, y);
        if (i == 0) continue;
        const bool above = y < visual::kHorizon;
        const bool fits = above ? sky.count(i) > 0 : ground.count(i) > 0;
        if (!fits && wrong++ == 0) first_wrong_y = y;
        if (i != visual::kSteelDark) (above ? sky_ink : ground_ink)++;
      }
    EXPECT_EQ(wrong, 0) << c << ": colours out of their band, the first in row " << first_wrong_y;
    if (c != '.' && c != ',') {
      EXPECT_GT(sky_ink, 0) << c << " shows no sky";
    }
    EXPECT_GT(ground_ink, 0) << c << " shows no ground";
  }
}

// The ink of every glyph is centred in its cell: the middle of its first and
// last column within a pixel of the cell's middle.
TEST(VisualData, EveryGlyphsInkIsCentredInItsCell) {
  const visual::VisualSet& s = made();
  for (char c : std::string(visual::kCellChars)) {
    if (c == ' ') continue;
    int left = 30, right = -1;
    for (int y = 0; y < 19; ++y)
      for (int x = 0; x < 30; ++x)
        if (glyph_at(s, c, x, y) != 0) left = std::min(left, x), right = std::max(right, x);
    EXPECT_LE(std::abs((left + right) / 2.0 - 14.5), 1.0) << c << ": ink in columns " << left << " to " << right;
  }
}

// The marks a page may use sit on the letters' baseline: the full stop and
// the exclamation mark's dot end on the row the letters end on, the comma's
// tail goes below it, and the exclamation mark stands as high as a capital.
TEST(VisualData, MarksSitOnTheLettersBaseline) {
  const visual::VisualSet& s = made();
  auto rows = [&](char c) {
    int top = 19, bottom = -1;
    for (int y = 0; y < 19; ++y)
      for (int x = 0; x < 30; ++x)
        if (glyph_at(s, c, x, y) != 0) top = std::min(top, y), bottom = std::max(bottom, y);
    return std::pair{top, bottom};
  };
  const auto [cap, base] = rows('E');
  for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
    EXPECT_EQ(rows(c).second, base) << c;
  }
  EXPECT_EQ(rows('.').second, base);
  EXPECT_EQ(rows('!').second, base);
  EXPECT_EQ(rows('!').first, cap);
  EXPECT_GT(rows(',').second, base);
  EXPECT_LE(rows(',').second, base + 2);
}

// Where a text row's letters land on the screen, as the scroller places
// them: the ink's first and last column, and its lowest row.
struct Ink {
  int left = 320, right = -1, bottom = -1;
};

Ink ink_of_row(int entry) {
  Ink ink;
  const int row_base = 157 + (entry % 2 == 0 ? 22 : 0);
  for (int k = 1; k <= 10; ++k) {
    const int c = show::texte[entry][k];
    if (c == ' ') continue;
    for (int y = 1; y <= 19; ++y)
      for (int x = 1; x <= 30; ++x)
        if (fnt2::font[show::posifnt[c - 32] + 320 * y + x] != 0) {
          const int col = show::destx_cells[k] + x;
          ink.left = std::min(ink.left, col), ink.right = std::max(ink.right, col);
          ink.bottom = std::max(ink.bottom, row_base + y);
        }
  }
  return ink;
}

// Every row sits in the middle of the screen within one cell (its margins
// differ by less than a cell's 31 columns, the first page's name too), and
// the lower row's ink ends above row 196, clear of the bottom edge.
TEST(VisualData, TextRowsAreCentredAndClearOfTheBottomEdge) {
  for (int entry = 1; entry <= show::nbline; ++entry) {
    const Ink ink = ink_of_row(entry);
    if (ink.right < 0) continue;
    SCOPED_TRACE(std::string(show::texte[entry].view()));
    EXPECT_LT(std::abs(ink.left - (319 - ink.right)), 31) << "columns " << ink.left << " to " << ink.right;
    EXPECT_LT(ink.bottom, entry % 2 == 0 ? 196 : 178) << "lowest row";
  }
}

// The font's colours, flying over the face, are never darker than the
// face's own darkest skin shade: no black specks on the skin.
TEST(VisualData, FontColoursAreNoDarkerThanTheSkinsShadows) {
  const visual::VisualSet& s = made();
  const auto luma = [&](int i) { return 0.299 * s.pal[3 * i] + 0.587 * s.pal[3 * i + 1] + 0.114 * s.pal[3 * i + 2]; };
  double darkest_skin = 1e9;
  int skin = 0;
  for (uint8_t i : s.picture) {
    const int r = s.pal[3 * i], g = s.pal[3 * i + 1], b = s.pal[3 * i + 2];
    if (r > g && g >= b && r - b >= 6 && r >= 14) darkest_skin = std::min(darkest_skin, luma(i)), ++skin;
  }
  ASSERT_GT(skin, 3000) << "the face shows skin";
  for (int i = visual::kSteelDark; i <= visual::kHiltLight; ++i) EXPECT_GE(luma(i), darkest_skin) << "index " << i;
}

// The command line: a missing or read-only folder gives a message and a
// non-zero exit, and leaves no file behind.
TEST(VisualGen, RefusesFoldersItCannotWrite) {
  char tmpl[] = "/tmp/visual_gen_testXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  EXPECT_NE(visual_gen({"data", dir + "/missing"}), 0);
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    EXPECT_NE(visual_gen({"data", dir}), 0);
    chmod(dir.c_str(), 0755);
  }
  EXPECT_NE(visual_gen({"check", dir}), 0) << "an empty folder is not current";
  EXPECT_EQ(visual_gen({"data", dir}), 0);
  EXPECT_EQ(visual_gen({"check", dir}), 0);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
