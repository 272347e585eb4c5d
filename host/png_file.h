// PNG files of pictures: encoded in memory by libpng, then written whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/image.h"

namespace pc {

// The PNG file's bytes, compressed once (fast: less compression, for video
// frames). False with a one-line reason naming what on failure.
bool encode_png(const Image& img, bool fast, std::vector<uint8_t>* bytes, std::string* error,
                const std::string& what = "the picture");

// Writes a PNG file (fast: less compression, for video frames); the file appears whole or not at all. False with a
// one-line reason in *error on failure.
bool write_png(const std::string& path, const Image& img, std::string* error, bool fast = false);

}  // namespace pc
