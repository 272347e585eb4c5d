#include "platform/screen/display.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/pc/character_rom.h"

namespace pc {
namespace {

struct TextLayout {
  int cols, rows, cell_w, cell_h;
  const unsigned char* font;  // cell_h bytes a glyph
};

// Both text modes show 400 lines of nine-dot cells, as the VGA does: 80x50
// is the 8x8 font in 9x8 cells.
TextLayout text_layout(int mode) {
  if (mode == kModeText50) return {80, 50, 9, 8, cp437_8x8};
  return {80, 25, 9, 16, cp437_8x16};
}

// The palette of n DAC entries, scaled to eight bits.
void dac_palette(const std::array<uint8_t, 768>& dac, int n, std::vector<uint8_t>* p) {
  p->resize(static_cast<size_t>(n) * 3);
  for (size_t i = 0; i < p->size(); ++i) (*p)[i] = dac_to_8bit(dac[i]);
}

// n mod period, for any sign of n.
int phase(int64_t n, int period) {
  const int64_t r = n % period;
  return static_cast<int>(r < 0 ? r + period : r);
}

// Mode 13h: each pixel is its DAC entry.
void render_vga(const Screen& s, IndexedImage* img) {
  img->index.assign(s.vga.begin(), s.vga.begin() + kVgaVisibleBytes);
  dac_palette(s.dac, 256, &img->palette);
}

// Row bits of one glyph line, the leftmost pixel in bit cell_w - 1. In 9-dot
// cells the line-drawing range 0xC0..0xDF repeats its eighth dot into the
// ninth, so horizontal lines join up; other characters leave it blank.
unsigned line_bits(const TextLayout& t, uint8_t ch, int line) {
  const unsigned b = t.font[ch * t.cell_h + line];
  return b << 1 | (ch >= 0xC0 && ch <= 0xDF ? b & 1 : 0);
}

// Whether the cursor shows at this retrace count, in a cell of the screen.
bool cursor_shows(const Screen& s, const TextLayout& t, int64_t retrace_count) {
  return phase(retrace_count, 16) < 8 && s.cursor_col >= 0 && s.cursor_col < t.cols && s.cursor_row >= 0 &&
         s.cursor_row < t.rows;
}

// A block of cells: first and last column and row.
struct Cells {
  int col0, col1, row0, row1;
};
Cells cells_of(const TextLayout& t, const Area& a) {
  return {a.x / t.cell_w, (a.x + a.w - 1) / t.cell_w, a.y / t.cell_h, (a.y + a.h - 1) / t.cell_h};
}

// Draws a block of a text screen's cells (with the cursor when it is in it):
// put(pixel, colour) stores one of the first 16 DAC entries at a pixel of the
// stride-wide picture.
template <class Put>
void draw_cells(const Screen& s, int64_t retrace_count, bool show_cursor, const Cells& c, size_t stride, Put put) {
  const TextLayout t = text_layout(s.mode);
  const bool blink_off = phase(retrace_count, 32) >= 16;
  for (int row = c.row0; row <= c.row1; ++row) {
    for (int col = c.col0; col <= c.col1; ++col) {
      const size_t cell = (static_cast<size_t>(row) * t.cols + col) * 2;
      const uint8_t ch = s.text[cell], attr = s.text[cell + 1];
      const uint8_t bg = attr >> 4 & 7;
      const uint8_t fg = (attr & 0x80) && blink_off ? bg : attr & 15;
      size_t out = static_cast<size_t>(row) * t.cell_h * stride + static_cast<size_t>(col) * t.cell_w;
      for (int line = 0; line < t.cell_h; ++line, out += stride) {
        const unsigned bits = line_bits(t, ch, line);
        size_t p = out;
        for (int x = t.cell_w - 1; x >= 0; --x, ++p) put(p, bits >> x & 1 ? fg : bg);
      }
    }
  }

  if (!show_cursor || !cursor_shows(s, t, retrace_count)) return;
  if (s.cursor_col < c.col0 || s.cursor_col > c.col1 || s.cursor_row < c.row0 || s.cursor_row > c.row1) return;
  const int top = s.cursor_top, bottom = std::min<int>(s.cursor_bottom, t.cell_h - 1);
  const size_t cell = (static_cast<size_t>(s.cursor_row) * t.cols + s.cursor_col) * 2;
  const uint8_t fg = s.text[cell + 1] & 15;
  for (int line = top; line <= bottom; ++line) {
    const size_t out =
        (static_cast<size_t>(s.cursor_row) * t.cell_h + line) * stride + static_cast<size_t>(s.cursor_col) * t.cell_w;
    for (int x = 0; x < t.cell_w; ++x) put(out + x, fg);
  }
}

// Text modes: each pixel is one of the first 16 DAC entries.
void render_text(const Screen& s, int64_t retrace_count, bool show_cursor, IndexedImage* img) {
  const TextLayout t = text_layout(s.mode);
  img->index.resize(static_cast<size_t>(img->width) * img->height);
  dac_palette(s.dac, 16, &img->palette);
  uint8_t* index = img->index.data();
  draw_cells(s, retrace_count, show_cursor, Cells{0, t.cols - 1, 0, t.rows - 1}, static_cast<size_t>(img->width),
             [index](size_t p, uint8_t colour) { index[p] = colour; });
}

// Pixels of `bytes` bytes from a picture of src_w x src_h into one of
// width x height, each from the nearest source pixel.
void scale_pixels(const uint8_t* src, int src_w, int src_h, uint8_t* out, int width, int height, size_t bytes) {
  std::vector<size_t> from_x(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) from_x[x] = static_cast<size_t>(static_cast<int64_t>(x) * src_w / width) * bytes;
  const size_t row_bytes = static_cast<size_t>(width) * bytes;
  int made_from = -1;  // the source row of the row made last
  for (int y = 0; y < height; ++y) {
    const int sy = static_cast<int>(static_cast<int64_t>(y) * src_h / height);
    uint8_t* row = out + static_cast<size_t>(y) * row_bytes;
    if (sy == made_from) {  // a repeated source row: copy the row made from it
      std::memcpy(row, row - row_bytes, row_bytes);
      continue;
    }
    const uint8_t* in = src + static_cast<size_t>(sy) * src_w * bytes;
    if (bytes == 1) {
      for (int x = 0; x < width; ++x) row[x] = in[from_x[x]];
    } else {
      for (int x = 0; x < width; ++x) std::memcpy(row + x * bytes, in + from_x[x], bytes);
    }
    made_from = sy;
  }
}

}  // namespace

Screen snapshot(const Machine& m) {
  Screen s;
  snapshot(m, &s);
  return s;
}

void snapshot(const Machine& m, Screen* s) {
  s->mode = m.mode;
  std::copy_n(m.vga.begin(), kVgaVisibleBytes, s->vga.begin());
  s->dac = m.dac;
  s->text = m.text;
  s->cursor_col = m.cursor_col;
  s->cursor_row = m.cursor_row;
  s->cursor_top = m.cursor_top;
  s->cursor_bottom = m.cursor_bottom;
}

bool same_picture(const Screen& a, int64_t retrace_a, const Screen& b, int64_t retrace_b) {
  if (a.mode != b.mode || a.dac != b.dac) return false;
  if (a.mode == kModeVga) return a.vga == b.vga;
  return a.text == b.text && a.cursor_col == b.cursor_col && a.cursor_row == b.cursor_row &&
         a.cursor_top == b.cursor_top && a.cursor_bottom == b.cursor_bottom &&
         phase(retrace_a, 16) / 8 == phase(retrace_b, 16) / 8 && phase(retrace_a, 32) / 16 == phase(retrace_b, 32) / 16;
}

int64_t same_picture_through(const Screen& s, int64_t retrace) {
  if (s.mode == kModeVga) return kNoEnd;
  return retrace - phase(retrace, 8) + 7;
}

void to_pixel_words(const Image& img, const PixelWord& word, uint32_t* out) {
  const uint8_t* in = img.rgb.data();
  const uint8_t* const end = in + img.rgb.size();
  for (; in != end; in += 3, ++out)
    *out = uint32_t{in[0]} << word.red_shift | uint32_t{in[1]} << word.green_shift |
           uint32_t{in[2]} << word.blue_shift | word.rest;
}

int native_width(int mode) {
  if (mode == kModeVga) return 320;
  const TextLayout t = text_layout(mode);
  return t.cols * t.cell_w;
}

int native_height(int mode) {
  if (mode == kModeVga) return 200;
  const TextLayout t = text_layout(mode);
  return t.rows * t.cell_h;
}

Image scale_nearest(const Image& src, int width, int height) {
  Image out;
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<size_t>(width) * height * 3);
  scale_pixels(src.rgb.data(), src.width, src.height, out.rgb.data(), width, height, 3);
  return out;
}

IndexedImage scale_nearest(const IndexedImage& src, int width, int height) {
  IndexedImage out;
  out.width = width;
  out.height = height;
  out.index.resize(static_cast<size_t>(width) * height);
  scale_pixels(src.index.data(), src.width, src.height, out.index.data(), width, height, 1);
  out.palette = src.palette;
  return out;
}

IndexedImage render_indexed(const Screen& s, int64_t retrace_count, bool show_cursor) {
  IndexedImage img;
  img.width = native_width(s.mode);
  img.height = native_height(s.mode);
  if (s.mode == kModeVga) render_vga(s, &img);
  else render_text(s, retrace_count, show_cursor, &img);
  return img;
}

Image to_rgb(const IndexedImage& img) {
  Image out;
  out.width = img.width;
  out.height = img.height;
  out.rgb.resize(img.index.size() * 3);
  uint8_t* p = out.rgb.data();
  for (const uint8_t i : img.index) {
    std::memcpy(p, &img.palette[i * 3], 3);
    p += 3;
  }
  return out;
}

Image render(const Screen& s, int64_t retrace_count, bool show_cursor) {
  return to_rgb(render_indexed(s, retrace_count, show_cursor));
}

Area whole_picture(int mode) { return Area{0, 0, native_width(mode), native_height(mode)}; }

namespace {

// Runs of changed pixels closer than this are drawn as one: drawing the few
// pixels between costs less than another rectangle.
constexpr int kJoinGap = 8;

// Mode 13h, the same colours: the runs of pixels whose index changed.
void changed_pixels(const Screen& a, const Screen& b, std::vector<Area>* out) {
  for (int y = 0; y < 200; ++y) {
    const uint8_t* ra = &a.vga[static_cast<size_t>(y) * 320];
    const uint8_t* rb = &b.vga[static_cast<size_t>(y) * 320];
    if (std::memcmp(ra, rb, 320) == 0) continue;
    int run_start = -1, run_end = -1;  // the run being gathered, its last pixel
    for (int x = 0; x < 320;) {
      // Eight pixels at a time past what stayed.
      if (x % 8 == 0 && x + 8 <= 320 && std::memcmp(ra + x, rb + x, 8) == 0) {
        x += 8;
        continue;
      }
      if (ra[x] != rb[x]) {
        if (run_start >= 0 && x - run_end > kJoinGap) {
          out->push_back(Area{run_start, y, run_end - run_start + 1, 1});
          run_start = -1;
        }
        if (run_start < 0) run_start = x;
        run_end = x;
      }
      ++x;
    }
    out->push_back(Area{run_start, y, run_end - run_start + 1, 1});
  }
}

// Mode 13h with other colours: in each row, from the first to the last pixel
// whose index or colour changed (in a fade or a wipe nearly all of them).
void changed_colours(const Screen& a, const Screen& b, std::vector<Area>* out) {
  std::array<uint32_t, 256> ca{}, cb{};
  for (int i = 0; i < 256; ++i) {
    ca[i] = uint32_t{a.dac[i * 3]} << 16 | uint32_t{a.dac[i * 3 + 1]} << 8 | a.dac[i * 3 + 2];
    cb[i] = uint32_t{b.dac[i * 3]} << 16 | uint32_t{b.dac[i * 3 + 1]} << 8 | b.dac[i * 3 + 2];
  }
  for (int y = 0; y < 200; ++y) {
    const uint8_t* ra = &a.vga[static_cast<size_t>(y) * 320];
    const uint8_t* rb = &b.vga[static_cast<size_t>(y) * 320];
    const auto same = [&](int x) { return ra[x] == rb[x] && ca[ra[x]] == cb[rb[x]]; };
    int first = 0, last = 319;
    while (first < 320 && same(first)) ++first;
    if (first == 320) continue;
    while (same(last)) --last;
    out->push_back(Area{first, y, last - first + 1, 1});
  }
}

void changed_cells(const Screen& a, int64_t retrace_a, const Screen& b, int64_t retrace_b, std::vector<Area>* out) {
  const TextLayout t = text_layout(b.mode);
  const bool blink_turned = phase(retrace_a, 32) / 16 != phase(retrace_b, 32) / 16;
  const bool shows_a = cursor_shows(a, t, retrace_a), shows_b = cursor_shows(b, t, retrace_b);
  const bool moved = a.cursor_col != b.cursor_col || a.cursor_row != b.cursor_row || a.cursor_top != b.cursor_top ||
                     a.cursor_bottom != b.cursor_bottom;
  const bool cursor_changed = moved || shows_a != shows_b;
  for (int row = 0; row < t.rows; ++row) {
    int first = t.cols, last = -1;
    const auto add = [&](int col) {
      first = std::min(first, col);
      last = std::max(last, col);
    };
    for (int col = 0; col < t.cols; ++col) {
      const size_t cell = (static_cast<size_t>(row) * t.cols + col) * 2;
      const bool differs = a.text[cell] != b.text[cell] || a.text[cell + 1] != b.text[cell + 1];
      if (differs || (blink_turned && (b.text[cell + 1] & 0x80))) add(col);
    }
    if (cursor_changed) {
      if (shows_a && a.cursor_row == row) add(a.cursor_col);
      if (shows_b && b.cursor_row == row) add(b.cursor_col);
    }
    if (last >= 0) out->push_back(Area{first * t.cell_w, row * t.cell_h, (last - first + 1) * t.cell_w, t.cell_h});
  }
}

}  // namespace

void changed_areas(const Screen& a, int64_t retrace_a, const Screen& b, int64_t retrace_b, std::vector<Area>* out) {
  out->clear();
  if (a.mode != b.mode) {
    out->push_back(whole_picture(b.mode));
  } else if (b.mode == kModeVga) {
    if (a.dac == b.dac) changed_pixels(a, b, out);
    else changed_colours(a, b, out);
  } else if (!std::equal(a.dac.begin(), a.dac.begin() + 48, b.dac.begin())) {
    out->push_back(whole_picture(b.mode));
  } else {
    changed_cells(a, retrace_a, b, retrace_b, out);
  }
}

void render_areas(const Screen& s, int64_t retrace_count, const std::vector<Area>& areas, IndexedImage* img,
                  bool show_cursor) {
  const int w = native_width(s.mode), h = native_height(s.mode);
  const Area whole = whole_picture(s.mode);
  const Area* first = areas.data();
  size_t count = areas.size();
  if (img->width != w || img->height != h || img->index.size() != static_cast<size_t>(w) * h) {
    img->width = w;
    img->height = h;
    img->index.assign(static_cast<size_t>(w) * h, 0);
    first = &whole;
    count = 1;
  }
  dac_palette(s.dac, s.mode == kModeVga ? 256 : 16, &img->palette);
  uint8_t* index = img->index.data();
  for (size_t i = 0; i < count; ++i) {
    Area a = first[i];
    a.w = std::min(a.x + a.w, w) - std::max(a.x, 0);
    a.h = std::min(a.y + a.h, h) - std::max(a.y, 0);
    a.x = std::max(a.x, 0);
    a.y = std::max(a.y, 0);
    if (a.w <= 0 || a.h <= 0) continue;
    if (s.mode == kModeVga) {
      for (int y = a.y; y < a.y + a.h; ++y) {
        const size_t from = static_cast<size_t>(y) * 320 + a.x;
        std::memcpy(index + from, &s.vga[from], static_cast<size_t>(a.w));
      }
      continue;
    }
    draw_cells(s, retrace_count, show_cursor, cells_of(text_layout(s.mode), a), static_cast<size_t>(w),
               [index](size_t p, uint8_t colour) { index[p] = colour; });
  }
}

}  // namespace pc
