// pages.txt: the 22 pages of the advertisement, two rows a page, one row a
// line, a blank line between pages. Rows hold at most ten characters of the
// font's set (A-Z, 0-9, space, ! , .) and are centred in their ten places.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/board/problems.h"

namespace board {

constexpr int kPages = 22;
constexpr int kRowChars = 10;
constexpr const char* kFontSet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !,.";

// The 44 rows, each centred in exactly ten characters (an odd space goes to
// the left, as the cells sit left of the screen's middle); empty when `text` breaks a rule, each break added to
// `problems`.
std::vector<std::string> read_pages(const std::string& text, const std::string& file, Problems* problems);

// A row centred in ten places.
std::string centred(const std::string& words);

// The text written in the font's characters, as a row says it: capitals for
// small letters, the letter of an accented one, AND for &, AT for @, a
// comma for a colon, a full stop for a question mark, a space for a dash,
// slash or underscore, and the rest (the apostrophe, quotes, brackets, other
// marks) left out; runs of spaces made one, none at either end.
std::string in_font(const std::string& text);

// The page that shows a board's name: its words in the font's characters,
// split over the two rows where the longer is shortest (a word longer than
// a row cut to fit, words beyond two rows left out); "BBS" under a name of
// one word.
std::array<std::string, 2> name_page(const std::string& name);

}  // namespace board
