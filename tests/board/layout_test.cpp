// What the program needs of every board, checked on the board this build
// was made for: sizes, the palette's font entries, the face sheet's layout
// and seams, the text set, and modules the player loads.
#include <gtest/gtest.h>
#include <xmp.h>

#include <fstream>
#include <iterator>
#include <string>

#include "assets/visual/glyphs.h"
#include "show/data.h"
#include "show/fnt2.h"

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, not an error,
// so the tests that index into the result assert its size first.
std::vector<uint8_t> data(const std::string& name) {
  std::ifstream in(std::string(LOADER_DATA_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(BoardLayout, DataHasItsSizesAndIsWhatTheShowCompiledIn) {
  const auto pal = data("pal.bin"), frame = data("frame.bin"), picture = data("picture.raw");
  // The sizes come before the comparisons because std::equal takes its length from the file alone:
  // a longer file would make it read past the compiled-in array.
  ASSERT_EQ(pal.size(), 768u);
  ASSERT_EQ(frame.size(), 11201u);
  ASSERT_EQ(picture.size(), 64000u);
  EXPECT_EQ(data("font.bin").size(), 27201u);
  EXPECT_TRUE(std::equal(pal.begin(), pal.end(), show::pal));
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), fnt2::frame));
}

TEST(BoardLayout, PaletteIsSixBitAndHoldsTheFontsSixColours) {
  const auto pal = data("pal.bin");
  ASSERT_EQ(pal.size(), 768u);
  for (uint8_t v : pal) EXPECT_LE(v, 63);
  // The OR of the three bytes is 0 just when red, green and blue are all 0.
  EXPECT_EQ(pal[0] | pal[1] | pal[2], 0) << "entry 0 is black";
  for (int i = 0; i < 6; ++i) {
    // An entry is three bytes in the order r, g, b, so entry n starts at byte 3 * n.
    EXPECT_EQ(pal[3 * (visual::kSteelDark + i)], visual::kFontColours[i].r) << i;
    EXPECT_EQ(pal[3 * (visual::kSteelDark + i) + 1], visual::kFontColours[i].g) << i;
    EXPECT_EQ(pal[3 * (visual::kSteelDark + i) + 2], visual::kFontColours[i].b) << i;
  }
}

TEST(BoardLayout, PictureAndFaceSheetKeepOffTheFontsEntries) {
  // The comparison is strict: kSteelDark itself is already the first of the font's entries.
  for (const char* name : {"picture.raw", "frame.bin"})
    for (uint8_t v : data(name)) ASSERT_LT(v, visual::kSteelDark) << name;
}

// Frame 1 of each band is the picture itself; frames 2 and 3 meet the
// picture on the border ring of the rectangle they are copied to.
TEST(BoardLayout, FaceFramesMeetThePictureWithoutSeam) {
  const auto picture = data("picture.raw"), frame = data("frame.bin");
  ASSERT_EQ(picture.size(), 64000u);
  ASSERT_EQ(frame.size(), 11201u);
  struct Band {
    const char* name;
    int sheet_row, rows, width, x, y;
    const uint16_t* origin;
  };
  for (const Band& b :
       {Band{"eyes", 0, 20, 94, 122, 82, show::posieyes}, Band{"mouth", 21, 13, 38, 150, 133, show::posimouth}})
    for (int f = 1; f <= 3; ++f) {
      // An origin is an offset from the start of the sheet, whose rows are 320 bytes. The mouth
      // band starts at row 21, and 21 * 320 = 6720, so an origin of 6725 means column 5.
      const int col = b.sheet_row == 0 ? b.origin[f] : b.origin[f] - 6720;
      for (int y = 0; y < b.rows; ++y)
        for (int x = 0; x < b.width; ++x) {
          const bool ring = y == 0 || y == b.rows - 1 || x == 0 || x == b.width - 1;
          if (f == 1 || ring) {
            // For the eyes at x = 0, y = 0 the picture's byte is 82 * 320 + 122 = 26362.
            ASSERT_EQ(frame[(b.sheet_row + y) * 320 + col + x], picture[(b.y + y) * 320 + b.x + x])
                << b.name << " frame " << f << " at " << x << "," << y;
          }
        }
    }
}

TEST(BoardLayout, TextIsFortyFourRowsOfTenFontCharacters) {
  const auto t = data("texte.txt");
  const std::string text(t.begin(), t.end());
  const std::string allowed = visual::kCellChars;
  size_t pos = 0;
  // Rows count from 1, as show::texte is indexed here.
  for (int n = 1; n <= show::nbline; ++n) {
    const size_t end = text.find('\n', pos);
    ASSERT_NE(end, std::string::npos) << "row " << n;
    const std::string row = text.substr(pos, end - pos);
    pos = end + 1;
    ASSERT_EQ(row.size(), 10u) << n;
    EXPECT_EQ(row.find_first_not_of(allowed), std::string::npos) << n << ": " << row;
    EXPECT_NE(row.find_first_not_of(' '), std::string::npos) << "row " << n << " is blank";
    EXPECT_EQ(std::string(show::texte[n].str()), row) << n;
  }
  // After the last row pos is just past its newline, so anything left over in the file fails here.
  EXPECT_EQ(pos, text.size());
}

TEST(BoardLayout, SpeechModuleAndMainModuleLoadInThePlayer) {
  EXPECT_EQ(data("speech.mod").size(), 67608u);
  for (const std::string& path :
       {std::string(LOADER_DATA_DIR) + "/speech.mod", std::string(LOADER_DIST_DIR) + "/apocalyp.669"}) {
    xmp_context ctx = xmp_create_context();
    // xmp_load_module returns 0 on success. EXPECT lets the loop go on after a failure, so the
    // context is still freed and the second module still tried.
    EXPECT_EQ(xmp_load_module(ctx, const_cast<char*>(path.c_str())), 0) << path;
    xmp_free_context(ctx);
  }
}

}  // namespace
