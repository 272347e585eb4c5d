/*
 * Turns a PSF file into glyph bitmaps with a code point map, then picks and reorders glyphs into
 * code page 437 tables. parse_psf tells the version by its magic bytes, checks the header, copies
 * the bitmaps and lets that version's table reader fill glyph_of. The cp437 functions look
 * characters up in that map, so they need a font that parsed successfully. Failures return false
 * with a message and may leave the font or table partly filled.
 */
#include "assets/fonts/psf.h"

#include <algorithm>
#include <cstdio>

#include "assets/fonts/cp437_unicode.h"
#include "host/utf8.h"

namespace fontgen {
namespace {

uint32_t le32(std::span<const uint8_t> d, size_t at) {
  // The top byte is widened to unsigned before the shift, since 0x80 or more shifted by 24 does
  // not fit an int. The caller must ensure four bytes at this offset.
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

std::string hex_code(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// emplace keeps an existing entry, so the lowest-numbered glyph wins when several claim one code
// point.
void add_mapping(PsfFont* font, char32_t c, int glyph) { font->glyph_of.emplace(c, glyph); }

// Version 1: per glyph, 16-bit little-endian code points up to 0xFFFF;
// 0xFFFE starts the combining sequences, which are skipped.
bool read_table_v1(std::span<const uint8_t> d, size_t at, PsfFont* font, std::string* error) {
  for (int g = 0; g < font->glyph_count; ++g) {
    bool in_sequences = false;
    for (;;) {
      // Every glyph needs its own terminator, the last one too, so a table that just stops is
      // refused.
      if (at + 2 > d.size()) {
        *error = "Unicode table ends early at glyph " + std::to_string(g);
        return false;
      }
      const unsigned v = d[at] | d[at + 1] << 8;
      at += 2;
      if (v == 0xFFFF) break;
      if (v == 0xFFFE) in_sequences = true;
      else if (!in_sequences) add_mapping(font, v, g);
    }
  }
  return true;
}

// Version 2: per glyph, UTF-8 code points up to 0xFF; 0xFE starts the
// combining sequences, which are skipped.
bool read_table_v2(std::span<const uint8_t> d, size_t at, PsfFont* font, std::string* error) {
  for (int g = 0; g < font->glyph_count; ++g) {
    bool in_sequences = false;
    for (;;) {
      if (at >= d.size()) {
        *error = "Unicode table ends early at glyph " + std::to_string(g);
        return false;
      }
      const uint8_t b = d[at];
      // 0xFF and 0xFE never occur in UTF-8, so both markers can be tested before decoding.
      if (b == 0xFF) {
        ++at;
        break;
      }
      if (b == 0xFE) {
        in_sequences = true;
        ++at;
        continue;
      }
      const auto ch = host::utf8_char_at({reinterpret_cast<const char*>(d.data()), d.size()}, at);
      if (!ch) {
        *error = "bad UTF-8 in the Unicode table at glyph " + std::to_string(g);
        return false;
      }
      at += ch->bytes;
      if (!in_sequences) add_mapping(font, ch->code, g);
    }
  }
  return true;
}

bool take_glyphs(std::span<const uint8_t> d, size_t at, size_t glyph_bytes, PsfFont* font, std::string* error) {
  // With the version 2 limits this peaks at 512 * 65536 bytes, 32 MiB.
  const size_t need = glyph_bytes * static_cast<size_t>(font->glyph_count);
  // The first test keeps the subtraction from wrapping when the header offset lies past the end.
  if (d.size() < at || d.size() - at < need) {
    *error = "file too short for " + std::to_string(font->glyph_count) + " glyphs";
    return false;
  }
  font->bitmaps.assign(d.begin() + at, d.begin() + at + need);
  return true;
}

}  // namespace

bool parse_psf(std::span<const uint8_t> d, PsfFont* font, std::string* error) {
  *font = PsfFont{};
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    const uint8_t mode = d[2];
    font->width = 8;
    font->height = d[3];
    font->row_bytes = 1;
    font->glyph_count = mode & 0x01 ? 512 : 256;
    if (font->height == 0) {
      *error = "PSF header gives a glyph height of 0";
      return false;
    }
    if (!take_glyphs(d, 4, font->height, font, error)) return false;
    if (!(mode & 0x06)) {
      *error = "font has no Unicode table";
      return false;
    }
    // The table follows the bitmaps directly: 256 glyphs of 16 rows put it at 4 + 4096 = 4100.
    return read_table_v1(d, 4 + font->bitmaps.size(), font, error);
  }
  if (d.size() >= 32 && d[0] == 0x72 && d[1] == 0xB5 && d[2] == 0x4A && d[3] == 0x86) {
    const uint32_t header = le32(d, 8), flags = le32(d, 12), count = le32(d, 16);
    const uint32_t glyph_bytes = le32(d, 20), height = le32(d, 24), width = le32(d, 28);
    // Rows are padded to whole bytes, so a 9x16 glyph must take 2 * 16 = 32 bytes. The limits also
    // keep the casts to int below in range.
    if (width == 0 || height == 0 || width > 64 || height > 64 || count == 0 || count > 65536 ||
        glyph_bytes != (width + 7) / 8 * height || header < 32) {
      *error = "PSF header is damaged";
      return false;
    }
    font->width = static_cast<int>(width);
    font->height = static_cast<int>(height);
    font->row_bytes = static_cast<int>((width + 7) / 8);
    font->glyph_count = static_cast<int>(count);
    // Glyphs start at the header's stated size, so a header longer than 32 bytes is skipped whole.
    if (!take_glyphs(d, header, glyph_bytes, font, error)) return false;
    if (!(flags & 0x01)) {
      *error = "font has no Unicode table";
      return false;
    }
    return read_table_v2(d, header + font->bitmaps.size(), font, error);
  }
  *error = "not a PSF font (unknown magic number)";
  return false;
}

namespace {

// The glyph rows 0..rows-1 of each code page 437 character of an 8-wide font.
bool psf_cp437(const PsfFont& font, int rows, uint8_t* out, std::string* error) {
  // Code 0 stays blank because the loop starts at 1.
  std::fill_n(out, 256 * rows, 0);
  for (int code = 1; code < 256; ++code) {
    const char32_t c = kCp437ToUnicode[code];
    const auto it = font.glyph_of.find(c);
    if (it == font.glyph_of.end()) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%02X", code);
      *error = "no glyph for " + hex_code(c) + " (code page 437 " + buf + ")";
      return false;
    }
    // Relies on one byte a row, which the callers' width check ensures. For an 8x9 font with rows
    // = 8, glyph 3 starts at byte 27 and bytes 27 to 34 are copied, dropping the ninth row.
    std::copy_n(font.bitmaps.begin() + it->second * font.height, rows, out + code * rows);
  }
  return true;
}

std::string size_of(const PsfFont& font) { return std::to_string(font.width) + "x" + std::to_string(font.height); }

}  // namespace

bool psf_cp437_8x16(const PsfFont& font, std::array<uint8_t, 256 * 16>* out, std::string* error) {
  if (font.width != 8 || font.height != 16) {
    *error = "font is " + size_of(font) + ", not 8x16";
    return false;
  }
  return psf_cp437(font, 16, out->data(), error);
}

bool psf_cp437_8x8_of_8x9(const PsfFont& font, std::array<uint8_t, 256 * 8>* out, std::string* error) {
  if (font.width != 8 || font.height != 9) {
    *error = "font is " + size_of(font) + ", not 8x9";
    return false;
  }
  return psf_cp437(font, 8, out->data(), error);
}

}  // namespace fontgen
