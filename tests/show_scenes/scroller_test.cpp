// The letter-morph scroller: the text cursor and the states, the flight of one
// letter, a whole page landing in its cells, and the text wipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "show/fnt2.h"
#include "tests/show_scenes/scene.h"

namespace {

using scene_test::picture_byte;
using scene_test::Scene;

// The font sheet's layout, written out independently of the program's tables.
constexpr std::string_view kSheetOrder = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890.,! ";
constexpr int kCellLeft[11] = {0, 0, 31, 61, 92, 123, 154, 185, 216, 247, 278};

uint8_t glyph_pixel(uint8_t c, int x, int y) {
  const size_t n = kSheetOrder.find(static_cast<char>(c));
  const int origin = 6720 * static_cast<int>(n / 10) + kCellLeft[n % 10 + 1];
  return fnt2::font[origin + 320 * y + x];
}

// The picture with letter c drawn in cell k of row line (1 upper, 2 lower).
void draw_expected(std::vector<uint8_t>& screen, uint8_t c, int line, int k) {
  if (c == ' ') return;
  for (int y = 1; y <= 19; ++y)
    for (int x = 1; x <= 30; ++x)
      if (const uint8_t g = glyph_pixel(c, x, y); g != 0)
        screen[(157 + y + (line == 2 ? 22 : 0)) * 320 + kCellLeft[k] + x] = g;
}

std::vector<uint8_t> picture() {
  std::vector<uint8_t> v(64000);
  for (int ou = 0; ou < 64000; ++ou) v[ou] = picture_byte(ou);
  return v;
}

void expect_screen(const Scene& s, const std::vector<uint8_t>& want) {
  for (int ou = 0; ou < 64000; ++ou) ASSERT_EQ(s.r.m.vga[ou], want[ou]) << "x " << ou % 320 << " y " << ou / 320;
}

TEST(Scroller, CursorMovesOnAndSpacesEndAtOnce) {
  struct Case {
    uint16_t lintxt, curlin, curlet;
    uint16_t next_lintxt, next_curlin, next_curlet, status, status_after;
  };
  const Case cases[] = {
      {1, 1, 1, 1, 1, 2, 2, 1},                                 // first letter of a page
      {1, 1, 10, 2, 2, 1, 2, 1},                                // end of the upper row: the lower row, next entry
      {2, 2, 10, 3, 1, 1, 3, 4},                                // end of the lower row: the page's last letter
      {43, 1, 10, 44, 2, 1, 2, 1}, {44, 2, 10, 1, 1, 1, 3, 4},  // after the last entry the text starts over
  };
  bool saw_space = false;
  for (const Case& c : cases) {
    SCOPED_TRACE("entry " + std::to_string(c.lintxt) + " place " + std::to_string(c.curlet));
    Scene s;
    show::lintxt = c.lintxt;
    show::curlin = c.curlin;
    show::curlet = c.curlet;
    show::status = 1;
    const bool space = show::texte[c.lintxt][c.curlet] == ' ';
    saw_space |= space && c.status == 3;
    show::prepare_let();
    EXPECT_EQ(show::SPAC, space);
    EXPECT_EQ(show::lintxt, c.next_lintxt);
    EXPECT_EQ(show::curlin, c.next_curlin);
    EXPECT_EQ(show::curlet, c.next_curlet);
    EXPECT_EQ(show::status, c.status);
    if (c.status == 3) {
      EXPECT_EQ(show::cont, 1);
    }
    const int64_t w0 = s.waits;
    show::aff_lettre();
    if (space) {
      // Nothing moves and nothing is drawn: the letter ends in this call.
      EXPECT_EQ(show::status, c.status_after);
      EXPECT_FALSE(show::SPAC);
      EXPECT_EQ(s.waits, w0);
      expect_screen(s, picture());
    } else {
      EXPECT_EQ(show::status, c.status);
      EXPECT_EQ(s.waits - w0, 1);
    }
  }
  EXPECT_TRUE(saw_space) << "no case covers a page that ends in a space";
}

TEST(Scroller, LetterTakesOneFramePerEightStepsPlusAStillOne) {
  struct Case {
    uint16_t lintxt, curlin, curlet;
    uint32_t seed;
  };
  const Case cases[] = {{1, 1, 1, 0},     {1, 1, 5, 7},    {2, 2, 4, 99},
                        {3, 1, 3, 12345}, {8, 2, 1, 4242}, {30, 2, 6, 31337}};
  for (Case c : cases) {
    // The letter at the case's place, or the next one along the row: every
    // board has its own text.
    while (show::texte[c.lintxt][c.curlet] == ' ') c.curlet = static_cast<uint16_t>(c.curlet % 10 + 1);
    const uint8_t ch = show::texte[c.lintxt][c.curlet];
    SCOPED_TRACE(std::string("letter ") + static_cast<char>(ch));
    Scene s;
    s.r.m.rand_seed = c.seed;
    show::lintxt = c.lintxt;
    show::curlin = c.curlin;
    show::curlet = c.curlet;
    show::status = 1;
    show::prepare_let();
    int d = 0;
    for (int i = 1; i <= 570; ++i) {
      const int row = show::am.posi[i] / 320, col = show::am.posi[i] % 320;
      ASSERT_EQ(show::am.desty[i], 157 + (i - 1) / 30 + 1 + (c.curlin == 2 ? 22 : 0));
      d = std::max({d, std::abs(row - show::am.desty[i]), std::abs(col - show::am.destx[i])});
    }
    expect_screen(s, picture());  // start offsets are never shown
    const int64_t w0 = s.waits;
    int calls = 0;
    while (show::status == 2 && calls < 1000) {
      show::aff_lettre();
      ++calls;
    }
    EXPECT_EQ(calls, (d + 7) / 8 + 1);
    EXPECT_EQ(s.waits - w0, calls);
    std::vector<uint8_t> want = picture();
    draw_expected(want, ch, c.curlin, c.curlet);
    expect_screen(s, want);
  }
}

// One call's move as eight steps of at most one row and one column each, the
// position before each step deciding it.
bool step_by_step(uint16_t& posi, uint16_t destx, uint8_t desty) {
  bool moved = false;
  for (int step = 0; step < 8; ++step) {
    const uint16_t row = posi / 320;
    const uint16_t column = static_cast<uint16_t>(posi - 320 * row);
    if (row > desty) {
      posi -= 320;
      moved = true;
    }
    if (row < desty) {
      posi += 320;
      moved = true;
    }
    if (column > destx) {
      posi -= 1;
      moved = true;
    }
    if (column < destx) {
      posi += 1;
      moved = true;
    }
  }
  return moved;
}

TEST(Scroller, FlightMovesEachPixelAsEightSingleStepsWould) {
  // Starts at the screen's corners and edges, one to nine steps away and
  // far, and past the visible screen up to offset 65535; destinations in the
  // text rows and at the screen's corners.
  struct Pixel {
    uint16_t start, destx;
    uint8_t desty;
  };
  std::vector<Pixel> pixels;
  const int rows[] = {0, 1, 7, 8, 9, 100, 150, 158, 166, 167, 190, 198, 199, 204};
  const int columns[] = {0, 1, 7, 8, 9, 160, 300, 308, 316, 317, 318, 319};
  const int dests[][2] = {{0, 0}, {158, 1}, {176, 30}, {180, 279}, {198, 308}, {199, 319}, {9, 8}};
  for (const auto& d : dests)
    for (int r : rows)
      for (int c : columns)
        if (r * 320 + c <= 65535)
          pixels.push_back(
              {static_cast<uint16_t>(r * 320 + c), static_cast<uint16_t>(d[1]), static_cast<uint8_t>(d[0])});
  for (int dr = -9; dr <= 9; ++dr)
    for (int dc = -9; dc <= 9; ++dc) pixels.push_back({static_cast<uint16_t>((170 + dr) * 320 + 150 + dc), 150, 170});
  uint32_t seed = 12345;
  for (int n = 0; n < 570; ++n) {
    seed = seed * 1103515245 + 12345;
    pixels.push_back(
        {static_cast<uint16_t>(seed >> 8), static_cast<uint16_t>(seed % 320), static_cast<uint8_t>(seed / 7 % 200)});
  }
  for (size_t first = 0; first < pixels.size(); first += 570) {
    SCOPED_TRACE("pixels from " + std::to_string(first));
    Scene s;
    std::vector<uint16_t> want(571);
    for (int i = 1; i <= 570; ++i) {
      // Past the cases, pixels already in place.
      const Pixel p = first + i - 1 < pixels.size() ? pixels[first + i - 1] : Pixel{170 * 320 + 20, 20, 170};
      show::am.posi[i] = want[i] = p.start;
      show::am.destx[i] = p.destx;
      show::am.desty[i] = p.desty;
      show::am.lettre[i] = static_cast<uint8_t>(i % 3 == 0 ? 0 : 200 + i % 50);
      show::am.bak[i] = scene_test::picture_byte(p.start % 64000);
    }
    show::status = 2;
    for (int call = 1; call <= 60; ++call) {
      bool moved = false;
      for (int i = 1; i <= 570; ++i) moved |= step_by_step(want[i], show::am.destx[i], show::am.desty[i]);
      show::aff_lettre();
      for (int i = 1; i <= 570; ++i) ASSERT_EQ(show::am.posi[i], want[i]) << "call " << call << " pixel " << i;
      ASSERT_EQ(show::status, moved ? 2 : 1) << "call " << call;
      if (!moved) break;
    }
    EXPECT_EQ(show::status, 1);
  }
}

TEST(Scroller, PageLandsInItsCellsAndLeavesThePictureElsewhere) {
  for (uint16_t first : {1, 43}) {
    SCOPED_TRACE("page from entry " + std::to_string(first));
    Scene s;
    show::lintxt = first;
    show::curlin = 1;
    show::curlet = 1;
    show::status = 1;
    int passes = 0;
    while (show::status != 4 && passes < 20000) {
      if (show::status == 1) {
        show::prepare_let();
      } else {
        show::aff_lettre();
      }
      ++passes;
    }
    ASSERT_EQ(show::status, 4);
    EXPECT_EQ(show::cont, 1);
    EXPECT_EQ(show::lintxt, first == 43 ? 1 : first + 2);
    EXPECT_EQ(show::curlin, 1);
    EXPECT_EQ(show::curlet, 1);
    std::vector<uint8_t> want = picture();
    for (int line = 1; line <= 2; ++line)
      for (int k = 1; k <= 10; ++k) draw_expected(want, show::texte[first + line - 1][k], line, k);
    expect_screen(s, want);
  }
}

TEST(Scroller, WipeRedsOutRestoresTheBandFromThePictureCopyAndComesBack) {
  Scene s;
  for (int ou = 100 * 320; ou < 64000; ++ou) s.r.m.vga[ou] = 0xFD;  // letters, a mouth, anything
  show::status = 5;
  const int64_t w0 = s.waits;
  int64_t restored_at = -1;
  bool red_when_restored = false;
  s.spy = [&](int64_t, int64_t) {
    if (restored_at >= 0 || s.r.m.vga[199 * 320 + 319] == 0xFD) return;
    restored_at = s.waits - w0;
    red_when_restored = true;
    for (int e = 0; e < 256; ++e)
      red_when_restored &= s.r.m.dac[e * 3] == 63 && s.r.m.dac[e * 3 + 1] == 0 && s.r.m.dac[e * 3 + 2] == 0;
  };
  show::efface_let();
  s.spy = nullptr;
  EXPECT_EQ(s.waits - w0, 129);
  EXPECT_EQ(restored_at, 64);  // 63 steps up, then the wait before the restore
  EXPECT_TRUE(red_when_restored);
  EXPECT_TRUE(std::equal(s.r.m.dac.begin(), s.r.m.dac.end(), show::pal));
  EXPECT_EQ(show::status, 1);
  std::vector<uint8_t> want = picture();
  std::fill(want.begin() + 100 * 320, want.begin() + 140 * 320, 0xFD);
  expect_screen(s, want);
}

}  // namespace
