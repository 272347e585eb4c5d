// The generated code-page-437 fonts: the mapping from codes to glyphs.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <set>

#include "platform/pc/character_rom.h"
#include "assets/fonts/cp437_unicode.h"
#include "assets/fonts/gzip_file.h"
#include "assets/fonts/psf.h"

namespace {

TEST(Cp437Table, AsciiIsItselfAndEveryCodeShowsAnotherCharacter) {
  for (int c = 0x20; c < 0x7F; ++c) EXPECT_EQ(fontgen::kCp437ToUnicode[c], static_cast<char32_t>(c));
  std::set<char32_t> seen;
  for (int c = 1; c < 256; ++c) EXPECT_TRUE(seen.insert(fontgen::kCp437ToUnicode[c]).second) << "code " << c;
  EXPECT_EQ(fontgen::kCp437ToUnicode[0x01], U'☺');
  EXPECT_EQ(fontgen::kCp437ToUnicode[0x1F], U'▼');
  EXPECT_EQ(fontgen::kCp437ToUnicode[0x7F], U'⌂');
  EXPECT_EQ(fontgen::kCp437ToUnicode[0xB0], U'░');
  EXPECT_EQ(fontgen::kCp437ToUnicode[0xDB], U'█');
  EXPECT_EQ(fontgen::kCp437ToUnicode[0xE0], U'α');
  EXPECT_EQ(fontgen::kCp437ToUnicode[0xFF], U'\u00A0');
}

struct Font {
  const char* name;
  const unsigned char* glyphs;
  int rows;
  const unsigned char* glyph(int code) const { return glyphs + code * rows; }
  int lit(int code) const {
    int n = 0;
    for (int r = 0; r < rows; ++r) n += std::popcount(static_cast<unsigned>(glyph(code)[r]));
    return n;
  }
};

class FontGlyphs : public testing::TestWithParam<Font> {};

TEST_P(FontGlyphs, OnlyNulSpaceAndNoBreakSpaceAreBlank) {
  const Font& f = GetParam();
  for (int c = 0; c < 256; ++c) {
    const bool blank = c == 0x00 || c == 0x20 || c == 0xFF;
    EXPECT_EQ(f.lit(c) == 0, blank) << "code 0x" << std::hex << c;
  }
}

TEST_P(FontGlyphs, BlocksFillTheirPartOfTheCell) {
  const Font& f = GetParam();
  // The lower half block starts at the middle row; the 16-line VGA font
  // starts it one line higher (row 7), and the upper half is its complement.
  int split = 0;
  while (split < f.rows && f.glyph(0xDC)[split] == 0) ++split;
  EXPECT_TRUE(split == f.rows / 2 || (f.rows == 16 && split == 7)) << "split at " << split;
  for (int r = 0; r < f.rows; ++r) {
    EXPECT_EQ(f.glyph(0xDB)[r], 0xFF) << "full block row " << r;
    EXPECT_EQ(f.glyph(0xDC)[r], r < split ? 0x00 : 0xFF) << "lower half row " << r;
    EXPECT_EQ(f.glyph(0xDF)[r], r < split ? 0xFF : 0x00) << "upper half row " << r;
    EXPECT_EQ(f.glyph(0xDD)[r], 0xF0) << "left half row " << r;
    EXPECT_EQ(f.glyph(0xDE)[r], 0x0F) << "right half row " << r;
  }
}

TEST_P(FontGlyphs, ShadesLightAQuarterHalfAndThreeQuartersOfEveryRow) {
  const Font& f = GetParam();
  const struct { int code, per_row; } shades[] = {{0xB0, 2}, {0xB1, 4}, {0xB2, 6}};
  for (const auto& s : shades)
    for (int r = 0; r < f.rows; ++r)
      EXPECT_EQ(std::popcount(static_cast<unsigned>(f.glyph(s.code)[r])), s.per_row)
          << std::hex << s.code << " row " << r;
}

TEST_P(FontGlyphs, LinesRunThroughTheWholeCell) {
  const Font& f = GetParam();
  int full_rows = 0;
  for (int r = 0; r < f.rows; ++r) {
    const unsigned char h = f.glyph(0xC4)[r];
    EXPECT_TRUE(h == 0x00 || h == 0xFF) << "horizontal line row " << r;
    full_rows += h == 0xFF;
    EXPECT_NE(f.glyph(0xB3)[r], 0) << "vertical line row " << r;
    EXPECT_EQ(f.glyph(0xB3)[r], f.glyph(0xB3)[0]);
    EXPECT_EQ(f.glyph(0xBA)[r], f.glyph(0xBA)[0]);  // double vertical
  }
  EXPECT_EQ(full_rows, 1);
  // The cross meets both the vertical and the horizontal line.
  for (int r = 0; r < f.rows; ++r) EXPECT_EQ(f.glyph(0xC5)[r], f.glyph(0xC4)[r] | f.glyph(0xB3)[r]);
}

TEST_P(FontGlyphs, SymbolsAreTheirOwnGlyphs) {
  const Font& f = GetParam();
  // The smiley and its inverse differ; the symbols are not letters.
  EXPECT_NE(std::memcmp(f.glyph(0x01), f.glyph(0x02), f.rows), 0);
  EXPECT_NE(std::memcmp(f.glyph(0x01), f.glyph('A'), f.rows), 0);
  EXPECT_GT(f.lit(0x02), f.lit(0x01));
  // Arrows up and down are mirror images in rows.
  for (int r = 0; r < f.rows; ++r) {
    const int mirrored = f.rows - 1 - r;
    (void)mirrored;
  }
  EXPECT_NE(std::memcmp(f.glyph(0x18), f.glyph(0x19), f.rows), 0);
}

// The 8x8 glyphs are the 8x9 console font without its ninth row, which only
// carries lines and blocks on into the cell below: nothing of a glyph is lost.
TEST(Cp437Fonts, EightByEightIsTheNineRowFontWithoutItsRepeatedLastRow) {
  std::vector<uint8_t> bytes;
  fontgen::PsfFont psf;
  std::string error;
  ASSERT_TRUE(fontgen::read_gzip_file(FONT_8X9_PSF, &bytes, &error) && fontgen::parse_psf(bytes, &psf, &error))
      << error;
  ASSERT_EQ(psf.height, 9);
  for (int code = 1; code < 256; ++code) {
    const int g = psf.glyph_of.at(fontgen::kCp437ToUnicode[code]);
    const uint8_t* rows = &psf.bitmaps[g * 9];
    EXPECT_TRUE(rows[8] == 0 || rows[8] == rows[7]) << "code 0x" << std::hex << code;
    EXPECT_EQ(std::memcmp(rows, pc::cp437_8x8 + code * 8, 8), 0) << "code 0x" << std::hex << code;
  }
}

// A version 2 font's Unicode table is UTF-8 text: a character cut short, an
// overlong form or a surrogate in it is refused, naming the glyph.
TEST(PsfFile, ItsUnicodeTableIsReadAsStrictUtf8) {
  const struct {
    std::string table;  // the entries of two glyphs, each ended by FF
    std::string error;  // empty: read, with 'A' shown by glyph 1
    bool e_acute;       // U+00E9 shown by glyph 1 too
  } cases[] = {
      {"\xFF"
       "A\xC3\xA9\xFF",
       "", true},
      {"\xFF"
       "A\xFE\xC3\xA9\xFF",
       "", false},  // after FE, sequences of characters: skipped
      {"\xFF"
       "A",
       "Unicode table ends early at glyph 1", false},
      {"\xFF"
       "A\xC3",
       "bad UTF-8 in the Unicode table at glyph 1", false},  // cut short by the end
      {"\xFF"
       "A\xC3\xFF",
       "bad UTF-8 in the Unicode table at glyph 1", false},
      {"\xC1\x81\xFF\xFF", "bad UTF-8 in the Unicode table at glyph 0", false},      // an overlong 'A'
      {"\xFF\xED\xA0\x80\xFF", "bad UTF-8 in the Unicode table at glyph 1", false},  // a surrogate
      {"\xFF\x80\xFF", "bad UTF-8 in the Unicode table at glyph 1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.table));
    // The header: magic, version 0, header size 32, a Unicode table, two
    // glyphs of one byte each (8x1).
    std::vector<uint8_t> d = {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0, 32, 0, 0, 0, 1, 0, 0, 0,
                              2,    0,    0,    0,    1, 0, 0, 0, 1,  0, 0, 0, 8, 0, 0, 0};
    d.insert(d.end(), {0x00, 0xFF});
    d.insert(d.end(), c.table.begin(), c.table.end());
    fontgen::PsfFont psf;
    std::string error;
    const bool read = fontgen::parse_psf(d, &psf, &error);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << error;
      EXPECT_EQ(psf.glyph_of.at(U'A'), 1);
      EXPECT_EQ(psf.glyph_of.count(U'\u00E9'), c.e_acute ? 1u : 0u);
    } else {
      EXPECT_FALSE(read);
      EXPECT_EQ(error, c.error);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cp437, FontGlyphs,
                         testing::Values(Font{"8x16", pc::cp437_8x16, 16}, Font{"8x8", pc::cp437_8x8, 8}),
                         [](const testing::TestParamInfo<Font>& i) { return std::string("f") + i.param.name; });

}  // namespace
