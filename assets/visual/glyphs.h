// The scroller's letters: 30 x 19 glyphs in six palette indices, chrome
// bars of even width with a horizon across every glyph at the same row:
// grey steel above it, brown and orange ground below. The darkest of the six
// is no darker than the face's own shadows, so a flying pixel over skin is no
// speck.
#pragma once

#include <array>
#include <cstdint>

namespace visual {

constexpr int kGlyphW = 30, kGlyphH = 19;

// The six indices the font uses, and their six-bit colours; 0 is transparent.
// The ground's two are named for the hilts the letters once had.
constexpr uint8_t kSteelDark = 246, kSteelMid = 247, kSteelLight = 248, kSteelShine = 249;
constexpr uint8_t kHiltDark = 250, kHiltLight = 251;
// Glyph row 0..18 of the horizon: the first row of the ground.
constexpr int kHorizon = 8;
struct Dac {
  uint8_t r, g, b;
};
constexpr std::array<Dac, 6> kFontColours{{
    {12, 13, 17},
    {27, 29, 34},
    {42, 44, 49},
    {60, 61, 63},
    {40, 16, 2},
    {63, 38, 6},
}};

using Glyph = std::array<uint8_t, kGlyphW * kGlyphH>;  // row y, column x at y * 30 + x

// The glyph for one of the 40 cells (characters "A".."Z", "1".."9", "0", ".", ",", "!", " ").
Glyph draw_glyph(char c);

// The characters of the 40 cells in sheet order.
constexpr char kCellChars[41] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890.,! ";

}  // namespace visual
