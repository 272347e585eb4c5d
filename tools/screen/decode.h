// Crunched blocks from outside decoded into cells by the program's own
// checked decoder, with the reason when a block is not one it can draw.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "assets/textscreen/screen_codec.h"

namespace screen {

// The cells a crunched block gives on a cleared screen of the given depth.
std::optional<Cells> decode(std::span<const uint8_t> block, int depth, std::string* error);

}  // namespace screen
