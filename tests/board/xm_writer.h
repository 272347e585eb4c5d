// A small FastTracker 2 (.xm) writer for test boards: one looped sample,
// one pattern of notes, played on a loop.
#pragma once

#include <cstdint>
#include <vector>

namespace board_test {

// An XM of one 64-row pattern on two channels: `notes` (XM note numbers,
// 1 = C-0, 0 = none) on channel 1 every 8 rows, one square-wave instrument.
std::vector<uint8_t> write_xm(const std::vector<uint8_t>& notes);

}  // namespace board_test
