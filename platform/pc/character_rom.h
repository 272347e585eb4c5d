// The VGA's character generator: the code-page-437 glyphs the video BIOS
// loads for the text modes and the teletype draws with in mode 13h. 256
// glyphs, one byte a glyph row, bit 7 the leftmost pixel. The tables are made
// at build time from Debian's console fonts (assets/fonts/fontgen_main.cpp).
#pragma once

namespace pc {

extern const unsigned char cp437_8x16[256 * 16];  // 80 x 25 text, 16 rows a glyph
extern const unsigned char cp437_8x8[256 * 8];    // 80 x 50 text, 8 rows a glyph

}  // namespace pc
