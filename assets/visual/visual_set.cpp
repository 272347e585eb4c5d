#include "assets/visual/visual_set.h"

#include <stdexcept>

#include "assets/visual/glyphs.h"
#include "assets/visual/portrait.h"
#include "assets/visual/quantize.h"

namespace visual {
namespace {

// Colours of the art other than the font: chosen from the whole picture, then
// a ramp of the skin alone in entries the picture left free.
constexpr int kArtColours = 154, kSkinRamp = 48;

constexpr double kLid[4] = {0, 0.0, 0.5, 1.0};   // frames 1..3: open, half closed, closed
constexpr double kJaw[4] = {0, 0.0, 0.45, 1.0};  // closed, slightly open, open

struct Frame {
  Rect r;
  std::vector<Rgb> rgb;
};

// The sheet columns each frame occupies (the copied width and, for some
// frames, one column more that the show never copies).
constexpr int kEyeFrameW[4] = {0, 95, 95, 94};
constexpr int kMouthFrameW[4] = {0, 38, 39, 39};

Rect frame_rect(const Rect& base, int width) { return {base.x0, base.y0, base.x0 + width - 1, base.y1}; }

// Puts the pixels of a quantized rect (width w) into the sheet at (col, row).
void blit(std::vector<uint8_t>& sheet, const std::vector<uint8_t>& px, int w, int h, int col, int row) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) sheet[(row + y) * 320 + col + x] = px[y * w + x];
}

// The moving frames take the picture's pixels on the border ring of their
// rect (over the copied width), so a frame always meets the picture.
void match_ring(const std::vector<uint8_t>& face, std::vector<uint8_t>* screen, const Rect& r, int copy_w) {
  for (int y = r.y0; y <= r.y1; ++y)
    for (int x = r.x0; x < r.x0 + copy_w; ++x) {
      const bool ring = y == r.y0 || y == r.y1 || x == r.x0 || x == r.x0 + copy_w - 1;
      if (ring) (*screen)[y * 320 + x] = face[y * 320 + x];
    }
}

std::vector<uint8_t> cut(const std::vector<uint8_t>& screen, const Rect& r) {
  std::vector<uint8_t> v;
  for (int y = r.y0; y <= r.y1; ++y)
    for (int x = r.x0; x <= r.x1; ++x) v.push_back(screen[y * 320 + x]);
  return v;
}

// The generator's frames must already meet the picture on their border ring.
void check_ring(const std::vector<uint8_t>& screen, const std::vector<uint8_t>& px, const Rect& r, int copy_w) {
  const int w = r.width();
  for (int y = r.y0; y <= r.y1; ++y)
    for (int x = r.x0; x < r.x0 + copy_w; ++x) {
      const bool ring = y == r.y0 || y == r.y1 || x == r.x0 || x == r.x0 + copy_w - 1;
      if (ring && px[(y - r.y0) * w + (x - r.x0)] != screen[y * 320 + x])
        throw std::logic_error("a face frame differs from the picture on its border");
    }
}

// Puts the pixels of a rect at screen position (r.x0, r.y0) into a screen.
void paste(std::vector<uint8_t>* screen, const std::vector<uint8_t>& px, const Rect& r) {
  for (int y = r.y0; y <= r.y1; ++y)
    for (int x = r.x0; x <= r.x1; ++x) (*screen)[y * 320 + x] = px[(y - r.y0) * r.width() + (x - r.x0)];
}

}  // namespace

int font_cell_origin(char c) {
  for (int i = 0; i < 40; ++i)
    if (kCellChars[i] == c) return 6720 * (i / 10) + kDestx[i % 10 + 1];
  throw std::logic_error(std::string("no font cell for '") + c + "'");
}

std::vector<uint8_t> face_sheet(const FaceScreens& screens) {
  std::vector<uint8_t> sheet(kFrameBytes, 0);
  const std::vector<uint8_t>& face = screens[kFace];
  for (int f = 1; f <= 3; ++f) {
    std::vector<uint8_t> eyes = screens[f == 1 ? kFace : f == 2 ? kEyesHalf : kEyesClosed];
    std::vector<uint8_t> mouth = screens[f == 1 ? kFace : f == 2 ? kMouthHalf : kMouthOpen];
    const Rect er = frame_rect(kEyeRect, kEyeFrameW[f]), mr = frame_rect(kMouthRect, kMouthFrameW[f]);
    match_ring(face, &eyes, er, kEyeCopyW);
    match_ring(face, &mouth, mr, kMouthCopyW);
    blit(sheet, cut(eyes, er), er.width(), kEyeRows, kEyeFrameCol[f], 0);
    blit(sheet, cut(mouth, mr), mr.width(), kMouthRows, kMouthFrameCol[f], kMouthSheetRow);
  }
  return sheet;
}

std::vector<uint8_t> font_sheet() {
  // Glyph pixel (x, y), both from 1, at origin + 320 y + x.
  std::vector<uint8_t> font(kFontBytes, 0);
  for (int i = 0; i < 40; ++i) {
    const Glyph g = draw_glyph(kCellChars[i]);
    const int origin = font_cell_origin(kCellChars[i]);
    for (int y = 1; y <= kGlyphH; ++y)
      for (int x = 1; x <= kGlyphW; ++x) font[origin + 320 * y + x] = g[(y - 1) * kGlyphW + (x - 1)];
  }
  return font;
}

void put_font_colours(std::vector<uint8_t>* pal) {
  for (int i = 0; i < 6; ++i) {
    (*pal)[3 * (kSteelDark + i)] = kFontColours[i].r;
    (*pal)[3 * (kSteelDark + i) + 1] = kFontColours[i].g;
    (*pal)[3 * (kSteelDark + i) + 2] = kFontColours[i].b;
  }
}

VisualSet make_visual_set() {
  // Render the picture and the moving frames in full colour.
  const Rect screen{0, 0, kScreenW - 1, kScreenH - 1};
  const std::vector<Rgb> picture_rgb = render_portrait({}, screen);
  Frame eyes[4], mouths[4];
  std::vector<Rgb> all = picture_rgb;
  for (int f = 2; f <= 3; ++f) {
    eyes[f].r = frame_rect(kEyeRect, kEyeFrameW[f]);
    eyes[f].rgb = render_portrait({kLid[f], 0.0}, eyes[f].r);
    mouths[f].r = frame_rect(kMouthRect, kMouthFrameW[f]);
    mouths[f].rgb = render_portrait({0.0, kJaw[f]}, mouths[f].r);
    all.insert(all.end(), eyes[f].rgb.begin(), eyes[f].rgb.end());
    all.insert(all.end(), mouths[f].rgb.begin(), mouths[f].rgb.end());
  }

  // One palette for everything: the art's colours, then the font's six.
  Palette pal = build_palette(all, kArtColours);
  add_skin_ramp(&pal, picture_rgb, kSkinRamp);
  if (pal.count > kMaxPictureIndex) throw std::logic_error("too many picture colours");

  VisualSet s;
  s.pal.assign(pal.dac.begin(), pal.dac.end());
  put_font_colours(&s.pal);
  s.picture = quantize(pal, picture_rgb, 0, 0, kScreenW);

  // The five pictures: the face, and the face with each changed part in.
  for (auto& scr : s.screens) scr = s.picture;
  for (int f = 2; f <= 3; ++f) {
    const auto e = quantize(pal, eyes[f].rgb, eyes[f].r.x0, eyes[f].r.y0, eyes[f].r.width());
    check_ring(s.picture, e, eyes[f].r, kEyeCopyW);
    paste(&s.screens[f == 2 ? kEyesHalf : kEyesClosed], e, eyes[f].r);
    const auto m = quantize(pal, mouths[f].rgb, mouths[f].r.x0, mouths[f].r.y0, mouths[f].r.width());
    check_ring(s.picture, m, mouths[f].r, kMouthCopyW);
    paste(&s.screens[f == 2 ? kMouthHalf : kMouthOpen], m, mouths[f].r);
  }
  s.frame = face_sheet(s.screens);
  s.font = font_sheet();
  return s;
}

std::vector<uint8_t> composed_screen(const VisualSet& s, int eye, int mouth, const std::vector<std::string>& rows) {
  std::vector<uint8_t> scr = s.picture;
  for (int y = 0; y < kEyeRows; ++y)
    for (int x = 0; x < kEyeCopyW; ++x)
      scr[(kEyeRect.y0 + y) * 320 + kEyeRect.x0 + x] = s.frame[y * 320 + kEyeFrameCol[eye] + x];
  for (int y = 0; y < kMouthRows; ++y)
    for (int x = 0; x < kMouthCopyW; ++x)
      scr[(kMouthRect.y0 + y) * 320 + kMouthRect.x0 + x] =
          s.frame[(kMouthSheetRow + y) * 320 + kMouthFrameCol[mouth] + x];
  {
    for (int row = 0; row < static_cast<int>(rows.size()) && row < 2; ++row) {
      const std::string& text = rows[row];
      const int base = row == 0 ? kTextRow1 : kTextRow2;
      for (int k = 1; k <= 10; ++k) {
        const char c = text[k - 1];
        if (c == ' ') continue;
        const int origin = font_cell_origin(c);
        for (int y = 1; y <= kGlyphH; ++y)
          for (int x = 1; x <= kGlyphW; ++x) {
            const uint8_t v = s.font[origin + 320 * y + x];
            if (v != 0) scr[(base + y) * 320 + kDestx[k] + x] = v;
          }
      }
    }
  }
  return scr;
}

}  // namespace visual
