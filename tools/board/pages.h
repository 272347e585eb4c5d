// pages.txt: the 22 pages of the advertisement, two rows a page, one row a
// line, a blank line between pages. Rows hold at most ten characters of the
// font's set (A-Z, 0-9, space, ! , .) and are centred in their ten places.
#pragma once

#include <string>
#include <vector>

#include "tools/board/problems.h"

namespace board {

constexpr int kPages = 22;
constexpr int kRowChars = 10;
constexpr const char* kFontSet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !,.";

// The 44 rows, each centred in exactly ten characters (an odd space goes to
// the left, as the cells sit left of the screen's middle); empty when `text` breaks a rule, each break added to `problems`.
std::vector<std::string> read_pages(const std::string& text, const std::string& file, Problems* problems);

// A row centred in ten places.
std::string centred(const std::string& words);

}  // namespace board
