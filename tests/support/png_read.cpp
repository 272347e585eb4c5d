/*
 * Decodes in two steps with libpng's simplified API: the header gives the size, then the pixels
 * fill a buffer made to fit.
 */
#include "tests/support/png_read.h"

#include <png.h>

namespace testing_support {

std::optional<RgbPicture> read_png(const std::string& path) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return std::nullopt;
  // Set before the buffer is sized, as PNG_IMAGE_SIZE counts this format's channels.
  img.format = PNG_FORMAT_RGB;
  RgbPicture out;
  out.width = static_cast<int>(img.width);
  out.height = static_cast<int>(img.height);
  out.rgb.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, out.rgb.data(), 0, nullptr)) {
    png_image_free(&img);
    return std::nullopt;
  }
  return out;
}

}  // namespace testing_support
