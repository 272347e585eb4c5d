// Console text as the BIOS teletype draws it: 8x8 glyphs at the text cursor
// in mode 13h, characters into the cells in text modes, scrolling at the end.
#include <gtest/gtest.h>

#include "platform/pc/character_rom.h"
#include "platform/pc/pc.h"
#include "tests/support/run_dir.h"

namespace {

using testing_support::Rig;
using testing_support::ScratchDir;

// The glyph's cell as drawn: 15 where the font has a dot, 0 elsewhere.
bool cell_shows(const pc::Machine& m, int col, int row, uint8_t ch) {
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t want = (pc::cp437_8x8[ch * 8 + y] >> (7 - x) & 1) ? 15 : 0;
      if (m.vga[static_cast<size_t>((row * 8 + y) * 320 + col * 8 + x)] != want) return false;
    }
  return true;
}

TEST(Console, InMode13hTheLineIsDrawnOverThePictureAtTheCursor) {
  ScratchDir dir;
  Rig r(dir.path.string());
  std::vector<std::string> printed;
  r.m.console = [&](std::string_view l) { printed.emplace_back(l); };
  pc::set_video_mode(pc::kModeVga);
  r.m.vga.fill(200);  // the picture
  pc::goto_xy(5, 3);
  pc::write_line("\rFile format error in x.669");
  for (int i = 0; i < 26; ++i) EXPECT_TRUE(cell_shows(r.m, i, 2, "File format error in x.669"[i])) << i;
  EXPECT_EQ(r.m.vga[2 * 8 * 320 + 26 * 8], 200) << "the picture beyond the line stays";
  EXPECT_EQ(r.m.vga[3 * 8 * 320], 200) << "the next row stays";
  EXPECT_EQ(r.m.cursor_col, 0);
  EXPECT_EQ(r.m.cursor_row, 3);
  EXPECT_EQ(printed, std::vector<std::string>{"\rFile format error in x.669"}) << "still printed on stdout";
}

TEST(Console, LongLinesWrapAndTheBottomLineScrolls) {
  ScratchDir dir;
  Rig r(dir.path.string());
  pc::set_video_mode(pc::kModeVga);
  pc::goto_xy(1, 25);
  r.m.vga[0] = 9;                        // row 0 scrolls away
  r.m.vga[2 * 8 * 320] = 7;              // row 2 moves to row 0 in the two scrolls
  pc::write_line(std::string(41, 'A'));  // 40 on the last row, one more wraps and scrolls
  EXPECT_EQ(r.m.vga[0], 7);
  EXPECT_TRUE(cell_shows(r.m, 0, 22, 'A'));
  EXPECT_TRUE(cell_shows(r.m, 0, 23, 'A'));
  EXPECT_TRUE(cell_shows(r.m, 1, 22, 'A'));
  EXPECT_FALSE(cell_shows(r.m, 1, 23, 'A'));
  EXPECT_EQ(r.m.cursor_row, 24);
}

TEST(Console, InTextModesCharactersKeepTheirCellsColours) {
  for (const int mode : {pc::kModeText25, pc::kModeText50}) {
    ScratchDir dir;
    Rig r(dir.path.string());
    pc::set_video_mode(mode);
    const int rows = mode == pc::kModeText50 ? 50 : 25;
    r.m.text[1] = 0x1E;
    pc::write_line("Hi");
    EXPECT_EQ(r.m.text[0], 'H') << mode;
    EXPECT_EQ(r.m.text[1], 0x1E) << mode;
    EXPECT_EQ(r.m.text[2], 'i') << mode;
    pc::goto_xy(1, rows);
    pc::write_line("end");
    EXPECT_EQ(r.m.text[static_cast<size_t>((rows - 2) * 160)], 'e') << mode << ": scrolled up one row";
    EXPECT_EQ(r.m.text[static_cast<size_t>((rows - 1) * 160)], ' ') << mode;
    EXPECT_EQ(r.m.cursor_row, rows - 1) << mode;
  }
}

}  // namespace
