// The face: the generator's, or five PNG pictures of the board's own
// (face.png and the same picture with the eyes half closed, closed, the mouth
// half open, open), put on one palette that leaves the font's six entries free.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "assets/visual/png_io.h"
#include "assets/visual/visual_set.h"
#include "tools/board/problems.h"

namespace board {

using FacePngs = std::array<visual::PngPicture, 5>;  // in visual::FacePicture order

// Indexed pictures that share one palette and keep off the font's entries
// are taken as they are; any others are quantised together, dithered only
// where the nearest colour is far off. The moving frames are cut into the
// face sheet with their border rings taken from the face.
visual::VisualSet face_from_pictures(const FacePngs& pictures);

// Pixels of a changed picture that differ from the face outside the rect
// that shows its change: those never show. Empty when there are none.
std::string stray_change(const FacePngs& pictures, int which);

}  // namespace board
