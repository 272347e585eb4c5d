// The screen designs: the sample's two screens come out of them byte for
// byte as the sample board keeps them, written shortest they look as
// drawn, and text reaches a screen in code page 437.
#include <gtest/gtest.h>

#include <string>

#include "assets/screens/design.h"
#include "assets/textscreen/screen_codec.h"
#include "platform/screen/display.h"
#include "platform/pc/pc.h"

namespace {

std::vector<uint8_t> sample_file(const std::string& name) {
  std::string error;
  const auto bytes = screen::read_file(std::string(LOADER_SAMPLE_BOARD) + "/" + name, &error);
  EXPECT_TRUE(bytes) << error;
  return bytes.value_or(std::vector<uint8_t>{});
}

// The designs also draw new boards' screens; the sample's stay as they are.
TEST(ScreenDesign, DrawsTheSamplesScreensByteForByte) {
  const auto start = screens::start_screen(screens::sample_start());
  ASSERT_TRUE(start);
  EXPECT_EQ(screens::ans_of(*start), sample_file("start.ans"));
  EXPECT_EQ(screens::ans_of(screens::end_screen(screens::sample_end())), sample_file("end.ans"));
}

// The picture of cells, with blinking text shown or hidden.
host::Image picture(const screen::Cells& cells, bool blink_off) {
  pc::Screen s;
  s.mode = cells.depth == 50 ? pc::kModeText50 : pc::kModeText25;
  std::copy(cells.bytes.begin(), cells.bytes.end(), s.text.begin());
  const auto& pal = pc::standard_text_palette();
  std::copy(pal.begin(), pal.end(), s.dac.begin());
  return pc::render(s, blink_off ? 16 : 0, false);
}

// Each cell is written the way that crunches shortest, which changes the
// bytes and never what shows, blinking or not: on the designs' screens and
// on a row of the cells that have other ways of being written (half blocks
// either way round, blanks and full blocks whose unseen colour is free, and
// blinking ones, which are not).
TEST(ScreenDesign, CellsWrittenShortestLookTheSame) {
  screen::Cells row = screen::blank_cells(25);
  const uint8_t cells[][2] = {{223, 0x1F}, {220, 0x71}, {219, 0x8E}, {' ', 0x4C}, {223, 0x9E}, {0, 0x2A},
                              {255, 0x07}, {221, 0x3E}, {'A', 0x1E}, {219, 0x0B}, {219, 0x3B}, {219, 0x5B},
                              {220, 0x3B}, {223, 0x3B}, {' ', 0x0C}, {' ', 0x09}};
  for (int i = 0; i < static_cast<int>(std::size(cells)); ++i) {
    row.ch(i, 3) = cells[i][0];
    row.attr(i, 3) = cells[i][1];
  }
  const auto start = screens::start_screen(screens::sample_start());
  ASSERT_TRUE(start);
  const struct {
    const char* what;
    screen::Cells cells;
  } screens_[] = {{"cells of each kind", row},
                  {"the sample's start screen", *start},
                  {"the sample's end screen", screens::end_screen(screens::sample_end())},
                  {"a new board's end screen", screens::end_screen(screens::own_end("RUSTBELT BBS"))}};
  for (const auto& c : screens_) {
    SCOPED_TRACE(c.what);
    std::string error;
    const auto written = screen::parse_ans(screens::ans_of(c.cells), c.cells.depth, &error);
    ASSERT_TRUE(written) << error;
    for (bool blink_off : {false, true}) EXPECT_EQ(picture(*written, blink_off).rgb, picture(c.cells, blink_off).rgb);
    EXPECT_LE(screen::crunch(*written, c.cells.depth).size(), screen::crunch(c.cells, c.cells.depth).size());
  }
}

TEST(ScreenDesign, TextReachesTheScreenInCodePage437) {
  struct Case {
    std::string utf8, cp437;
  } cases[] = {
      {"RUSTBELT BBS", "RUSTBELT BBS"},
      {"Caf\xC3\xA9 \xC3\x84rger", "Caf\x82 \x8Erger"},
      {"\xE2\x96\x88\xC2\xB0", "\xDB\xF8"},  // a full block, a degree sign
      {"\xE2\x82\xAC"
       "5",
       "?5"},                             // no euro sign in the code page
      {"A\tB\x7F", "A?B?"},               // control characters
      {"A\xC3 \x80", "A? ?"},             // a character cut short, a stray byte
      {"\xC1\x81\xED\xA0\x80", "?????"},  // an overlong 'A', a surrogate: a '?' a byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(screen::cp437_from_utf8(c.utf8), c.cp437);
  }
}

}  // namespace
