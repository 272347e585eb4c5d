// start.ans and end.ans: the two text screens, checked for what the program
// relies on. Rows and columns in messages count from 1, as editors count them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "tools/board/problems.h"

namespace board {

// The start screen is drawn over rows 1 to 22 (crunched over 23 rows into
// at most 800 bytes); the form puts its fields on rows 16 and 19, under the
// labels of rows 15 and 18, and its prompt on row 25.
constexpr int kStartRows = 25, kStartDrawnRows = 23, kStartBlockBytes = 800;
constexpr int kEndRows = 50, kEndBlockBytes = 2901;

// Both return true when the screen keeps every rule.
bool check_start_screen(std::span<const uint8_t> ans, const std::string& file, Problems* problems);
bool check_end_screen(std::span<const uint8_t> ans, const std::string& file, Problems* problems);

}  // namespace board
