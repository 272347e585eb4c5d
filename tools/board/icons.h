// A board's icons (the menu's, the page's), cut from its portrait: the
// square around the face, as a 4:3 monitor shows the picture's tall pixels,
// scaled to each size by averaging what each icon pixel covers.
#pragma once

#include <cstdint>
#include <vector>

#include "host/image.h"

namespace board {

// The icon of size x size pixels from the 64000-byte picture and its
// 768-byte palette.
host::Image icon(const std::vector<uint8_t>& picture, const std::vector<uint8_t>& pal, int size);

}  // namespace board
