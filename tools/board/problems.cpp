#include "tools/board/problems.h"

namespace board {

std::string format(const Problem& p) {
  std::string s = p.file;
  if (p.line > 0) s += ":" + std::to_string(p.line);
  if (p.column > 0) s += ":" + std::to_string(p.column);
  return s + ": " + p.text;
}

}  // namespace board
