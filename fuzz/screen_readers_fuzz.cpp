// The screen tool's readers: .ans text (long inputs: cursor moves that add
// up), .bin cell dumps and crunched blocks, at both depths; whatever an .ans
// gives crunches and decodes back.
#include <algorithm>
#include <string>

#include "tools/screen/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> in(data, size);
  for (int depth : {25, 50}) {
    std::string error;
    if (const auto cells = screen::parse_ans(in, depth, &error)) {
      if (cells->bytes.size() != static_cast<size_t>(depth) * screen::kRowBytes) __builtin_trap();
      const auto block = screen::crunch(*cells, depth);
      const auto back = screen::decode(block, depth, &error);
      if (!back || back->bytes != cells->bytes) __builtin_trap();
      const auto again = screen::parse_ans(screen::write_ans(*cells), depth, &error);
      if (!again || again->bytes != cells->bytes) __builtin_trap();
    }
    (void)screen::cells_from_bin(in, depth, &error);
    (void)screen::decode(in, depth, &error);
  }
  return 0;
}
