// Where the display's picture goes in a video frame: the largest 4:3 area
// that fits, centred, black around it, as the window shows it; each video
// pixel a copy of the nearest picture pixel, so edges stay sharp and no
// colour is made up.
//
// A picture row or column becomes a whole number of video rows or columns,
// differing by one at most (200 rows in 1080 lines: 5 and 6 lines), the same
// in every container: a lossy video is the lossless one of its size, coded.
// In 4:2:0 video an edge that falls inside a 2 x 2 colour block shares that
// block's colour with the pixel beside it. (Whole blocks for every picture
// pixel would make rows of 4 and 6 lines at 1080, of 2 and 4 at 480: rows
// twice as high as their neighbours, for an edge colour that players blur
// anyway when they enlarge the colour planes.)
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
// `source` shown there.
std::vector<int> nearest_map(int source, int out);

// A picture of one size placed in a frame of another.
struct Layout {
  int frame_width = 0, frame_height = 0;
  int source_width = 0, source_height = 0;
  Area area;
  std::vector<int> columns, rows;  // per video column and row of the area
};

// fill: the picture takes the whole frame, whose pixels players show at
// 4:3 through their aspect (native video), not the largest 4:3 area of it.
Layout make_layout(int source_width, int source_height, int frame_width, int frame_height, bool fill = false);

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
void fill_rgb_words(const Layout& l, const host::Image& picture, uint8_t* out, int out_stride);

}  // namespace loader::video
