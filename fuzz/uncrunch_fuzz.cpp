// The bounded screen decoder on any block, into screens of both depths: the
// sanitizers catch any access outside the block or the cells.
#include <vector>

#include "ansi/ansi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t cells : {size_t{4000}, size_t{8000}}) {
    std::vector<uint8_t> dest(cells);
    const ansi::UncrunchResult r = ansi::uncrunch_checked({data, size}, dest);
    if (r.status != ansi::UncrunchStatus::kOk && r.code_offset >= size) __builtin_trap();
  }
  return 0;
}
