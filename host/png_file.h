// PNG files of pictures: encoded in memory by libpng, then written whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/image.h"

namespace host {

// The PNG file's bytes, compressed once. False with a one-line reason naming
// what on failure.
bool encode_png(const Image& img, std::vector<uint8_t>* bytes, std::string* error,
                const std::string& what = "the picture");
// An 8-bit palette PNG of the indexed picture, compressed fast (for video
// frames); it decodes to the pixels of its colours, as an RGB one would.
bool encode_png(const IndexedImage& img, std::vector<uint8_t>* bytes, std::string* error,
                const std::string& what = "the picture");

// Writes a PNG file; the file appears whole or not at all. False with a
// one-line reason in *error on failure.
bool write_png(const std::string& path, const Image& img, std::string* error);

}  // namespace host
