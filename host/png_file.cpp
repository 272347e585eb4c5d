// PNG files: encoded in memory by libpng, then written whole.
#include "host/png_file.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <vector>

#include "host/whole_file.h"

namespace host {

// Turns pictures into PNG bytes in a vector, and can put an RGB one on disk. Both encoders compare
// the pixel count with width times height before libpng reads a pixel, and both empty the vector
// when libpng fails. The RGB one uses libpng's simplified interface with a buffer sized up front;
// the indexed one writes row by row and grows the vector through a callback. The disk write starts
// only once encoding has succeeded.
bool encode_png(const Image& img, std::vector<uint8_t>* bytes, std::string* error, const std::string& what) {
  if (img.width <= 0 || img.height <= 0 || img.rgb.size() != static_cast<size_t>(img.width) * img.height * 3) {
    *error = "cannot write " + what + ": image has no pixels or the wrong number of them";
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(img.width);
  image.height = static_cast<png_uint_32>(img.height);
  image.format = PNG_FORMAT_RGB;
  // Room for the largest file these pixels can give, so one pass encodes it.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  bytes->resize(size);
  // size goes in as the buffer's capacity and comes back as the bytes written, hence the second
  // resize. The stride counts components: a row of 100 pixels is 300.
  if (!png_image_write_to_memory(&image, bytes->data(), &size, 0, img.rgb.data(), img.width * 3, nullptr)) {
    *error = "cannot write " + what + ": " + (image.message[0] != '\0' ? image.message : "libpng failed");
    png_image_free(&image);
    bytes->clear();
    return false;
  }
  bytes->resize(size);
  return true;
}

bool write_png(const std::string& path, const Image& img, std::string* error) {
  std::string ignored;
  // The calls below write through error without a null check, so a null one is swapped for a local
  // string.
  if (error == nullptr) error = &ignored;
  std::vector<uint8_t> bytes;
  return encode_png(img, &bytes, error, path) && write_whole_file(path, bytes, error);
}

namespace {
void append_bytes(png_structp png, png_bytep data, size_t n) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  bytes->insert(bytes->end(), data, data + n);
}
void no_flush(png_structp) {}

// The whole libpng write of an indexed picture into bytes. libpng reports a
// failure by a longjmp back to the setjmp here, so this function keeps no
// object with a destructor and changes no local after the setjmp: what it
// touches then lives in its caller.
bool write_indexed(png_structp png, png_infop info, const IndexedImage& img, std::vector<uint8_t>* bytes) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, bytes, append_bytes, no_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(img.width), static_cast<png_uint_32>(img.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  const size_t colours = img.palette.size() / 3;
  for (size_t c = 0; c < colours; ++c)
    palette[c] = {img.palette[c * 3], img.palette[c * 3 + 1], img.palette[c * 3 + 2]};
  png_set_PLTE(png, info, palette, static_cast<int>(colours));
  // Deflate's fastest level and no row filters: an index picture of large
  // flat areas and doubled pixels gains little from either.
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < img.height; ++y) png_write_row(png, &img.index[static_cast<size_t>(y) * img.width]);
  png_write_end(png, info);
  return true;
}
}  // namespace

bool encode_png(const IndexedImage& img, std::vector<uint8_t>* bytes, std::string* error, const std::string& what) {
  const size_t colours = img.palette.size() / 3;
  if (img.width <= 0 || img.height <= 0 || img.index.size() != static_cast<size_t>(img.width) * img.height ||
      colours == 0 || colours > 256 || img.palette.size() % 3 != 0) {
    *error = "cannot write " + what + ": image has no pixels, the wrong number of them or no palette";
    return false;
  }
  bytes->clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  const bool written = info != nullptr && write_indexed(png, info, img, bytes);
  png_destroy_write_struct(&png, &info);
  if (!written) {
    *error = "cannot write " + what + ": libpng failed";
    bytes->clear();
  }
  return written;
}

}  // namespace host
