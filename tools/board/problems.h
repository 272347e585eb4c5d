// What the board kit found wrong, each with the file and, where it has them,
// the line and column (both counted from 1, as editors count them).
#pragma once

#include <string>
#include <vector>

namespace board {

struct Problem {
  std::string file;
  int line = 0, column = 0;  // 0: the whole file or line
  std::string text;
};

using Problems = std::vector<Problem>;

// "file:line:column: text", leaving out what is 0.
std::string format(const Problem& p);

}  // namespace board
