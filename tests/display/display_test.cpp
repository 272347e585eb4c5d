// What the monitor shows: mode 13h through the DAC, text cells with their
// fonts, blink and cursor phases, and PNG files.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>

#include "assets/fonts/cp437_fonts.h"
#include "platform/display.h"
#include "platform/pc.h"

namespace {

namespace fs = std::filesystem;

std::array<uint8_t, 3> pixel(const pc::Image& img, int x, int y) {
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
  EXPECT_EQ(pc::native_width(259) * 1000 + pc::native_height(259), 640400);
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

TEST(Display, NineDotCellsRepeatTheEighthDotOnlyForLineCharacters) {
  auto s = text_screen(3);
  s.text[0] = 0xC4;  // horizontal line: joins its neighbour
  s.text[2] = 0x08;  // inverse bullet, full top rows: column 9 stays background
  const auto img = pc::render(s, 0, false);
  int line = 0;
  while (!(pc::cp437_8x16[0xC4 * 16 + line] & 1)) ++line;
  const auto grey = pixel(img, 0, line);
  EXPECT_EQ(pixel(img, 8, line), grey);
  ASSERT_EQ(pc::cp437_8x16[0x08 * 16 + 3], 0xFF);
  EXPECT_EQ(pixel(img, 9 + 7, 3), grey);
  EXPECT_EQ(pixel(img, 9 + 8, 3), (std::array<uint8_t, 3>{0, 0, 0}));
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

TEST(Png, WritesAFileLibpngReadsBack) {
  const fs::path path = fs::temp_directory_path() / "loader-display-test.png";
  pc::Image img{3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}};
  std::string error;
  ASSERT_TRUE(pc::write_png(path.string(), img, &error)) << error;
  png_image in{};
  in.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&in, path.c_str()));
  in.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> back(PNG_IMAGE_SIZE(in));
  ASSERT_TRUE(png_image_finish_read(&in, nullptr, back.data(), 0, nullptr));
  EXPECT_EQ(in.width * 10 + in.height, 32u);
  EXPECT_EQ(back, img.rgb);
  fs::remove(path);
}

TEST(Png, AFailedWriteLeavesNoFileAndSaysWhy) {
  const fs::path dir = fs::temp_directory_path() / "loader-display-test-missing";
  fs::remove_all(dir);
  std::string error;
  EXPECT_FALSE(pc::write_png((dir / "x.png").string(), pc::Image{1, 1, {0, 0, 0}}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
