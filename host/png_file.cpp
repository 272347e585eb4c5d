// PNG files: encoded in memory by libpng, then written whole.
#include "host/png_file.h"

#include <png.h>

#include <vector>

#include "host/whole_file.h"

namespace pc {

bool encode_png(const Image& img, bool fast, std::vector<uint8_t>* bytes, std::string* error, const std::string& what) {
  if (img.width <= 0 || img.height <= 0 || img.rgb.size() != static_cast<size_t>(img.width) * img.height * 3) {
    *error = "cannot write " + what + ": image has no pixels or the wrong number of them";
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (fast) image.flags |= PNG_IMAGE_FLAG_FAST;
  image.width = static_cast<png_uint_32>(img.width);
  image.height = static_cast<png_uint_32>(img.height);
  image.format = PNG_FORMAT_RGB;
  // Room for the largest file these pixels can give, so one pass encodes it.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  bytes->resize(size);
  if (!png_image_write_to_memory(&image, bytes->data(), &size, 0, img.rgb.data(), img.width * 3, nullptr)) {
    *error = "cannot write " + what + ": " + (image.message[0] != '\0' ? image.message : "libpng failed");
    png_image_free(&image);
    bytes->clear();
    return false;
  }
  bytes->resize(size);
  return true;
}

bool write_png(const std::string& path, const Image& img, std::string* error, bool fast) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  std::vector<uint8_t> bytes;
  return encode_png(img, fast, &bytes, error, path) && write_whole_file(path, bytes, error);
}

}  // namespace pc
