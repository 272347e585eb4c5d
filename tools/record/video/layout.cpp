/*
 * Places a picture in a video frame. make_layout() chooses the area and works out once which
 * picture column and row each of its columns and rows shows; the fill functions then follow those
 * maps for every picture. Each paints the surround and then the area, and copies the row before
 * when it came from the same picture rows. The source and output buffers must have the sizes the
 * layout was made for.
 */
#include "tools/record/video/layout.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace loader::video {

Area picture_area(int width, int height) {
  // As wide as the frame, or as high; even sizes and edges.
  int w = width, h = width * 3 / 4;
  // In a 1920x1080 frame the full width would need 1440 lines, so the height rules: the area is
  // 1440x1080 at x 240.
  if (h > height) {
    h = height;
    w = height * 4 / 3;
  }
  w &= ~1;
  h &= ~1;
  // Rounding an edge down can leave the right or lower margin wider: in 854x480 the area is 640
  // wide at x 106, with 108 columns after it.
  return {((width - w) / 2) & ~1, ((height - h) / 2) & ~1, w, h};
}

std::vector<int> nearest_map(int source, int out) {
  std::vector<int> map(static_cast<size_t>(std::max(out, 0)));
  for (int i = 0; i < out; ++i) map[i] = static_cast<int>(static_cast<int64_t>(i) * source / out);
  return map;
}

Layout make_layout(int source_width, int source_height, int frame_width, int frame_height, bool fill) {
  Layout l;
  l.frame_width = frame_width;
  l.frame_height = frame_height;
  l.source_width = source_width;
  l.source_height = source_height;
  l.area = fill ? Area{0, 0, frame_width, frame_height} : picture_area(frame_width, frame_height);
  l.columns = nearest_map(source_width, l.area.width);
  l.rows = nearest_map(source_height, l.area.height);
  return l;
}

namespace {

// Cells of one element type: rows outside the area and the sides of the rows
// inside it get `outside`, the area the picture's pixels.
template <typename T>
void fill_cells(const Layout& l, const T* source, int source_stride, uint8_t* out, int out_stride, T outside) {
  const Area& a = l.area;
  // out_stride counts bytes but source_stride counts elements of T, so the output row is found in
  // bytes before the cast.
  auto row_at = [&](int y) { return reinterpret_cast<T*>(out + static_cast<std::ptrdiff_t>(y) * out_stride); };
  for (int y = 0; y < l.frame_height; ++y) {
    T* row = row_at(y);
    if (y < a.y || y >= a.y + a.height) {
      std::fill(row, row + l.frame_width, outside);
    } else {
      std::fill(row, row + a.x, outside);
      std::fill(row + a.x + a.width, row + l.frame_width, outside);
    }
  }
  // No picture row is -1, so the first row is always made from the source. Since the map never
  // goes back, comparing with the last row made is enough.
  int made_from = -1;
  const T* made = nullptr;
  for (int y = 0; y < a.height; ++y) {
    T* row = row_at(a.y + y) + a.x;
    const int sy = l.rows[y];
    if (sy == made_from) {  // the row before shows the same picture row
      std::memcpy(row, made, static_cast<size_t>(a.width) * sizeof(T));
      continue;
    }
    const T* in = source + static_cast<std::ptrdiff_t>(sy) * source_stride;
    for (int x = 0; x < a.width; ++x) row[x] = in[l.columns[x]];
    made_from = sy;
    made = row;
  }
}

// Rows outside the area, and the sides of the rows inside it.
void fill_outside(int area_x, int area_y, int area_w, int area_h, int w, int h, uint8_t* out, int stride,
                  uint8_t value) {
  for (int y = 0; y < h; ++y) {
    uint8_t* row = out + static_cast<std::ptrdiff_t>(y) * stride;
    if (y < area_y || y >= area_y + area_h) {
      std::memset(row, value, static_cast<size_t>(w));
    } else {
      std::memset(row, value, static_cast<size_t>(area_x));
      std::memset(row + area_x + area_w, value, static_cast<size_t>(w - area_x - area_w));
    }
  }
}

}  // namespace

void fill_plane(const Layout& l, const uint8_t* source, int source_stride, uint8_t* out, int out_stride,
                uint8_t outside) {
  fill_cells<uint8_t>(l, source, source_stride, out, out_stride, outside);
}

void fill_half_plane(const Layout& l, const uint8_t* source, int source_stride, uint8_t* out, int out_stride,
                     uint8_t outside) {
  const Area& a = l.area;
  // The area's even sizes and edges make these halves exact, and keep 2 * y + 1 and 2 * x + 1
  // inside the maps.
  const int w = a.width / 2, h = a.height / 2;
  fill_outside(a.x / 2, a.y / 2, w, h, l.frame_width / 2, l.frame_height / 2, out, out_stride, outside);
  int made_from0 = -1, made_from1 = -1;
  const uint8_t* made = nullptr;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = out + static_cast<std::ptrdiff_t>(a.y / 2 + y) * out_stride + a.x / 2;
    const int s0 = l.rows[2 * y], s1 = l.rows[2 * y + 1];
    if (s0 == made_from0 && s1 == made_from1) {
      std::memcpy(row, made, static_cast<size_t>(w));
      continue;
    }
    const uint8_t* r0 = source + static_cast<std::ptrdiff_t>(s0) * source_stride;
    const uint8_t* r1 = source + static_cast<std::ptrdiff_t>(s1) * source_stride;
    for (int x = 0; x < w; ++x) {
      const int c0 = l.columns[2 * x], c1 = l.columns[2 * x + 1];
      // The sum is taken in int, so four bytes cannot overflow; adding 2 rounds to the nearest: a
      // sum of 43 gives 11, not 10.
      row[x] = static_cast<uint8_t>((r0[c0] + r0[c1] + r1[c0] + r1[c1] + 2) / 4);
    }
    made_from0 = s0;
    made_from1 = s1;
    made = row;
  }
}

void fill_rgb_words(const Layout& l, const host::Image& picture, uint8_t* out, int out_stride) {
  std::vector<uint32_t> words(static_cast<size_t>(picture.width) * picture.height);
  const uint8_t* in = picture.rgb.data();
  for (uint32_t& w : words) {
    w = uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2];
    in += 3;
  }
  // The words are packed without gaps, so the source stride is the picture's width in words, not
  // bytes.
  fill_cells<uint32_t>(l, words.data(), picture.width, out, out_stride, 0);
}

}  // namespace loader::video
