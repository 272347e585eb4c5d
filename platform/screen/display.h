// What the monitor shows: a snapshot of the display state taken at a retrace,
// turned into RGB pixels at the mode's native size (320x200 in mode 13h,
// 720x400 with 9x16 cells in 80x25 text and with 9x8 cells in 80x50).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/image.h"
#include "platform/pc/pc.h"

namespace pc {

// The display's pictures are the host's plain images.
using host::Image;
using host::IndexedImage;

struct Screen {
  int mode = kModeText25;
  std::array<uint8_t, kVgaVisibleBytes> vga{};
  std::array<uint8_t, 768> dac{};
  std::array<uint8_t, kTextBufferBytes> text{};
  int cursor_col = 0, cursor_row = 0;
  uint8_t cursor_top = 13, cursor_bottom = 14;
};

Screen snapshot(const Machine& m);
void snapshot(const Machine& m, Screen* out);

// Whether two screens, at their retrace counts, give the same picture: the
// mode's memory and colours, and in text modes the cursor and the blink
// phases too.
bool same_picture(const Screen& a, int64_t retrace_a, const Screen& b, int64_t retrace_b);
// The last retrace count, from retrace on, up to which s stays one picture:
// in text modes the end of the cursor phase (they change every eighth
// retrace), in mode 13h none (kNoEnd).
constexpr int64_t kNoEnd = INT64_MAX;
int64_t same_picture_through(const Screen& s, int64_t retrace);

// Six-bit DAC value to eight bits: (v << 2) | (v >> 4), the top bits repeated
// below. The DAC's output is linear, v/63 of full scale, so the exact value is
// (v*255+31)/63; this is within 1 of it everywhere and differs at ten values
// (11..15 one lower, 48..52 one higher). Kept because every recorded frame is
// defined by it, and 0, 21, 42 and 63, the standard text colours, agree.
constexpr uint8_t dac_to_8bit(uint8_t v) { return static_cast<uint8_t>((v & 63) << 2 | (v & 63) >> 4); }

// The picture at four bytes a pixel, each a 32-bit word with red, green and
// blue at their shifts and `rest` in the bits they leave.
struct PixelWord {
  int red_shift, green_shift, blue_shift;
  uint32_t rest;
};
// 0x00RRGGBB: the window's texture format.
constexpr PixelWord kXrgb{16, 8, 0, 0};
// 0xFFBBGGRR: in little-endian memory the bytes red, green, blue, 255.
constexpr PixelWord kRgbaLittleEndian{0, 8, 16, 0xFF000000u};
// img's pixels as words, row by row (out has width * height of them).
void to_pixel_words(const Image& img, const PixelWord& word, uint32_t* out);

// Native size of a mode's picture.
int native_width(int mode);
int native_height(int mode);

// The picture at a given retrace count: text blink (attribute bit 7) shows in
// the first 16 of every 32 retraces, the cursor in the first 8 of every 16.
// With show_cursor false the cursor is never drawn.
Image render(const Screen& s, int64_t retrace_count, bool show_cursor = true);
// The same picture as palette indices: in mode 13h the 256 DAC entries, in
// the text modes the first 16 (the display never shows more colours).
IndexedImage render_indexed(const Screen& s, int64_t retrace_count, bool show_cursor = true);
// An indexed picture's colours, pixel by pixel.
Image to_rgb(const IndexedImage& img);

// A rectangle of a mode's picture, in its native pixels.
struct Area {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};
Area whole_picture(int mode);

// Where the picture of b at retrace_b differs from that of a at retrace_a,
// as rectangles that cover every pixel whose colour or palette index changed
// (so an indexed picture drawn again in them is the whole drawing), in rows
// from the top: in mode 13h the runs of changed pixels in each row (runs a
// few pixels apart joined) and, when colours changed, each row from its
// first to its last changed pixel; in text modes each row of cells from its
// first to its last changed cell (a cell that blinks, when the blink turns;
// the cursor's cells, when it moves or blinks); the whole picture when the
// mode or the text colours changed; none when nothing did.
void changed_areas(const Screen& a, int64_t retrace_a, const Screen& b, int64_t retrace_b, std::vector<Area>* out);

// Draws those areas of the picture (render_indexed's) into img and gives img
// the screen's colours; an img of another size is made anew at the native
// size and drawn whole.
void render_areas(const Screen& s, int64_t retrace_count, const std::vector<Area>& areas, IndexedImage* img,
                  bool show_cursor = true);

// The picture resized to width x height, each pixel taken from the nearest
// source pixel (sharp edges, no new colours).
Image scale_nearest(const Image& src, int width, int height);
IndexedImage scale_nearest(const IndexedImage& src, int width, int height);

}  // namespace pc
