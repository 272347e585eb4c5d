// Window backend: whether the window is drawn by the GPU or by the CPU,
// decided before any renderer is made, so that a machine without a GPU never
// loads a GL driver (Mesa's software GL alone costs some 70 MB and a dozen
// threads, and writes a shader cache under the user's home).
#pragma once

#include <functional>

#include "platform/sdl/video_driver.h"

namespace pc {

enum class Drawing {
  kLeftToSdl,  // SDL_RENDER_DRIVER names a renderer: SDL's choice, untouched
  kGpu,        // an accelerated renderer, when one can be had
  kCpu,        // SDL's software renderer straight into the window's memory
};

// Whether the window system offers an extension by name (X11: the server's).
using HasExtension = std::function<bool(const char*)>;

// The choice for the video driver SDL started with. On X11 a GPU can only
// draw for us when the server hands out direct rendering (DRI3, DRI2, or
// NVIDIA's own GLX); without it GL would be drawn by the CPU anyway. Mesa
// told to draw in software (LIBGL_ALWAYS_SOFTWARE, GALLIUM_DRIVER) is the
// same. Elsewhere (Wayland, where SDL draws through GL in any case) the GPU
// is tried, and the renderer's own name checked once it is made.
Drawing choose_drawing(const EnvLookup& env, const char* video_driver, const HasExtension& has);

}  // namespace pc
