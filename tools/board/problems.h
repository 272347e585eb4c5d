// What the board kit found wrong, each with the file and, where it has them,
// the line and column (both counted from 1, as editors count them).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace board {

struct Problem {
  std::string file;
  int line = 0, column = 0;  // 0: the whole file or line
  std::string text;
};

using Problems = std::vector<Problem>;

// "file:line:column: text", leaving out what is 0; bytes a terminal would act
// on are shown as printable() shows them.
std::string format(const Problem& p);

// The text with every byte a terminal would act on, and every byte that is
// not part of UTF-8 text, written as \xNN: control characters (C0, DEL and
// the C1 controls U+0080 to U+009F) and stray or cut UTF-8 bytes.
std::string printable(std::string_view s);

// A word for a shell command: as it is when it holds only characters the
// shell leaves alone, else in single quotes.
std::string shell_quoted(const std::string& s);

}  // namespace board
