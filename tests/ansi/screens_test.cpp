// The two screens the program carries: their blocks, their layout, and the
// way aff_debut and aff_final show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "ansi/ansi.h"
#include "platform/headless/headless.h"
#include "platform/pc/pc.h"
#include "tools/screen/decode.h"

namespace {

std::vector<uint8_t> load(const char* path) {
  std::string error;
  auto data = screen::read_file(path, &error);
  EXPECT_TRUE(data) << error;
  return data.value_or(std::vector<uint8_t>{});
}

// Code 24s among the codes of a block (operand bytes are not codes).
int row_codes(const std::vector<uint8_t>& block) {
  int n = 0;
  for (size_t i = 0; i < block.size(); ++i) {
    if (block[i] == 24) ++n;
    if (block[i] == 25) i += 1;
    if (block[i] == 26) i += 2;
  }
  return n;
}

struct Screen {
  screen::Cells cells;
  std::string row_text(int row) const {  // row from 1
    std::string s;
    for (int c = 0; c < 80; ++c) s += static_cast<char>(cells.ch(c, row - 1));
    return s;
  }
  bool blank_row(int row) const {
    for (int c = 0; c < 80; ++c)
      if (cells.ch(c, row - 1) != ' ' || cells.attr(c, row - 1) != 0x07) return false;
    return true;
  }
};

// What aff_debut / aff_final leave in the text buffer.
Screen shown_by(void (*draw)(), int depth) {
  pc::Machine m;
  pc::Headless backend(m, {}, 10 * pc::kNsPerSecond);
  m.backend = &backend;
  pc::Bind bind(m);
  draw();
  Screen s{screen::blank_cells(depth)};
  std::copy_n(m.text.begin(), depth * 160, s.cells.bytes.begin());
  return s;
}

TEST(StartScreen, BlockEndsAtRow24Column1WithRows23To25Untouched) {
  const auto block = load(START_SCREEN_BLOCK);
  EXPECT_EQ(block.size(), 800u);
  EXPECT_EQ(row_codes(block), 23);
  std::vector<uint8_t> buf(8000, 0xEE);
  const auto r = ansi::uncrunch_checked(block, buf);
  ASSERT_EQ(r.status, ansi::UncrunchStatus::kOk);
  EXPECT_EQ(r.end_offset, 23u * 160);
  for (size_t i = 22 * 160; i < 8000; ++i) ASSERT_EQ(buf[i], 0xEE) << i;
}

TEST(EndScreen, BlockEndsAtByte8000) {
  const auto block = load(END_SCREEN_BLOCK);
  EXPECT_EQ(block.size(), 2901u);
  EXPECT_EQ(row_codes(block), 50);
  std::vector<uint8_t> buf(8000, 0xEE);
  const auto r = ansi::uncrunch_checked(block, buf);  // a write past 8000 would fail
  ASSERT_EQ(r.status, ansi::UncrunchStatus::kOk);
  EXPECT_EQ(r.end_offset, 8000u);
}

TEST(StartScreen, ShowsItsDrawingAsCrunched) {
  const Screen s = shown_by(ansi::aff_debut, 25);
  std::string error;
  const auto drawing = screen::parse_ans(load(START_SCREEN_ANS), 25, &error);
  ASSERT_TRUE(drawing) << error;
  EXPECT_EQ(s.cells.bytes, drawing->bytes);
}

// What the form needs of every board's start screen: its two field rows and
// the rows under the drawing blank, a label over each field.
TEST(StartScreen, FormRowsAreFreeAndLabelsSitAboveThem) {
  const Screen s = shown_by(ansi::aff_debut, 25);
  for (int row : {16, 19, 23, 24, 25}) EXPECT_TRUE(s.blank_row(row)) << row;
  EXPECT_NE(s.row_text(15).find("Sound Device"), std::string::npos);
  EXPECT_NE(s.row_text(18).find("Computer Speed"), std::string::npos);
}

TEST(SampleStartScreen, Layout) {
  if (!LOADER_BUILDS_SAMPLE) GTEST_SKIP() << "the sample's screen; the build is another board's";
  const Screen s = shown_by(ansi::aff_debut, 25);
  for (int row : {1, 14, 21}) {
    SCOPED_TRACE(row);
    const int shade[5] = {8, 7, 15, 7, 8};
    for (int c = 0; c < 80; ++c) {
      EXPECT_EQ(s.cells.ch(c, row - 1), 196);
      EXPECT_EQ(s.cells.attr(c, row - 1), shade[c / 16]);
    }
  }
  for (int row : {2, 11, 13, 16, 17, 19, 20, 23, 24, 25}) EXPECT_TRUE(s.blank_row(row)) << row;
  // The note on row 22 ends with how to use the form.
  for (const char* what : {"SPACE", "changes", "TAB", "moves"})
    EXPECT_NE(s.row_text(22).find(what), std::string::npos) << what;
  // Shading by half blocks: the dotted shade characters (176 to 178) leave
  // the ninth dot column of their cells blank and would stripe the logo.
  for (int row = 1; row <= 25; ++row)
    for (int c = 0; c < 80; ++c) {
      const uint8_t ch = s.cells.ch(c, row - 1);
      EXPECT_FALSE(ch >= 176 && ch <= 178) << "row " << row << ", column " << c + 1;
    }
  struct Label {
    int row, col;
    std::string text;
  };
  for (const Label& l : {Label{15, 35, "Sound Device"}, Label{18, 34, "Computer Speed"}}) {
    SCOPED_TRACE(l.text);
    const std::string row = s.row_text(l.row);
    EXPECT_EQ(row.substr(l.col - 1, l.text.size()), l.text);
    EXPECT_EQ(row.find_first_not_of(' '), static_cast<size_t>(l.col - 1));
    EXPECT_EQ(row.find_last_not_of(' '), l.col - 2 + l.text.size());
    const int first = l.col - 1, last = first + static_cast<int>(l.text.size()) - 1, mid = (first + last) / 2;
    EXPECT_EQ(s.cells.attr(first, l.row - 1), 0x0F);
    EXPECT_EQ(s.cells.attr(last, l.row - 1), 0x0F);
    EXPECT_EQ(s.cells.attr(first + 1, l.row - 1), 0x07);
    EXPECT_EQ(s.cells.attr(mid + 1, l.row - 1), 0x08);
  }
  const std::string note = s.row_text(22);
  EXPECT_EQ(note.find_first_not_of(' '), 5u);
  EXPECT_NE(note.find("slow processors"), std::string::npos);
  EXPECT_NE(note.find("speed problems"), std::string::npos);
  // The logo is block graphics on every row from 3 to 10; the title word is
  // spaced out on row 12.
  for (int row = 3; row <= 10; ++row) {
    int blocks = 0;
    for (int c = 0; c < 80; ++c) blocks += s.cells.ch(c, row - 1) >= 176 && s.cells.ch(c, row - 1) <= 223;
    EXPECT_GE(blocks, 20) << row;
  }
  const std::string title = s.row_text(12);
  const size_t t0 = title.find_first_not_of(' '), t1 = title.find_last_not_of(' ');
  ASSERT_NE(t0, std::string::npos);
  for (size_t i = t0 + 1; i < t1; i += 2) EXPECT_EQ(title[i], ' ') << i;
}

TEST(SampleEndScreen, Layout) {
  if (!LOADER_BUILDS_SAMPLE) GTEST_SKIP() << "the sample's screen; the build is another board's";
  std::string error;
  const auto cells = screen::decode(load(END_SCREEN_BLOCK), 50, &error);
  ASSERT_TRUE(cells) << error;
  const Screen e{*cells};
  for (int row = 1; row <= 35; ++row) EXPECT_FALSE(e.blank_row(row)) << row;
  for (int row : {37, 38, 40, 41, 42}) EXPECT_FALSE(e.blank_row(row)) << row;
  for (int row : {36, 39, 43, 44, 45, 46, 47, 48, 49, 50}) EXPECT_TRUE(e.blank_row(row)) << row;
  // The village stands on ground: under each house's walls (grey full
  // blocks on row 29) the cell below is drawn, not black.
  int houses = 0;
  for (int c = 41; c < 80; ++c)
    if (e.cells.ch(c, 28) == 219 && (e.cells.attr(c, 28) & 0x0F) == 8) {
      ++houses;
      EXPECT_NE(e.cells.ch(c, 29), ' ') << "column " << c + 1;
      EXPECT_NE(e.cells.attr(c, 29) & 0x0F, 0) << "column " << c + 1;
    }
  EXPECT_GE(houses, 10) << "the houses' walls";
  auto in_panel = [&](const std::string& what) {
    for (int row = 19; row <= 30; ++row)
      if (e.row_text(row).substr(0, 42).find(what) != std::string::npos) return true;
    return false;
  };
  for (const char* what :
       {"NIGHTFALL BBS", "DARKSTAR", "VORTEX", "MAELSTROM", "2.4 GB", "4", "+1 (555) 013-1991", "+1 (555) 013-1992"})
    EXPECT_TRUE(in_panel(what)) << what;
  EXPECT_NE(e.row_text(27).substr(60).find_first_not_of(' '), std::string::npos);
  EXPECT_NE(e.row_text(28).substr(60).find("INKBLOT"), std::string::npos);
  const std::string credits = e.row_text(37) + e.row_text(38);
  for (const char* who : {"PIXELWITCH", "SUBSONIC", "ZEPHYR", "INKBLOT"})
    EXPECT_NE(credits.find(who), std::string::npos) << who;
}

// A key pressed before aff_final is called does not end the end screen; the
// next one does, half a second before text mode 3 comes back.
TEST(EndScreen, AffFinalWaitsForAKeyPressedAfterTheCall) {
  std::string error;
  auto keys = pc::parse_key_script("SPACE@2", &error);
  ASSERT_TRUE(keys) << error;
  pc::Machine m;
  pc::Headless backend(m, *keys, 10 * pc::kNsPerSecond);
  m.backend = &backend;
  int mode_at_1s = 0;
  std::array<uint8_t, 8000> text_at_1s{};
  backend.on_span = [&](int64_t from, int64_t to) {
    if (from <= pc::kNsPerSecond && pc::kNsPerSecond < to) {
      mode_at_1s = m.mode;
      text_at_1s = m.text;
    }
  };
  pc::Bind bind(m);
  pc::key_event(m, pc::KeyEvent{0x1E, true, pc::key_word(0x1E, 'a')});  // pressed earlier
  ansi::aff_final();
  EXPECT_EQ(mode_at_1s, pc::kModeText50);
  const auto drawing = screen::decode(load(END_SCREEN_BLOCK), 50, &error);
  ASSERT_TRUE(drawing) << error;
  EXPECT_TRUE(std::equal(text_at_1s.begin(), text_at_1s.end(), drawing->bytes.begin()));
  EXPECT_EQ(backend.now_ns(), 2 * pc::kNsPerSecond + 500'000'000);
  EXPECT_EQ(m.mode, pc::kModeText25);
  EXPECT_TRUE(m.bios_queue.empty());
}

}  // namespace
