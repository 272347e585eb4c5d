// Window backend: GPU or CPU drawing, decided before a renderer is made.
#include "platform/sdl/renderer_choice.h"

#include <cstring>
#include <string_view>

namespace pc {

namespace {

// Settles the choice by asking the environment first, then the driver's name, then the server's
// extensions; the first answer that decides ends the search. A variable set to an empty string
// counts as unset throughout.
bool set(const char* v) { return v && *v; }

// Mesa's reading of a yes/no variable.
bool yes(const char* v) {
  if (!set(v)) return false;
  const std::string_view s(v);
  return s == "1" || s == "true" || s == "yes" || s == "y";
}

bool mesa_told_software(const EnvLookup& env) {
  if (yes(env("LIBGL_ALWAYS_SOFTWARE"))) return true;
  const char* gallium = env("GALLIUM_DRIVER");
  if (!set(gallium)) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "swr"})
    if (std::strcmp(gallium, soft) == 0) return true;
  return false;
}

}  // namespace

Drawing choose_drawing(const EnvLookup& env, const char* video_driver, const HasExtension& has) {
  // Tested first, so a renderer named here wins even with LIBGL_ALWAYS_SOFTWARE=1.
  if (set(env("SDL_RENDER_DRIVER"))) return Drawing::kLeftToSdl;
  if (mesa_told_software(env)) return Drawing::kCpu;
  // A null name stops here, before strcmp could read it.
  if (!video_driver || std::strcmp(video_driver, "x11") != 0) return Drawing::kGpu;
  for (const char* direct : {"DRI3", "DRI2", "NV-GLX"})
    if (has(direct)) return Drawing::kGpu;
  return Drawing::kCpu;
}

}  // namespace pc
