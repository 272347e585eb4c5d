// start.ans and end.ans: the two text screens, checked for what the program
// relies on. Rows and columns in messages count from 1, as editors count them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "assets/textscreen/screen_codec.h"
#include "platform/screen/display.h"
#include "tools/board/problems.h"

namespace board {

// The start screen is drawn over rows 1 to 22 (crunched over 23 rows into
// at most 800 bytes); the form puts its fields on rows 16 and 19, under the
// labels of rows 15 and 18, and its prompt on row 25.
constexpr int kStartRows = 25, kStartDrawnRows = 23, kStartBlockBytes = 800;
constexpr int kEndRows = 50, kEndBlockBytes = 2901;

// A screen as the intro draws it, and where its problems are: a cell, or a
// whole row (col -1), both from 0.
struct ScreenView {
  struct Mark {
    int row, col;
  };
  screen::Cells cells;
  std::vector<Mark> marks;
  bool broken = false;  // some rule is broken
};

// Both return true when the screen keeps every rule. `view`, when given,
// gets the screen (text below its last row left out) whenever the file reads
// as an .ans at all.
bool check_start_screen(std::span<const uint8_t> ans, const std::string& file, Problems* problems,
                        ScreenView* view = nullptr);
bool check_end_screen(std::span<const uint8_t> ans, const std::string& file, Problems* problems,
                      ScreenView* view = nullptr);

// What the lines `loader-board new` marks to replace (<your handle> and the
// like) that a screen still shows: "row R <...>", each where it begins
// (rows from 1); empty when none is left.
std::vector<std::string> placeholders_left(const screen::Cells& cells);

// The screen as the program shows it, each marked cell framed in red and
// each marked row tinted red.
host::Image preview(const ScreenView& view);

}  // namespace board
