// Text output into the cell buffer, centring, cursor shape, key codes and the
// two number conversions.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "inout/inout.h"
#include "tests/inout/rig.h"

namespace {

using inout_test::kMarkAttr;
using inout_test::kMarkChar;
using inout_test::Rig;

// Every byte of the buffer outside [first, first + n cells) still holds the mark.
::testing::AssertionResult only_cells_written(const Rig& r, int first, int n) {
  // 4000 bytes are 25 rows of 80 cells, two bytes each. The buffer goes on after that, and that
  // part is not looked at here.
  for (int i = 0; i < 4000; i += 2) {
    // first is a byte offset but n counts cells, hence the 2 * n: first 160 with n 80 covers bytes
    // 160 to 319, which is row 2.
    const bool inside = i >= first && i < first + 2 * n;
    if (!inside && (r.m.text[i] != kMarkChar || r.m.text[i + 1] != kMarkAttr))
      return ::testing::AssertionFailure() << "cell at byte " << i << " was written";
  }
  return ::testing::AssertionSuccess();
}

// One call of strout2 and what it must leave behind. written holds the padding blanks too, so its
// length is the number of cells touched.
struct StroutCase {
  const char* what;
  int16_t x, y, b, f, lon;
  std::string st;
  int first_byte;       // where the cells begin
  std::string written;  // the characters of every cell written
  uint8_t attr;
};

void PrintTo(const StroutCase& c, std::ostream* os) {
  *os << c.what << ": strout2(" << c.x << ", " << c.y << ", " << c.b << ", " << c.f << ", " << c.lon << ", "
      << ::testing::PrintToString(c.st) << ") writes " << ::testing::PrintToString(c.written) << " in attribute 0x"
      << std::hex << int{c.attr} << std::dec << " from byte " << c.first_byte;
}

class Strout2 : public ::testing::TestWithParam<StroutCase> {};

TEST_P(Strout2, WritesTextThenBlanksWithOneAttribute) {
  const StroutCase& c = GetParam();
  Rig r;
  r.fill_mark();
  inout::strout2(c.x, c.y, c.b, c.f, c.lon, c.st);
  for (size_t i = 0; i < c.written.size(); ++i) {
    EXPECT_EQ(r.m.text[c.first_byte + 2 * i], static_cast<uint8_t>(c.written[i])) << "cell " << i;
    EXPECT_EQ(r.m.text[c.first_byte + 2 * i + 1], c.attr) << "cell " << i;
  }
  // Cells around the text must still hold the mark, which catches padding that runs one cell too
  // far.
  EXPECT_TRUE(only_cells_written(r, c.first_byte, static_cast<int>(c.written.size())));
}

// Seven characters, two more than the width 5 it is written with, so cutting it to the width would
// show.
const std::string k7 = "1234567";
// The first byte is (y - 1) * 160 + (x - 1) * 2, so column 10 of row 2 is 160 + 18. The attribute
// is b * 16 + f cut to 8 bits: 1 and 14 give 30, 12 and 15 give 0xCF, and 17 and 2 give 274, of
// which 0x12 is left.
INSTANTIATE_TEST_SUITE_P(
    Cases, Strout2,
    ::testing::Values(StroutCase{"two letters, width 5", 1, 1, inout::xBLUE, inout::xhYELLOW, 5, "ab", 0, "ab   ", 30},
                      StroutCase{"empty text blanks a row", 1, 3, inout::xRED, inout::xBLACK, 80, "", 320,
                                 std::string(80, ' '), 0x40},
                      StroutCase{"longer than the width: written whole", 10, 2, 0, 7, 5, k7, 160 + 18, k7, 0x07},
                      StroutCase{"width 0 adds no blanks", 5, 5, 0, 7, 0, "ab", 4 * 160 + 8, "ab", 0x07},
                      StroutCase{"negative width adds no blanks", 5, 5, 0, 7, -3, "ab", 4 * 160 + 8, "ab", 0x07},
                      StroutCase{"empty text, width 0: nothing", 5, 5, 0, 7, 0, "", 0, "", 0},
                      StroutCase{"column 80 runs on to the next row", 80, 1, 0, 7, 0, "xy", 158, "xy", 0x07},
                      StroutCase{"last cell of the screen", 80, 25, 7, 0, 1, "z", 3998, "z", 0x70},
                      StroutCase{"attribute keeps the low 8 bits", 1, 1, 17, 2, 1, "q", 0, "q", 0x12},
                      StroutCase{"blink bit from a background of 8 and more", 1, 1, 12, 15, 1, "q", 0, "q", 0xCF}),
    [](const auto& info) { return inout_test::case_name(info.param.what); });

// Ten cells are asked for, but only columns 79 and 80 of the last row remain, at bytes 3996 to
// 3999. "ab" fills them; the other four letters and the padding must vanish.
TEST(Strout2Bounds, CellsPastTheBufferAreDropped) {
  Rig r;
  r.fill_mark();
  inout::strout2(79, 25, 0, 7, 10, "abcdef");
  EXPECT_EQ(r.chars(79, 25, 2), "ab");
  EXPECT_TRUE(only_cells_written(r, 3996, 2));
  // The buffer is longer than the visible screen, so the bytes behind it are checked as well. Even
  // bytes hold characters and odd ones attributes.
  for (int i = 4000; i < pc::kTextBufferBytes; ++i) ASSERT_EQ(r.m.text[i], i % 2 ? kMarkAttr : kMarkChar);
}

// lead is (80 - length) / 2 rounded down, and 0 once the text fills the row. For 49 letters, 31 /
// 2 gives 15, with the odd blank going to the right.
struct CenterCase {
  int length;
  int lead;
};

std::string words(const CenterCase& c) {
  return "length " + std::to_string(c.length) + ", lead-in " + std::to_string(c.lead);
}

void PrintTo(const CenterCase& c, std::ostream* os) {
  *os << "a text of " << c.length << " letters centred after " << c.lead << " blanks";
}

class Stcenter : public ::testing::TestWithParam<CenterCase> {};

TEST_P(Stcenter, RoundsTheLeadInDownAndFillsTheRow) {
  const CenterCase& c = GetParam();
  Rig r;
  r.fill_mark();
  std::string text;
  // Neighbouring letters differ, so a text shifted by one cell or cut at the wrong end does not
  // match.
  for (int i = 0; i < c.length; ++i) text += static_cast<char>('A' + i % 26);
  inout::stcenter(4, inout::xMAGENTA, inout::xhWHITE, text);
  const std::string kept = text.substr(0, 80);
  const std::string row = std::string(c.lead, ' ') + kept + std::string(80 - c.lead - kept.size(), ' ');
  EXPECT_EQ(r.chars(1, 4, 80), row);
  for (int col = 1; col <= 80; ++col) ASSERT_EQ(r.attr(col, 4), 0x5F) << col;
  // Row 4 starts at byte 3 * 160 = 480. The lengths 81 and 200 would spill into row 5 if the text
  // were not cut.
  EXPECT_TRUE(only_cells_written(r, 3 * 160, 80));
}

// A text over 80 characters is cut to 80 and stays on its row.
INSTANTIATE_TEST_SUITE_P(Lengths, Stcenter,
                         ::testing::Values(CenterCase{0, 40}, CenterCase{1, 39}, CenterCase{49, 15}, CenterCase{50, 15},
                                           CenterCase{79, 0}, CenterCase{80, 0}, CenterCase{81, 0}, CenterCase{200, 0}),
                         [](const auto& info) { return inout_test::case_name(words(info.param)); });

TEST(Addspace, GivesThatManyBlanks) {
  EXPECT_EQ(inout::addspace(0), "");
  EXPECT_EQ(inout::addspace(-4), "");
  EXPECT_EQ(inout::addspace(3), "   ");
  // A short string holds at most 255 characters.
  EXPECT_EQ(inout::addspace(1000), std::string(255, ' '));
}

TEST(Scur, SetsTheCursorShape) {
  Rig r;
  inout::scur(0, 14);
  EXPECT_EQ(r.m.cursor_top, 0);
  EXPECT_EQ(r.m.cursor_bottom, 14);
}

// Plain characters come back as their character code, extended keys as 256 plus their scan code:
// F1 has scan code 59 and gives 315.
TEST(Readcc, CharactersAndExtendedKeys) {
  const std::pair<const char*, int16_t> cases[] = {
      {"a", 97},
      {"A", 65},
      {"ENTER", 13},
      {"ESC", 27},
      {"BKSP", 8},
      {"SPACE", 32},
      {"TAB", inout::tTAB},
      {"SHIFT+TAB", inout::tSHIFT_TAB},
      {"F10", inout::tF10},
      {"HOME", inout::tHOME},
      {"UP", inout::tHAUT},
      {"PGUP", inout::tPGUP},
      {"LEFT", inout::tGAUCHE},
      {"RIGHT", inout::tDROITE},
      {"END", inout::tEND},
      {"DOWN", inout::tBAS},
      {"PGDN", inout::tPGDOWN},
      {"INS", inout::tINSERT},
      {"DEL", inout::tDELETE},
      {"F1", 256 + 59},
  };
  std::string keys;
  // The blank behind each name separates it from the next one, and one at the very end does no
  // harm.
  for (const auto& [name, code] : cases) keys += std::string(name) + " ";
  Rig r(keys);
  // Each call takes the next key of the script, so this loop must follow the same order as the one
  // that built it.
  for (const auto& [name, code] : cases) EXPECT_EQ(inout::readcc(), code) << name;
}

// The other tests use these names on both sides, so only the plain numbers here would show a
// changed constant. Shift+Tab is 15 + 256 = 271 and F10 is 68 + 256 = 324.
TEST(KeyConstants, AreTheirScanCodesPlus256) {
  EXPECT_EQ(inout::tSHIFT_TAB, 271);
  EXPECT_EQ(inout::tF10, 324);
  EXPECT_EQ(inout::tHOME, 327);
  EXPECT_EQ(inout::tHAUT, 328);
  EXPECT_EQ(inout::tPGUP, 329);
  EXPECT_EQ(inout::tGAUCHE, 331);
  EXPECT_EQ(inout::tDROITE, 333);
  EXPECT_EQ(inout::tEND, 335);
  EXPECT_EQ(inout::tBAS, 336);
  EXPECT_EQ(inout::tPGDOWN, 337);
  EXPECT_EQ(inout::tINSERT, 338);
  EXPECT_EQ(inout::tDELETE, 339);
}

// The lowest value is the awkward one: its positive counterpart does not fit 32 bits, so a
// conversion that negates first would go wrong.
TEST(IntToStr, DecimalTextWithoutBlanks) {
  EXPECT_EQ(inout::IntToStr(0), "0");
  EXPECT_EQ(inout::IntToStr(-5), "-5");
  EXPECT_EQ(inout::IntToStr(99), "99");
  EXPECT_EQ(inout::IntToStr(std::numeric_limits<int32_t>::max()), "2147483647");
  EXPECT_EQ(inout::IntToStr(std::numeric_limits<int32_t>::min()), "-2147483648");
}

// Blanks are allowed in front but not behind, a sign comes before the $ of a hexadecimal number,
// and anything else unreadable gives 0. The limit depends on the sign: $80000000 is 2147483648 and
// one too large, while -$80000000 is just the lowest value. Leading zeros do not count as
// overflow, however many there are.
TEST(Strtoint, WholeTextOrZero) {
  const std::pair<const char*, int32_t> cases[] = {
      {"42", 42},
      {"  42", 42},
      {"42 ", 0},
      {"", 0},
      {"   ", 0},
      {"-7", -7},
      {"+7", 7},
      {"-", 0},
      {"+", 0},
      {"- 7", 0},
      {"007", 7},
      {"4x2", 0},
      {"1 2", 0},
      {"$1F", 31},
      {"$1f", 31},
      {"-$1F", -31},
      {"$", 0},
      {"$G", 0},
      {"1F", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"-2147483649", 0},
      {"99999999999999999999", 0},
      {"000000000000000000001", 1},
      {"$7FFFFFFF", 2147483647},
      {"$80000000", 0},
      {"-$80000000", std::numeric_limits<int32_t>::min()},
  };
  // A result of 0 does not tell a caller whether the text was "0" or could not be read.
  for (const auto& [text, value] : cases) EXPECT_EQ(inout::Strtoint(text), value) << '"' << text << '"';
}

}  // namespace
