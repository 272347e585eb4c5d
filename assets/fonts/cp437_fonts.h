// The code-page-437 screen fonts: 256 glyphs, one byte a glyph row, bit 7 the
// leftmost pixel. Built from system fonts by cp437_fontgen (see README.md).
#pragma once

namespace pc {

extern const unsigned char cp437_8x16[256 * 16];  // 80 x 25 text, 16 rows a glyph
extern const unsigned char cp437_8x8[256 * 8];    // 80 x 50 text, 8 rows a glyph

}  // namespace pc
