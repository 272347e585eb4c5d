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
constexpr std::array<int, 4> kEyeFrameCol{0, 0, 96, 192};                              // frames 1..3
constexpr std::array<int, 4> kMouthFrameCol{0, 0, 39, 79};
constexpr int kMouthSheetRow = 21;
constexpr int kEyeCopyW = 94, kEyeRows = 20, kMouthCopyW = 38, kMouthRows = 13;
constexpr int kTextRow1 = 157, kTextRow2 = 179;  // glyph row y (1..19) lands on screen row base + y
constexpr int kTextLines = 44;
// Entries of the palette the picture may use: 0 .. kMaxPictureIndex.
constexpr int kMaxPictureIndex = 245;

// The five pictures of a face, each a whole 320 x 200 screen of palette
// indices: the face, then the same with eyes or mouth changed.
enum FacePicture { kFace, kEyesHalf, kEyesClosed, kMouthHalf, kMouthOpen };
constexpr const char* kFacePictureNames[5] = {"face.png", "eyes-half.png", "eyes-closed.png", "mouth-half.png",
                                              "mouth-open.png"};
using FaceScreens = std::array<std::vector<uint8_t>, 5>;

struct VisualSet {
  std::vector<uint8_t> picture;  // 320 x 200 palette indices
  std::vector<uint8_t> pal;      // 256 x six-bit red, green, blue
  std::vector<uint8_t> frame;    // face sheet
  std::vector<uint8_t> font;     // font sheet
  FaceScreens screens;           // the face's five pictures the sheet was cut from
};

// The generator's face with its palette, face sheet and font sheet.
VisualSet make_visual_set();

// The face sheet cut from five pictures: frame 1 of each band from the face,
// frames 2 and 3 from the changed pictures, each frame's border ring (over
// the width the show copies) taken from the face so no seam can show.
std::vector<uint8_t> face_sheet(const FaceScreens& screens);

// The font sheet, and the font's six colours put into a palette.
std::vector<uint8_t> font_sheet();
void put_font_colours(std::vector<uint8_t>* pal);

// Origin offset in the font sheet of the cell of one of the 40 cell characters.
int font_cell_origin(char c);

// Screen images for looking at the art: the picture with eye frame `eye` and
// mouth frame `mouth` (1..3) drawn in, and optionally the two text rows
// `rows` (ten characters each) at their cells.
std::vector<uint8_t> composed_screen(const VisualSet& s, int eye, int mouth, const std::vector<std::string>& rows = {});

}  // namespace visual
