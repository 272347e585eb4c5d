// An 8 x 8 pixel font kept as a TrueType outline font whose outlines are
// drawn on a pixel grid, rasterised at that grid's own size.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace fontgen {

// The 256 code-page-437 glyphs, 8 bytes each, bit 7 the leftmost pixel. Code 0
// is blank; every other code must have a glyph. Fails unless every glyph lies
// exactly on the 8 x 8 grid (em of 8 pixels, all outline points on pixel
// corners, straight horizontal and vertical edges, inside the cell).
bool ttf_cp437_8x8(const std::string& path, std::array<uint8_t, 256 * 8>* out, std::string* error);

}  // namespace fontgen
