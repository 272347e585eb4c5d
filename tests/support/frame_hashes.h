// The recorder's --frame-hashes file, read back: a hash for each retrace
// (counted from 0), a line where the display changed.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace testing_support {

// Retrace -> hash, one entry a line.
std::map<int64_t, uint64_t> read_frame_hashes(const std::string& path);

// The hash at retrace n: that of the last line at or before it (0 before the first).
uint64_t hash_at(const std::map<int64_t, uint64_t>& lines, int64_t n);

}  // namespace testing_support
