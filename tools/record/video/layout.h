// Where the display's picture goes in a video frame: the largest 4:3 area
// that fits, centred, black around it, as the window shows it; each video
// pixel a copy of the nearest picture pixel, so edges stay sharp and no
// colour is made up.
//
// A picture row or column becomes a whole number of video rows or columns,
// all as near the same as the sizes allow. For video whose colour is stored
// at half resolution (4:2:0) those are whole 2 x 2 blocks wherever every
// picture pixel gets at least one block each way (a video at least twice the
// picture's size): no block then holds two picture pixels, and edges keep
// their colour. So 200 rows in 1080 lines are rows of 4 and 6 lines, 400 text
// rows rows of 2 and 4; in a smaller video, and in RGB video, rows differ by
// one line (200 rows in 300 lines: 1 and 2), and in 4:2:0 an edge inside a
// block shares its colour with the pixel beside it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/image.h"

namespace loader::video {

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

// The 4:3 area in a width x height frame (both even), with even edges.
Area picture_area(int width, int height);

// For each of `out` video columns (or rows), the picture column (or row) of
// `source` shown there. With pairs, video pixels go in twos (out even).
std::vector<int> nearest_map(int source, int out, bool pairs);

// Whether cells are whole 2 x 2 blocks for source picture pixels in out video pixels.
bool pairs_fit(int source, int out);

// A picture of one size placed in a frame of another.
struct Layout {
  int frame_width = 0, frame_height = 0;
  int source_width = 0, source_height = 0;
  Area area;
  std::vector<int> columns, rows;  // per video column and row of the area
};

// pairs: for 4:2:0 video (cells of whole blocks where they fit).
Layout make_layout(int source_width, int source_height, int frame_width, int frame_height, bool pairs);

// One plane of a frame: the picture's plane of source bytes (one byte a pixel,
// rows of source_stride) enlarged into the area, `outside` around it.
void fill_plane(const Layout& l, const uint8_t* source, int source_stride, uint8_t* out, int out_stride,
                uint8_t outside);

// A half-resolution plane (4:2:0 chroma) from a full-resolution picture plane:
// each value the mean of the four picture pixels its block shows.
void fill_half_plane(const Layout& l, const uint8_t* source, int source_stride, uint8_t* out, int out_stride,
                     uint8_t outside);

// The picture's RGB as 32-bit words 0x00RRGGBB (FFmpeg's 0RGB32), enlarged
// into the area, black around it; out_stride in bytes.
void fill_rgb_words(const Layout& l, const pc::Image& picture, uint8_t* out, int out_stride);

}  // namespace loader::video
