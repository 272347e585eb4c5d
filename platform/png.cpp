/*
 * Encodes an RGB image as PNG into a temporary file beside the target, then renames it over the
 * target once the data is flushed, synced and closed, so a failed write leaves an existing target
 * as it was.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <png.h>

#include "platform/display.h"

namespace pc {
namespace {

// Creates a fresh file beside path, named path.tmp<pid>.<n>.
int create_temp(const std::string& path, std::string* tmp) {
  for (int n = 0; n < 100; ++n) {
    *tmp = path + ".tmp" + std::to_string(getpid()) + "." + std::to_string(n);
    // O_EXCL refuses a name already taken; only that error tries the next n, any other returns -1
    // with errno set for the caller's message.
    const int fd = open(tmp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool fail(const std::string& path, const std::string& why, std::string* error) {
  if (error != nullptr) *error = "cannot write " + path + ": " + why;
  return false;
}

}  // namespace

bool write_png(const std::string& path, const Image& img, std::string* error, bool fast) {
  // libpng reads height rows of width * 3 bytes, so a 2 x 2 image needs exactly 12.
  if (img.width <= 0 || img.height <= 0 || img.rgb.size() != static_cast<size_t>(img.width) * img.height * 3)
    return fail(path, "image has no pixels or the wrong number of them", error);

  std::string tmp;
  const int fd = create_temp(path, &tmp);
  if (fd < 0) return fail(path, std::strerror(errno), error);
  std::FILE* f = fdopen(fd, "wb");
  if (f == nullptr) {
    // Saved first, since close and unlink may overwrite errno.
    const int e = errno;
    close(fd);
    unlink(tmp.c_str());
    return fail(path, std::strerror(e), error);
  }

  png_image image{};
  if (fast) image.flags |= PNG_IMAGE_FLAG_FAST;
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(img.width);
  image.height = static_cast<png_uint_32>(img.height);
  image.format = PNG_FORMAT_RGB;
  std::string why;
  if (!png_image_write_to_stdio(&image, f, 0, img.rgb.data(), img.width * 3, nullptr)) {
    why = image.message[0] != '\0' ? image.message : "libpng failed";
    png_image_free(&image);
  } else if (std::fflush(f) != 0 || fsync(fileno(f)) != 0) {
    why = std::strerror(errno);
  }
  // Closes fd too, on success or failure; an earlier error keeps precedence.
  if (std::fclose(f) != 0 && why.empty()) why = std::strerror(errno);
  if (why.empty() && std::rename(tmp.c_str(), path.c_str()) != 0) why = std::strerror(errno);
  if (!why.empty()) {
    unlink(tmp.c_str());
    return fail(path, why, error);
  }
  return true;
}

}  // namespace pc
