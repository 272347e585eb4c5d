// Window backend: Ctrl+F5 screenshots.
#include "platform/sdl/screenshot.h"

#include <cstdio>
#include <string>

#include "host/png_file.h"
#include "platform/screen/display.h"
#include "platform/sdl/saved_files.h"

namespace pc {

namespace {
// Saves one picture as two PNG files, as it is and scaled to 4:3, both through save_png, which
// prints the reason for a failure itself, so save_screenshot then simply returns.
bool save_png(const std::string& stem, const Image& img, std::string* name) {
  std::string why;
  const auto write = [&img](const std::string& path, std::string* error) { return write_png(path, img, error); };
  if (save_new_file(stem, "png", write, name, &why)) return true;
  std::fprintf(stderr, "loader: cannot save the screenshot (%s)\n", why.c_str());
  return false;
}
}  // namespace

void save_screenshot(const Image& native) {
  std::string name;
  if (!save_png("loader-shot", native, &name)) return;
  // Only a width of 320 is doubled: 320x200 becomes 640x480, while 720x400 keeps its width and
  // becomes 720x540.
  const int w = native.width == 320 ? 640 : native.width;
  std::string name43;
  if (!save_png("loader-shot-4x3", scale_nearest(native, w, w * 3 / 4), &name43)) return;
  std::fprintf(stderr, "loader: screenshot saved as %s and %s\n", name.c_str(), name43.c_str());
}

}  // namespace pc
