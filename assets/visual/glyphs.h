// The scroller's letters: 30 x 19 glyphs in six palette indices. Straight
// letters are grey sword blades with orange hilts, curved ones pointed blades,
// "I", digits and marks bevelled grey strokes. The darkest of the six is no
// darker than the face's own shadows, so a flying pixel over skin is no speck.
#pragma once

#include <array>
#include <cstdint>

namespace visual {

constexpr int kGlyphW = 30, kGlyphH = 19;

// The six indices the font uses, and their six-bit colours; 0 is transparent.
constexpr uint8_t kSteelDark = 246, kSteelMid = 247, kSteelLight = 248, kSteelShine = 249;
constexpr uint8_t kHiltDark = 250, kHiltLight = 251;
struct Dac {
  uint8_t r, g, b;
};
constexpr std::array<Dac, 6> kFontColours{{
    {12, 13, 17}, {27, 29, 34}, {42, 44, 49}, {60, 61, 63}, {40, 16, 2}, {63, 38, 6},
}};

using Glyph = std::array<uint8_t, kGlyphW * kGlyphH>;  // row y, column x at y * 30 + x

// The glyph for one of the 40 cells (characters "A".."Z", "1".."9", "0", ".", ",", "!", " ").
Glyph draw_glyph(char c);

// The characters of the 40 cells in sheet order.
constexpr char kCellChars[41] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890.,! ";

}  // namespace visual
