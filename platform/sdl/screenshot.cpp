// Window backend: Ctrl+F5 screenshots.
#include "platform/sdl/screenshot.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/png_file.h"
#include "platform/display.h"

namespace pc {

namespace {
// Writes img to a new file, never over an existing one: written under a
// private name, then linked to the first free name.
bool save_new_png(const std::string& stem, const Image& img, std::string* name) {
  const std::string tmp = stem + "." + std::to_string(getpid()) + ".part.png";
  std::string why;
  if (!write_png(tmp, img, &why)) {
    std::fprintf(stderr, "loader: cannot save the screenshot (%s)\n", why.c_str());
    return false;
  }
  bool ok = false;
  for (int n = 1; n < 10000 && !ok; ++n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "-%03d.png", n);
    *name = stem + buf;
    if (::link(tmp.c_str(), name->c_str()) == 0) ok = true;
    else if (errno != EEXIST) break;
  }
  ::unlink(tmp.c_str());
  if (!ok) std::fprintf(stderr, "loader: cannot save the screenshot as %s (%s)\n", name->c_str(), std::strerror(errno));
  return ok;
}

// The folder shots go to, as an absolute path, so stderr names them in full.
std::string shot_folder() {
  const char* dir = std::getenv("LOADER_SHOT_DIR");
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(dir && *dir ? dir : ".", ec);
  return ec ? std::string(".") : folder.lexically_normal().string();
}

}  // namespace

void save_screenshot(const Image& native) {
  const std::string folder = shot_folder();
  const std::string stem = folder + (folder.ends_with('/') ? "" : "/") + "loader-shot";
  std::string name;
  if (!save_new_png(stem, native, &name)) return;
  const int w = native.width == 320 ? 640 : native.width;
  std::string name43;
  if (!save_new_png(stem + "-4x3", scale_nearest(native, w, w * 3 / 4), &name43)) return;
  std::fprintf(stderr, "loader: screenshot saved as %s and %s\n", name.c_str(), name43.c_str());
}

}  // namespace pc
