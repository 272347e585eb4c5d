/*
 * Loads the lines into an ordered map, where a lookup finds its neighbours.
 */
#include "tests/support/frame_hashes.h"

#include <fstream>

namespace testing_support {

std::map<int64_t, uint64_t> read_frame_hashes(const std::string& path) {
  std::map<int64_t, uint64_t> lines;
  std::ifstream in(path);
  int64_t n;
  std::string hex;
  while (in >> n >> hex) lines[n] = std::stoull(hex, nullptr, 16);
  return lines;
}

uint64_t hash_at(const std::map<int64_t, uint64_t>& lines, int64_t n) {
  // With lines at 0 and 5, n = 4 finds 5 and steps back to 0.
  auto it = lines.upper_bound(n);
  return it == lines.begin() ? 0 : std::prev(it)->second;
}

}  // namespace testing_support
