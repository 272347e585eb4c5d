// PNG pictures for the face: indexed ones kept as their indices and palette,
// any other kind read as 8-bit RGB; and indexed PNGs written with a DAC palette.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace visual {

struct PngPicture {
  int width = 0, height = 0;
  bool indexed = false;
  std::vector<uint8_t> pixels;   // indices when indexed, else red, green, blue per pixel
  std::vector<uint8_t> palette;  // indexed only: 8-bit red, green, blue per entry
  // Red, green, blue of pixel i, whatever the kind.
  const uint8_t* rgb(size_t i) const { return indexed ? &palette[3 * pixels[i]] : &pixels[3 * i]; }
};

// A whole PNG file's bytes; alpha is dropped, grey and 16-bit samples become
// 8-bit RGB, palettes below 8 bits a pixel become one index a byte. Pictures
// over 4096 pixels a side are refused. The error says what is wrong.
std::optional<PngPicture> decode_png(std::span<const uint8_t> bytes, std::string* error);

// The same from a file, the error naming the file.
std::optional<PngPicture> read_png(const std::string& path, std::string* error);

// An indexed 8-bit PNG of w x h indices with the 256 six-bit DAC entries as
// its palette (each scaled to 8 bits as the screen shows it): its bytes, or
// written to a file.
std::optional<std::vector<uint8_t>> encode_indexed_png(int w, int h, const std::vector<uint8_t>& indices,
                                                       const std::vector<uint8_t>& dac, std::string* error);
bool write_indexed_png(const std::string& path, int w, int h, const std::vector<uint8_t>& indices,
                       const std::vector<uint8_t>& dac, std::string* error);

}  // namespace visual
