// PC screen fonts (PSF version 1 and 2) with their Unicode tables.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace fontgen {

struct PsfFont {
  int width = 0, height = 0;
  int glyph_count = 0;
  int row_bytes = 0;                 // bytes a glyph row, (width + 7) / 8
  std::vector<uint8_t> bitmaps;      // glyph after glyph, row after row
  std::map<char32_t, int> glyph_of;  // code point -> first glyph that shows it
};

// Reads a whole (uncompressed) PSF file. A font without a Unicode table is
// refused, since glyphs are found by code point.
bool parse_psf(std::span<const uint8_t> data, PsfFont* font, std::string* error);

// The 256 code-page-437 glyphs of an 8 x 16 font, 16 bytes each, bit 7 the
// leftmost pixel. Code 0 is blank; every other code must have a glyph.
bool psf_cp437_8x16(const PsfFont& font, std::array<uint8_t, 256 * 16>* out, std::string* error);

// The 256 glyphs, 8 bytes each, of an 8 x 9 font whose ninth row only
// carries the line and block characters on into the next cell (as the
// console's 8x9 font does): its first eight rows are an 8 x 8 font.
bool psf_cp437_8x8_of_8x9(const PsfFont& font, std::array<uint8_t, 256 * 8>* out, std::string* error);

}  // namespace fontgen
