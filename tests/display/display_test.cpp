// What the monitor shows: mode 13h through the DAC, text cells with their
// fonts, blink and cursor phases, and PNG files.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/pc/character_rom.h"
#include "host/png_file.h"
#include "host/whole_file.h"
#include "platform/screen/display.h"
#include "platform/pc/pc.h"
#include "tests/support/png_read.h"

namespace {

namespace fs = std::filesystem;

std::array<uint8_t, 3> pixel(const host::Image& img, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * img.width + x) * 3;
  return {img.rgb[i], img.rgb[i + 1], img.rgb[i + 2]};
}

pc::Screen text_screen(int mode) {
  pc::Screen s;
  s.mode = mode;
  std::copy(pc::standard_text_palette().begin(), pc::standard_text_palette().end(), s.dac.begin());
  for (int i = 0; i < pc::kTextBufferBytes; i += 2) {
    s.text[i] = ' ';
    s.text[i + 1] = 0x07;
  }
  s.cursor_col = 79;
  s.cursor_row = 24;
  return s;
}

TEST(Display, SizesOfTheModes) {
  EXPECT_EQ(pc::native_width(0x13) * 1000 + pc::native_height(0x13), 320200);
  EXPECT_EQ(pc::native_width(3) * 1000 + pc::native_height(3), 720400);
  EXPECT_EQ(pc::native_width(259) * 1000 + pc::native_height(259), 720400);  // 9x8 cells
}

TEST(Display, Mode13ColoursComeFromTheDacScaledToEightBits) {
  pc::Screen s;
  s.mode = 0x13;
  s.dac[3 * 200] = 63;
  s.dac[3 * 200 + 1] = 32;
  s.dac[3 * 200 + 2] = 1;
  s.vga[199 * 320 + 319] = 200;
  const auto img = pc::render(s, 0);
  EXPECT_EQ(pixel(img, 319, 199), (std::array<uint8_t, 3>{255, 130, 4}));
  EXPECT_EQ(pixel(img, 0, 0), (std::array<uint8_t, 3>{0, 0, 0}));
}

// Both text modes have nine-dot cells: 80x25 with the 8x16 font, 80x50 with
// the 8x8 one.
TEST(Display, NineDotCellsRepeatTheEighthDotOnlyForLineCharacters) {
  const struct {
    int mode, cell_h;
    const unsigned char* font;
  } modes[] = {{3, 16, pc::cp437_8x16}, {259, 8, pc::cp437_8x8}};
  for (const auto& m : modes) {
    auto s = text_screen(m.mode);
    s.text[0] = 0xC4;    // horizontal line: joins its neighbour
    s.text[2] = 0xDB;    // full block, a line character too: no gap to the next cell
    s.text[4] = 0x08;    // inverse bullet, full top rows: column 9 stays background
    s.text[160] = 0xC4;  // the next row starts cell_h lines down
    const auto img = pc::render(s, 0, false);
    int line = 0;
    while (!(m.font[0xC4 * m.cell_h + line] & 1)) ++line;
    const auto grey = pixel(img, 0, line);
    const std::array<uint8_t, 3> black{0, 0, 0};
    EXPECT_NE(grey, black) << m.mode;
    EXPECT_EQ(pixel(img, 8, line), grey) << m.mode;
    EXPECT_EQ(pixel(img, 9 + 8, 0), grey) << m.mode;
    ASSERT_EQ(m.font[0x08 * m.cell_h + 0], 0xFF) << m.mode;
    EXPECT_EQ(pixel(img, 18 + 7, 0), grey) << m.mode;
    EXPECT_EQ(pixel(img, 18 + 8, 0), black) << m.mode;
    EXPECT_EQ(pixel(img, 8, m.cell_h + line), grey) << m.mode;
    EXPECT_EQ(pixel(img, 8, m.cell_h + line - 1), m.font[0xC4 * m.cell_h + line - 1] & 1 ? grey : black) << m.mode;
  }
}

// The DAC's six bits become eight by repeating the top two bits below them:
// 0 and 63 map to 0 and 255, every step is 4 or 5. A VGA's DAC is linear, so
// v*255/63 rounded, (v*255+31)/63, is what its output voltage stands for; the
// conversion here stays within 1 of that at every value and differs at ten,
// 11..15 one lower and 48..52 one higher. Recorded frames are defined by it.
TEST(Display, DacValuesToEightBitsAtAll64Levels) {
  constexpr uint8_t expected[64] = {
      0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,  48,  52,  56,  60,  65,  69,  73,  77,  81,  85,
      89,  93,  97,  101, 105, 109, 113, 117, 121, 125, 130, 134, 138, 142, 146, 150, 154, 158, 162, 166, 170, 174,
      178, 182, 186, 190, 195, 199, 203, 207, 211, 215, 219, 223, 227, 231, 235, 239, 243, 247, 251, 255,
  };
  int differ = 0;
  for (int v = 0; v < 64; ++v) {
    EXPECT_EQ(pc::dac_to_8bit(static_cast<uint8_t>(v)), expected[v]) << v;
    EXPECT_EQ(pc::dac_to_8bit(static_cast<uint8_t>(v | 0x40)), expected[v]) << "bits above six are ignored: " << v;
    const int linear = (v * 255 + 31) / 63;
    EXPECT_LE(std::abs(expected[v] - linear), 1) << v;
    differ += expected[v] != linear;
  }
  EXPECT_EQ(differ, 10);
}

TEST(Display, BlinkingCellsShowTheirForegroundInTheFirstHalfOfThePeriod) {
  auto s = text_screen(259);
  s.text[0] = 0xDB;
  s.text[1] = 0x80 | 0x10 | 0x0E;  // blinking yellow on blue
  const auto on = pc::render(s, 0, false), off = pc::render(s, 16, false);
  EXPECT_EQ(pixel(on, 2, 2), (std::array<uint8_t, 3>{255, 255, 85}));
  EXPECT_EQ(pixel(off, 2, 2), (std::array<uint8_t, 3>{0, 0, 170}));
}

TEST(Display, TheCursorBlinksOnItsScanLines) {
  auto s = text_screen(3);
  s.cursor_top = 13;
  s.cursor_bottom = 14;
  const int x = 79 * 9, y = 24 * 16;
  EXPECT_EQ(pixel(pc::render(s, 0), x, y + 13), (std::array<uint8_t, 3>{170, 170, 170}));
  EXPECT_EQ(pixel(pc::render(s, 0), x, y + 12), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(pixel(pc::render(s, 8), x, y + 13), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(pixel(pc::render(s, 0, false), x, y + 13), (std::array<uint8_t, 3>{0, 0, 0}));
}

// Only the changed areas redrawn over the picture before give the picture a
// full drawing gives, step after step of changes made up at random: pixels
// here and there (a letter's, scattered), blocks and colours in mode 13h, a
// fade's step of every colour; cells, blinking cells, the cursor's place,
// shape and phase in both text modes; a change of mode.
TEST(Display, RedrawingTheChangedAreasGivesTheWholePicture) {
  std::mt19937 rng(5);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<pc::Area> areas;
  for (const int mode : {0x13, 3, 259}) {
    pc::Screen s = mode == 0x13 ? pc::Screen{} : text_screen(mode);
    s.mode = mode;
    if (mode == 0x13) {
      std::copy(pc::standard_vga_palette().begin(), pc::standard_vga_palette().end(), s.dac.begin());
      for (size_t i = 0; i < s.vga.size(); ++i) s.vga[i] = static_cast<uint8_t>(i % 320 / 20 + i / 320 / 25 * 16);
    }
    int64_t retrace = 0;
    host::IndexedImage shown = pc::render_indexed(s, retrace);
    const int whole = pc::native_width(mode) * pc::native_height(mode);
    int nothing = 0, small = 0;
    for (int step = 0; step < 600; ++step) {
      pc::Screen next = s;
      const int64_t next_retrace = retrace + pick(4);  // blink and cursor phases turn now and then
      switch (pick(6)) {
        case 0: break;
        case 1:  // a few pixels or cells
          for (int i = pick(6); i >= 0; --i) {
            if (mode == 0x13) next.vga[static_cast<size_t>(pick(pc::kVgaVisibleBytes))] = static_cast<uint8_t>(rng());
            else
              next.text[static_cast<size_t>(pick(pc::kTextBufferBytes / 2)) & ~size_t{1}] = static_cast<uint8_t>(rng());
          }
          break;
        case 2:  // a block, as a letter lands
          for (int y = pick(180), h = pick(20), x = pick(300), w = pick(20), i = 0; i < h * w; ++i) {
            if (mode == 0x13)
              next.vga[static_cast<size_t>((y + i / w) * 320 + x + i % w)] = static_cast<uint8_t>(rng());
            else
              next.text[static_cast<size_t>(((y / 8 + i / w) % 25 * 80 + (x / 4 + i % w) % 80) * 2 + 1)] =
                  static_cast<uint8_t>(rng());
          }
          break;
        case 3:  // a colour, and now and then a few pixels with it
          next.dac[static_cast<size_t>(pick(mode == 0x13 ? 768 : 48))] = static_cast<uint8_t>(pick(64));
          if (mode == 0x13 && pick(2) == 0) next.vga[static_cast<size_t>(pick(pc::kVgaVisibleBytes))] ^= 1;
          break;
        case 4:
          if (mode == 0x13) {  // a letter's pixels all over the picture, some on the same colour as before
            for (int i = 0; i < 570; ++i)
              next.vga[static_cast<size_t>(pick(pc::kVgaVisibleBytes))] = static_cast<uint8_t>(pick(8));
          } else {  // the cursor moves or changes its shape
            next.cursor_col = pick(81);
            next.cursor_row = pick(mode == 3 ? 26 : 51);
            next.cursor_top = static_cast<uint8_t>(pick(16));
            next.cursor_bottom = static_cast<uint8_t>(pick(16));
          }
          break;
        case 5:
          if (mode == 0x13) {  // a fade's step: every component one nearer black
            for (uint8_t& c : next.dac) c = c > 0 ? static_cast<uint8_t>(c - 1) : 0;
          } else {  // a blinking cell
            next.text[static_cast<size_t>(pick(2000)) * 2 + 1] |= 0x80;
          }
          break;
      }
      pc::changed_areas(s, retrace, next, next_retrace, &areas);
      if (pc::same_picture(s, retrace, next, next_retrace)) {
        EXPECT_TRUE(areas.empty()) << "step " << step;
      }
      int drawn = 0;
      for (const pc::Area& a : areas) {
        ASSERT_FALSE(a.empty()) << "step " << step;
        drawn += a.w * a.h;
      }
      nothing += areas.empty();
      small += !areas.empty() && drawn < whole / 4;
      pc::render_areas(next, next_retrace, areas, &shown);
      const host::IndexedImage want = pc::render_indexed(next, next_retrace);
      ASSERT_EQ(pc::to_rgb(shown).rgb, pc::to_rgb(want).rgb) << "mode " << mode << ", step " << step;
      ASSERT_EQ(shown.palette, want.palette) << "mode " << mode << ", step " << step;
      s = next;
      retrace = next_retrace;
    }
    EXPECT_GT(nothing, 20) << "mode " << mode;
    EXPECT_GT(small, 100) << "mode " << mode;
  }
  // From one mode to another: the whole picture, at its new size.
  host::IndexedImage img = pc::render_indexed(text_screen(3), 0);
  pc::Screen vga;
  vga.mode = 0x13;
  vga.vga[5] = 1;
  vga.dac[3] = 40;
  pc::changed_areas(text_screen(3), 0, vga, 1, &areas);
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0].w * 1000 + areas[0].h, 320200);
  pc::render_areas(vga, 1, areas, &img);
  EXPECT_EQ(img.index, pc::render_indexed(vga, 1).index);
}

// The areas of a letter's scattered pixels are its pixels, not the box
// around them: runs within a row, those a few pixels apart joined; a colour
// change redraws only the rows with a pixel of that colour, each from its
// first such pixel to its last.
TEST(Display, ChangedAreasAreTheChangedPixelsNotTheirBox) {
  pc::Screen a;
  a.mode = 0x13;
  pc::Screen b = a;
  for (const int x : {3, 7, 10, 40, 41, 300}) b.vga[static_cast<size_t>(20 * 320 + x)] = 9;  // gaps of 3, 2, 29, 0, 258
  b.vga[199 * 320 + 319] = 9;
  std::vector<pc::Area> areas;
  pc::changed_areas(a, 0, b, 0, &areas);
  const auto as_tuples = [&] {
    std::vector<std::array<int, 4>> out;
    for (const pc::Area& r : areas) out.push_back({r.x, r.y, r.w, r.h});
    return out;
  };
  EXPECT_EQ(as_tuples(),
            (std::vector<std::array<int, 4>>{{3, 20, 8, 1}, {40, 20, 2, 1}, {300, 20, 1, 1}, {319, 199, 1, 1}}));

  pc::Screen c = b;
  c.dac[9 * 3] = 30;  // the colour of b's new pixels
  pc::changed_areas(b, 0, c, 0, &areas);
  EXPECT_EQ(as_tuples(), (std::vector<std::array<int, 4>>{{3, 20, 298, 1}, {319, 199, 1, 1}}));
  c.dac[0] = 1;  // and the colour of the rest: every row
  pc::changed_areas(b, 0, c, 0, &areas);
  EXPECT_EQ(areas.size(), 200u);
}

// A text screen stays one picture through the retraces same_picture_through
// names and changes at the next; a mode-13h screen never changes by itself.
TEST(Display, APictureStaysTheSameUntilItsBlinkOrCursorPhaseTurns) {
  for (const int mode : {3, 259, 0x13}) {
    pc::Screen s = mode == 0x13 ? pc::Screen{} : text_screen(mode);
    s.mode = mode;
    for (int64_t r = 0; r < 70; ++r) {
      const int64_t through = pc::same_picture_through(s, r);
      if (mode == 0x13) {
        EXPECT_EQ(through, pc::kNoEnd);
        continue;
      }
      ASSERT_GE(through, r);
      for (int64_t q = r; q <= through; ++q) EXPECT_TRUE(pc::same_picture(s, r, s, q)) << mode << " " << r << " " << q;
      EXPECT_FALSE(pc::same_picture(s, r, s, through + 1)) << mode << " " << r;
    }
  }
}

TEST(Display, PicturesBecomeFourByteWordsForTheWindowAndTheCanvas) {
  const host::Image img{2, 1, {0x12, 0x34, 0x56, 0xFF, 0x00, 0x80}};
  const struct {
    const char* what;
    pc::PixelWord word;
    std::array<uint32_t, 2> want;
  } cases[] = {
      {"the window's 0x00RRGGBB", pc::kXrgb, {0x00123456u, 0x00FF0080u}},
      {"the canvas's red, green, blue, 255 bytes", pc::kRgbaLittleEndian, {0xFF563412u, 0xFF8000FFu}},
  };
  for (const auto& c : cases) {
    std::array<uint32_t, 2> got{};
    pc::to_pixel_words(img, c.word, got.data());
    EXPECT_EQ(got, c.want) << c.what;
  }
  if constexpr (std::endian::native == std::endian::little) {
    std::array<uint32_t, 2> words{};
    pc::to_pixel_words(img, pc::kRgbaLittleEndian, words.data());
    std::array<uint8_t, 8> bytes{};
    std::memcpy(bytes.data(), words.data(), bytes.size());
    EXPECT_EQ(bytes, (std::array<uint8_t, 8>{0x12, 0x34, 0x56, 0xFF, 0xFF, 0x00, 0x80, 0xFF}));
  }
}

TEST(Png, WritesAFileLibpngReadsBack) {
  const fs::path path = fs::temp_directory_path() / "loader-display-test.png";
  host::Image img{3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}};
  std::string error;
  ASSERT_TRUE(host::write_png(path.string(), img, &error)) << error;
  const auto back = testing_support::read_png(path.string());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width * 10 + back->height, 32);
  EXPECT_EQ(back->rgb, img.rgb);
  fs::remove(path);
}

// A palette PNG decodes to the colours of its indices: a mode 13h screen with
// all 256 entries (some alike), a text screen with its 16, a single colour.
TEST(Png, APalettePictureDecodesToTheColoursOfItsIndices) {
  pc::Screen vga;
  vga.mode = 0x13;
  for (int i = 0; i < pc::kVgaVisibleBytes; ++i) vga.vga[i] = static_cast<uint8_t>(i * 7 + i / 320);
  for (int i = 0; i < 768; ++i) vga.dac[i] = static_cast<uint8_t>(i % 5 == 0 ? 63 : i * 11 % 64);
  pc::Screen text = text_screen(3);
  for (int i = 0; i < 80 * 25 * 2; i += 2) {
    text.text[i] = static_cast<uint8_t>(i / 2);
    text.text[i + 1] = static_cast<uint8_t>(i * 13);
  }
  const host::IndexedImage cases[] = {
      pc::scale_nearest(pc::render_indexed(vga, 0), 640, 480),
      pc::scale_nearest(pc::render_indexed(text, 0), 640, 480),
      host::IndexedImage{2, 2, {0, 0, 0, 0}, {10, 20, 30}},
  };
  const fs::path path = fs::temp_directory_path() / "loader-display-palette-test.png";
  for (const host::IndexedImage& img : cases) {
    SCOPED_TRACE(std::to_string(img.palette.size() / 3) + " colours");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(host::encode_png(img, &bytes, &error)) << error;
    ASSERT_TRUE(host::write_whole_file(path.string(), bytes, &error)) << error;
    const auto back = testing_support::read_png(path.string());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width * 1000 + back->height, img.width * 1000 + img.height);
    EXPECT_TRUE(back->rgb == pc::to_rgb(img).rgb);
  }
  fs::remove(path);
  EXPECT_EQ(pc::render_indexed(text, 0).palette.size(), 16u * 3);
}

TEST(Png, APalettePictureWithoutPixelsOrColoursIsRefused) {
  const host::IndexedImage cases[] = {
      host::IndexedImage{2, 2, {0, 0, 0}, {1, 2, 3}},                   // a pixel short
      host::IndexedImage{0, 0, {}, {1, 2, 3}},                          // no pixels
      host::IndexedImage{1, 1, {0}, {}},                                // no colours
      host::IndexedImage{1, 1, {0}, std::vector<uint8_t>(257 * 3, 0)},  // too many
  };
  for (const host::IndexedImage& img : cases) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(host::encode_png(img, &bytes, &error, "x.png"));
    EXPECT_NE(error.find("x.png"), std::string::npos) << error;
  }
}

TEST(Png, AFailedWriteLeavesNoFileAndSaysWhy) {
  const fs::path dir = fs::temp_directory_path() / "loader-display-test-missing";
  fs::remove_all(dir);
  std::string error;
  EXPECT_FALSE(host::write_png((dir / "x.png").string(), host::Image{1, 1, {0, 0, 0}}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
