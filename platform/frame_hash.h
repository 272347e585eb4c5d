// A fingerprint of what the display shows at a retrace, taken from the
// machine's display state rather than from a rendered picture, so it changes
// exactly when the program's output does. The recorder writes them
// (--frame-hashes); the window can too, for what it presented.
#pragma once

#include <cstdint>

#include "platform/display.h"

namespace pc {

// xxh3 of the mode, the DAC, the cursor and the mode's visible memory (the
// 64000 pixels in mode 13h, the 80 x 25 or 80 x 50 cells in text).
uint64_t frame_hash(const Screen& s);

}  // namespace pc
