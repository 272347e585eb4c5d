/*
 * Extracts an 8x8 bitmap font from an outline font, refusing any font whose shapes would not come
 * out exactly. ttf_cp437_8x8 opens the font with FreeType, derives the pixel size in font units
 * and the baseline row from its metrics, then handles codes 1 to 255 in turn. Each glyph is loaded
 * twice: unscaled, to prove its outline lies on the pixel grid, then rendered in monochrome and
 * copied into its cell. The first failure ends the run, leaving the glyphs done so far in the
 * output.
 */
#include "assets/fonts/ttf8x8.h"

#include <cstdio>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "assets/fonts/cp437_unicode.h"

namespace fontgen {
namespace {

constexpr int kCell = 8;

struct LibraryCloser {
  void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FaceCloser {
  void operator()(FT_Face f) const { FT_Done_Face(f); }
};

std::string glyph_name(int code) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "U+%04X (code page 437 0x%02X)", static_cast<unsigned>(kCp437ToUnicode[code]), code);
  return buf;
}

// Outline in font units: every point an on-curve pixel corner, every edge
// horizontal or vertical.
bool on_grid(const FT_Outline& o, long unit) {
  int first = 0;
  for (int c = 0; c < o.n_contours; ++c) {
    // contours holds the index of each contour's last point, so the next contour starts one after
    // it.
    const int last = o.contours[c];
    for (int i = first; i <= last; ++i) {
      const FT_Vector p = o.points[i];
      // The last point joins back to the first, so the closing edge is checked too.
      const FT_Vector q = o.points[i == last ? first : i + 1];
      if (FT_CURVE_TAG(o.tags[i]) != FT_CURVE_TAG_ON) return false;
      if (p.x % unit != 0 || p.y % unit != 0) return false;
      // An edge that changes both x and y is slanted.
      if (p.x != q.x && p.y != q.y) return false;
    }
    first = last + 1;
  }
  return true;
}

bool render_glyph(FT_Face face, int code, int baseline, long unit, uint8_t* rows, std::string* error) {
  const FT_UInt index = FT_Get_Char_Index(face, kCp437ToUnicode[code]);
  if (index == 0) {
    *error = "no glyph for " + glyph_name(code);
    return false;
  }
  // Without scaling, coordinates stay whole font units, so the grid test is exact. The scaled load
  // further down replaces this outline in the same glyph slot.
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    *error = "cannot load the outline of " + glyph_name(code);
    return false;
  }
  if (!on_grid(face->glyph->outline, unit) || face->glyph->advance.x != unit * kCell) {
    *error = "glyph " + glyph_name(code) + " is not drawn on the 8x8 pixel grid";
    return false;
  }
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) != 0 ||
      face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
    *error = "cannot render " + glyph_name(code);
    return false;
  }
  const FT_Bitmap& bm = face->glyph->bitmap;
  for (unsigned r = 0; r < bm.rows; ++r) {
    for (unsigned c = 0; c < bm.width; ++c) {
      // Pixels are packed from the high bit down: column 10 is bit 5 of byte 1 in its row.
      if (!(bm.buffer[r * bm.pitch + c / 8] >> (7 - c % 8) & 1)) continue;
      // bitmap_top counts rows upwards from the baseline to the bitmap's top row. With the
      // baseline at 7, a top of 7 puts row 0 at y = 0, and a top of 2 puts it at y = 5.
      const int y = baseline - face->glyph->bitmap_top + static_cast<int>(r);
      const int x = face->glyph->bitmap_left + static_cast<int>(c);
      if (x < 0 || x >= kCell || y < 0 || y >= kCell) {
        *error = "glyph " + glyph_name(code) + " reaches outside the 8x8 cell";
        return false;
      }
      // Bits are only ever added, so the rows must be zero beforehand.
      rows[y] |= static_cast<uint8_t>(0x80 >> x);
    }
  }
  return true;
}

}  // namespace

bool ttf_cp437_8x8(const std::string& path, std::array<uint8_t, 256 * 8>* out, std::string* error) {
  FT_Library raw_lib = nullptr;
  if (FT_Init_FreeType(&raw_lib) != 0) {
    *error = "cannot start FreeType";
    return false;
  }
  std::unique_ptr<FT_LibraryRec_, LibraryCloser> lib(raw_lib);
  FT_Face raw_face = nullptr;
  if (FT_New_Face(lib.get(), path.c_str(), 0, &raw_face) != 0) {
    *error = "cannot open or read the font";
    return false;
  }
  // Declared after lib so that it is destroyed first; closing the library also frees its faces,
  // and a later FT_Done_Face would use a dead one.
  std::unique_ptr<FT_FaceRec_, FaceCloser> face(raw_face);
  // One pixel is em / 8 font units; the cell runs from the ascender down to
  // the descender, so the baseline sits ascender / unit rows from the top.
  const long em = face->units_per_EM;
  // The em must divide by 8 for a pixel to be a whole number of font units.
  if (!FT_IS_SCALABLE(face.get()) || em <= 0 || em % kCell != 0) {
    *error = "not an outline font with an em of 8 pixels";
    return false;
  }
  const long unit = em / kCell;
  // The descender is negative below the baseline. With an em of 1024, ascender 896 and descender
  // -128 span 1024; a unit is 128, so the baseline is at 7.
  if (face->ascender % unit != 0 || face->ascender - face->descender != em) {
    *error = "ascender and descender do not span an 8-pixel cell";
    return false;
  }
  const int baseline = static_cast<int>(face->ascender / unit);
  // Sets the scale for the rendering load; the unscaled load ignores it.
  if (FT_Set_Pixel_Sizes(face.get(), kCell, kCell) != 0) {
    *error = "cannot set an 8-pixel size";
    return false;
  }
  out->fill(0);
  for (int code = 1; code < 256; ++code) {
    if (!render_glyph(face.get(), code, baseline, unit, out->data() + code * kCell, error)) return false;
  }
  return true;
}

}  // namespace fontgen
