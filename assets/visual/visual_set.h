// Everything the show's picture scene draws with: the picture, its palette,
// the face sheet, the font sheet and the advertisement text, made in memory
// by one deterministic run of the generator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace visual {

// Layout of the sheets as the show reads them.
constexpr int kPictureBytes = 64000, kPalBytes = 768, kFrameBytes = 11201, kFontBytes = 27201;
constexpr std::array<int, 11> kDestx{0, 0, 31, 61, 92, 123, 154, 185, 216, 247, 278};  // cells 1..10
constexpr std::array<int, 4> kEyeFrameCol{0, 0, 96, 192};                               // frames 1..3
constexpr std::array<int, 4> kMouthFrameCol{0, 0, 39, 79};
constexpr int kMouthSheetRow = 21;
constexpr int kEyeCopyW = 94, kEyeRows = 20, kMouthCopyW = 38, kMouthRows = 13;
constexpr int kTextRow1 = 157, kTextRow2 = 179;  // glyph row y (1..19) lands on screen row base + y
constexpr int kTextLines = 44;
// Entries of the palette the picture may use: 0 .. kMaxPictureIndex.
constexpr int kMaxPictureIndex = 245;

struct VisualSet {
  std::vector<uint8_t> picture;  // 320 x 200 palette indices
  std::vector<uint8_t> pal;      // 256 x six-bit red, green, blue
  std::vector<uint8_t> frame;    // face sheet
  std::vector<uint8_t> font;     // font sheet
  std::string texte;             // 44 lines of ten characters, each ending in '\n'
};

VisualSet make_visual_set();

// Origin offset in the font sheet of the cell of one of the 40 cell characters.
int font_cell_origin(char c);

// The 44 text entries, each exactly ten characters.
std::vector<std::string> texte_lines();

// Screen images for looking at the art: the picture with eye frame `eye` and
// mouth frame `mouth` (1..3) drawn in, and optionally page `page` (1..22) of
// the text set at its cells.
std::vector<uint8_t> composed_screen(const VisualSet& s, int eye, int mouth, int page);

}  // namespace visual
