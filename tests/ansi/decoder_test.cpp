// The crunched-screen codes, through both ways into the decoder: UNCRUNCH, as
// the program draws its screens, and uncrunch_checked, which says why it stopped.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ansi/ansi.h"

namespace {

constexpr uint8_t kMark = 0xEE;  // a cell byte no code wrote

// Counts are in cells, two bytes each, from the top left: with 80 cells a row, cell 80 is row 2,
// column 1. Later spans overwrite earlier ones.
struct Span {
  int first_cell, count;
  uint8_t ch, attr;
};

struct CodeCase {
  const char* name;
  std::vector<uint8_t> block;
  std::vector<Span> cells;  // what the block writes; every other byte stays kMark
  // In bytes, and a 24 moves it even when no cell was written: 'a', 24, 24, 'b' ends at 2 * 160 +
  // 2 = 322.
  size_t end_offset;        // output position at the end
};

// The attribute starts at 0 and lasts until a code changes part of it: the low four bits for a
// foreground code, bits 4 to 6 for a background code, while 27 flips the blink bit. So 14, 17, 27,
// 20 goes 0x0E, 0x1E, 0x9E, 0xCE. A run's operand is one less than its cells, so 0 writes one cell
// and 255 writes 256. A 24 goes to the row after the last row start, wherever the output stands:
// after 90 cells of 'x' it goes back to cell 80, and 'y' replaces an 'x' there.
const CodeCase kCases[] = {
    {"no colour code: black on black", {'A'}, {{0, 1, 'A', 0x00}}, 2},
    {"foreground then background", {14, 17, 'A'}, {{0, 1, 'A', 0x1E}}, 2},
    {"background keeps foreground and blink", {14, 17, 27, 20, 'A'}, {{0, 1, 'A', 0xCE}}, 2},
    {"blink twice is no blink", {14, 27, 27, 'A'}, {{0, 1, 'A', 0x0E}}, 2},
    {"foreground keeps background and blink", {20, 27, 3, 'A'}, {{0, 1, 'A', 0xC3}}, 2},
    {"no-op codes 28..31", {28, 29, 30, 31, 'A', 31}, {{0, 1, 'A', 0x00}}, 2},
    {"blank run of count 0", {7, 25, 0}, {{0, 1, ' ', 0x07}}, 2},
    {"blank run of count 255", {7, 25, 255}, {{0, 256, ' ', 0x07}}, 512},
    {"character run of count 0", {7, 26, 0, 'x'}, {{0, 1, 'x', 0x07}}, 2},
    {"character run of count 255", {7, 26, 255, 'x'}, {{0, 256, 'x', 0x07}}, 512},
    {"run operands are raw bytes", {7, 26, 33, 24}, {{0, 34, 24, 0x07}}, 68},
    {"row of exactly 80 cells, then 24", {7, 26, 79, 'x', 24, 'y'}, {{0, 80, 'x', 0x07}, {80, 1, 'y', 0x07}}, 162},
    {"two 24s leave a row untouched", {7, 'a', 24, 24, 'b'}, {{0, 1, 'a', 0x07}, {160, 1, 'b', 0x07}}, 322},
    {"cells past column 80 run on; 24 goes back",
     {7, 26, 89, 'x', 24, 'y'},
     {{0, 80, 'x', 0x07}, {80, 1, 'y', 0x07}, {81, 9, 'x', 0x07}},
     162},
    {"empty block", {}, {}, 0},
};

std::vector<uint8_t> expected_buffer(const CodeCase& c) {
  // 8000 bytes are 50 rows of 160. Filling with the mark first makes the comparison cover the
  // bytes a block must leave alone, too.
  std::vector<uint8_t> buf(8000, kMark);
  for (const Span& s : c.cells)
    for (int i = 0; i < s.count; ++i) {
      buf[static_cast<size_t>(s.first_cell + i) * 2] = s.ch;
      buf[static_cast<size_t>(s.first_cell + i) * 2 + 1] = s.attr;
    }
  return buf;
}

TEST(Uncrunch, CodeTable) {
  for (const CodeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> want = expected_buffer(c);

    // Each decoder gets its own marked buffer, so neither can pass on what the other wrote.
    std::vector<uint8_t> drawn(8000, kMark);
    ansi::UNCRUNCH(c.block.data(), drawn, static_cast<int16_t>(c.block.size()));
    EXPECT_EQ(drawn, want);

    std::vector<uint8_t> checked(8000, kMark);
    const ansi::UncrunchResult r = ansi::uncrunch_checked(c.block, checked);
    EXPECT_EQ(r.status, ansi::UncrunchStatus::kOk);
    EXPECT_EQ(r.end_offset, c.end_offset);
    EXPECT_EQ(checked, want);
  }
}

TEST(Uncrunch, BlockLengthZeroWritesNothing) {
  // The bytes are real codes, so only the length of 0 keeps 'A' from being drawn.
  const uint8_t block[] = {7, 'A'};
  std::vector<uint8_t> buf(8000, kMark);
  ansi::UNCRUNCH(block, buf, 0);
  EXPECT_EQ(buf, std::vector<uint8_t>(8000, kMark));
}

// A run code cut off by the block's end: UNCRUNCH drops it, uncrunch_checked
// reports it; neither reads the byte after the block (it would write 'Z'
// cells if it did).
TEST(Uncrunch, BlockEndingInsideRunCode) {
  const std::vector<std::vector<uint8_t>> blocks = {{7, 'a', 25}, {7, 'a', 26}, {7, 'a', 26, 4}};
  for (const auto& b : blocks) {
    std::vector<uint8_t> with_tail = b;
    // Two bytes are enough to complete the longest cut: 26, 'Z', 'Z' would be a run of 91 cells.
    with_tail.insert(with_tail.end(), {'Z', 'Z'});
    std::vector<uint8_t> buf(8000, kMark);
    ansi::UNCRUNCH(with_tail.data(), buf, static_cast<int16_t>(b.size()));
    // Byte 2 is the character of the cell after 'a', the first one a completed run would fill.
    EXPECT_EQ(buf[2], kMark) << "run of " << b.size() << " bytes";

    std::vector<uint8_t> checked(8000, kMark);
    const auto r = ansi::uncrunch_checked(std::span(with_tail).first(b.size()), checked);
    EXPECT_EQ(r.status, ansi::UncrunchStatus::kEndsInsideRun);
    // The offset is that of the run code itself, not of the missing operand, so it is 2 for all
    // three blocks.
    EXPECT_EQ(r.code_offset, 2u);
    EXPECT_EQ(checked[0], 'a');
    EXPECT_EQ(checked[2], kMark);
  }
}

TEST(UncrunchChecked, StopsAtTheEndOfItsDestination) {
  struct Hostile {
    const char* name;
    std::vector<uint8_t> block;
  };
  // Sixty rows put the output at byte 9600 before 'x' is written, far past a destination of 200
  // bytes.
  std::vector<uint8_t> many_rows(60, 24);
  many_rows.push_back('x');
  const Hostile cases[] = {
      {"long run", {26, 255, 'x'}},
      {"rows past the end", many_rows},
      {"run starting inside, ending outside", {25, 40, 26, 255, 'y'}},
  };
  for (const Hostile& h : cases) {
    SCOPED_TRACE(h.name);
    std::vector<uint8_t> buf(400, kMark);
    // The destination is the middle 200 bytes, room for 100 cells, with 100 marked bytes on each
    // side to show a stray write. In the last case 41 blanks fit, then 59 of the 256 'y' cells.
    const auto r = ansi::uncrunch_checked(h.block, std::span(buf).subspan(100, 200));
    EXPECT_EQ(r.status, ansi::UncrunchStatus::kPastDestination);
    for (size_t i = 0; i < 100; ++i) ASSERT_EQ(buf[i], kMark) << i;
    for (size_t i = 300; i < 400; ++i) ASSERT_EQ(buf[i], kMark) << i;
    // UNCRUNCH, the same decoder, writes the same cells and no others.
    std::vector<uint8_t> again(400, kMark);
    ansi::UNCRUNCH(h.block.data(), std::span(again).subspan(100, 200), static_cast<int16_t>(h.block.size()));
    EXPECT_EQ(again, buf);
  }
}

TEST(UncrunchChecked, RandomBlocksStayInside) {
  // A fixed seed gives the same blocks on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int n = 0; n < 2000; ++n) {
    std::vector<uint8_t> block(rng() % 64);
    // About half the bytes come from 0 to 31, which makes codes and runs far more frequent than
    // even chances over 256 values would.
    for (auto& b : block) b = static_cast<uint8_t>(rng() % 40 < 20 ? rng() % 32 : rng());
    std::vector<uint8_t> buf(600, kMark);
    ansi::uncrunch_checked(block, std::span(buf).subspan(100, 400));
    for (size_t i = 0; i < 100; ++i) ASSERT_EQ(buf[i], kMark);
    for (size_t i = 500; i < 600; ++i) ASSERT_EQ(buf[i], kMark);
  }
}

}  // namespace
