// The blink and mouth pictures made from one photo: the eyes and the mouth
// are found on the face (or given as boxes in board.toml), then the upper
// lids are drawn down over the eyes and the lips parted, each picture the
// face with only the inside of its rectangle changed. Every pixel made is a
// pixel of the face moved, or a dark one of it (the open mouth's inside), so
// an indexed face keeps its palette; only a true-colour face with nothing
// dark in it gets a new colour, a dark shade of its lips.
#pragma once

#include <array>
#include <optional>

#include "assets/visual/png_io.h"
#include "assets/visual/portrait.h"

namespace board {

// A box on the picture, columns and rows from 0, both ends inside.
using Box = visual::Rect;

// Where the show's frames change the face, inside the border ring that
// stays the face's: the eyes and the mouth must lie in these.
constexpr Box kEyeInside{visual::kEyeRect.x0 + 1, visual::kEyeRect.y0 + 1, visual::kEyeRect.x1 - 1,
                         visual::kEyeRect.y1 - 1};
constexpr Box kMouthInside{visual::kMouthRect.x0 + 1, visual::kMouthRect.y0 + 1, visual::kMouthRect.x1 - 1,
                           visual::kMouthRect.y1 - 1};

struct FaceParts {
  std::array<Box, 2> eyes;  // left, right
  Box mouth;
};

// The two eyes inside kEyeInside: on each half the largest patch that stands
// out from the skin around it without touching the rectangle's sides (hair
// does). Nothing when either is not clear.
std::optional<std::array<Box, 2>> find_eyes(const visual::PngPicture& face);

// The lips inside kMouthInside: the patch that stands out from the skin.
std::optional<Box> find_mouth(const visual::PngPicture& face);

// The face with the upper lids lowered: 0.5 half closed, 1 closed.
visual::PngPicture lower_lids(const visual::PngPicture& face, const std::array<Box, 2>& eyes, double closed);

// The face with the lips parted: 0.5 half open, 1 open, as a mouth opens to
// speak, the gap the dark inside of the mouth.
visual::PngPicture part_lips(const visual::PngPicture& face, const Box& mouth, double open);

}  // namespace board
