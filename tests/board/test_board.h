// A second small board, made by the tests themselves: an own face in flat
// colours whose frames differ at a glance, its own pages, screens, voice and
// an .xm module.
#pragma once

#include <cstdint>
#include <string>

namespace board_test {

struct Colour {
  uint8_t r, g, b;
};
// What the test board shows, where the tests look for it.
constexpr Colour kSkin{200, 150, 100};
constexpr Colour kEyeOpen{252, 252, 252}, kEyeHalf{252, 220, 0}, kEyeClosed{0, 60, 220};
constexpr Colour kMouthClosed{120, 0, 0}, kMouthHalf{220, 0, 220}, kMouthOpen{0, 200, 200};
constexpr int kSkinX = 110, kSkinY = 60;     // a pixel of skin
constexpr int kEyeX = 147, kEyeY = 91;       // centre of the left eye
constexpr int kMouthX = 168, kMouthY = 139;  // centre of the mouth
// The first page: one letter in cell 5 over a row of eight letters (cells 2 to 9).
constexpr const char* kPage1[2] = {"X", "RUSTBELT"};
// The end screen: a block of bright yellow on blue around this cell (from 0).
constexpr int kEndCol = 30, kEndRow = 20;
constexpr const char* kName = "RUSTBELT BBS";

// Writes the board into `dir` (which must exist); false with a reason.
bool make_test_board(const std::string& dir, std::string* error);

}  // namespace board_test
