/*
 * Uncrunches a block over blank cells of the asked depth, and turns a failure status into a
 * message with the screen size and the byte offset of the code.
 */
#include "tools/screen/decode.h"

#include "ansi/ansi.h"

namespace screen {

std::optional<Cells> decode(std::span<const uint8_t> block, int depth, std::string* error) {
  Cells c = blank_cells(depth);
  const ansi::UncrunchResult r = ansi::uncrunch_checked(block, c.bytes);
  if (r.status != ansi::UncrunchStatus::kOk) {
    *error = std::string(ansi::describe(r.status)) + " (80x" + std::to_string(depth) + ", code at byte " +
             std::to_string(r.code_offset) + ")";
    return std::nullopt;
  }
  return c;
}

}  // namespace screen
