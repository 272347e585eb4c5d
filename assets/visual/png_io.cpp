/*
 * Turns PNG bytes into pixels and back through libpng, in memory, with files handled by thin
 * wrappers round the in-memory functions. Decoding uses libpng's low-level reader: its callbacks
 * share one state object, which holds the unread bytes and the last error text, and a failure
 * jumps back to the decoder's setjmp. Encoding uses the simplified png_image interface, which
 * reports failure by return value instead. Failures come back as an empty optional or false, with
 * the reason in the caller's string.
 */
#include "assets/visual/png_io.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/whole_file.h"
#include "platform/screen/display.h"

namespace visual {
namespace {

// Serves as both libpng's error pointer and its read pointer, so it has to outlive the read
// struct.
struct ReadState {
  std::string message;
  std::span<const uint8_t> rest;  // the bytes not read yet
};

// libpng requires that an error handler does not return. The text is stored before the jump, since
// msg may not last beyond it.
void on_error(png_structp png, png_const_charp msg) {
  static_cast<ReadState*>(png_get_error_ptr(png))->message = msg;
  std::longjmp(png_jmpbuf(png), 1);
}
// Replaces libpng's default handler, which would print to stderr.
void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep out, png_size_t n) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  // png_error does not return, so the copy below never runs past the input.
  if (n > state->rest.size()) png_error(png, "the file ends early");
  std::memcpy(out, state->rest.data(), n);
  state->rest = state->rest.subspan(n);
}

}  // namespace

std::optional<PngPicture> decode_png(std::span<const uint8_t> bytes, std::string* error) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    *error = "not a PNG picture";
    return std::nullopt;
  }
  ReadState state;
  // The signature is already checked and skipped here; png_set_sig_bytes below tells libpng not to
  // expect it again.
  state.rest = bytes.subspan(8);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *error = "out of memory";
    return std::nullopt;
  }
  // Both are declared ahead of setjmp so that the jump back does not skip their destructors.
  PngPicture pic;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    *error = "damaged PNG (" + state.message + ")";
    return std::nullopt;
  }
  png_set_read_fn(png, &state, read_bytes);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  // Checked before any pixel memory is allocated; the call lands in the setjmp branch above.
  if (w > 4096 || h > 4096) png_error(png, "picture larger than 4096 pixels");
  const int type = png_get_color_type(png, info);
  pic.width = static_cast<int>(w);
  pic.height = static_cast<int>(h);
  pic.indexed = type == PNG_COLOR_TYPE_PALETTE;
  if (pic.indexed) {
    png_colorp plte = nullptr;
    int n = 0;
    png_get_PLTE(png, info, &plte, &n);
    // Room for all 256 entries, whatever the file holds: with 16 colours, 48 bytes are filled and
    // the rest stay black, so any byte index stays inside the palette.
    pic.palette.assign(256 * 3, 0);
    for (int i = 0; i < n; ++i) {
      pic.palette[3 * i] = plte[i].red;
      pic.palette[3 * i + 1] = plte[i].green;
      pic.palette[3 * i + 2] = plte[i].blue;
    }
    png_set_packing(png);
  } else {
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
  }
  png_set_interlace_handling(png);
  // Must follow the transformations requested above, so that the row size read next describes the
  // converted rows.
  png_read_update_info(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  const size_t want = static_cast<size_t>(w) * (pic.indexed ? 1 : 3);
  // The rows are packed without padding: 10 RGB pixels must take exactly 30 bytes, or libpng would
  // write across row bounds.
  if (row_bytes != want) png_error(png, "unexpected row layout");
  pic.pixels.assign(want * h, 0);
  rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pic.pixels.data() + y * want;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return pic;
}

std::optional<PngPicture> read_png(const std::string& path, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  // fread returns 0 both at the end and on an error; only ferror, asked before fclose, tells them
  // apart.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    *error = "cannot read " + path;
    return std::nullopt;
  }
  auto pic = decode_png(bytes, error);
  if (!pic) *error = path + ": " + *error;
  return pic;
}

std::optional<std::vector<uint8_t>> encode_indexed_png(int w, int h, const std::vector<uint8_t>& indices,
                                                       const std::vector<uint8_t>& dac, std::string* error) {
  if (indices.size() != static_cast<size_t>(w) * h || dac.size() != 768) {
    *error = "wrong number of pixels or palette entries";
    return std::nullopt;
  }
  std::vector<uint8_t> colormap(768);
  for (size_t i = 0; i < 768; ++i) colormap[i] = pc::dac_to_8bit(dac[i]);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;
  png_alloc_size_t size = 0;
  // With a null buffer this call only computes the size; the second call writes the bytes and
  // updates size to the length used.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, indices.data(), w, colormap.data())) {
    *error = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, indices.data(), w, colormap.data())) {
    *error = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  bytes.resize(size);
  return bytes;
}

bool write_indexed_png(const std::string& path, int w, int h, const std::vector<uint8_t>& indices,
                       const std::vector<uint8_t>& dac, std::string* error) {
  const auto bytes = encode_indexed_png(w, h, indices, dac, error);
  if (!bytes) {
    *error = "cannot write " + path + ": " + *error;
    return false;
  }
  return host::write_whole_file(path, *bytes, error);
}

}  // namespace visual
