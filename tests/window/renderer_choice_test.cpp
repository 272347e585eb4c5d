// GPU or CPU drawing, decided before a renderer is made: from the video
// driver, what the X server offers and what Mesa is told.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/sdl/renderer_choice.h"

namespace {

using pc::Drawing;

// The rows pin an order of decisions: a non-empty SDL_RENDER_DRIVER wins outright, then the Mesa
// variables that force software, then what the driver and server offer. On x11, GLX alone is not
// enough: {"GLX", "MIT-SHM"} gives kCpu, while adding DRI2, DRI3 or NV-GLX gives kGpu.
TEST(RendererChoice, AGpuIsTriedOnlyWhereItCanDraw) {
  const struct {
    const char* what;
    // A name left out is unset; a name mapped to "" is set but empty, which the last row needs.
    std::map<std::string, std::string> env;
    const char* driver;
    // Extension names the pretended X server offers; the wayland rows leave it empty and one still
    // expects kGpu.
    std::set<std::string> server;
    Drawing want;
  } cases[] = {
      {"a virtual X server (GLX, no direct rendering)", {}, "x11", {"GLX", "MIT-SHM"}, Drawing::kCpu},
      {"an X server without GLX", {}, "x11", {"MIT-SHM"}, Drawing::kCpu},
      {"Xorg with DRI3", {}, "x11", {"GLX", "DRI3", "DRI2"}, Drawing::kGpu},
      {"Xorg with DRI2 only", {}, "x11", {"GLX", "DRI2"}, Drawing::kGpu},
      {"NVIDIA's own GLX", {}, "x11", {"GLX", "NV-GLX"}, Drawing::kGpu},
      {"Mesa told to draw in software", {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, "x11", {"DRI3"}, Drawing::kCpu},
      {"Mesa told so with true", {{"LIBGL_ALWAYS_SOFTWARE", "true"}}, "wayland", {}, Drawing::kCpu},
      {"Mesa told no", {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, "x11", {"DRI3"}, Drawing::kGpu},
      {"Gallium's llvmpipe", {{"GALLIUM_DRIVER", "llvmpipe"}}, "x11", {"DRI3"}, Drawing::kCpu},
      {"a hardware Gallium driver", {{"GALLIUM_DRIVER", "radeonsi"}}, "x11", {"DRI3"}, Drawing::kGpu},
      {"Wayland: SDL draws through GL there", {}, "wayland", {}, Drawing::kGpu},
      {"a renderer named by the user", {{"SDL_RENDER_DRIVER", "opengl"}}, "x11", {}, Drawing::kLeftToSdl},
      {"the user's renderer beats Mesa's variable",
       {{"SDL_RENDER_DRIVER", "software"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}},
       "x11",
       {},
       Drawing::kLeftToSdl},
      {"an empty renderer name is none", {{"SDL_RENDER_DRIVER", ""}}, "x11", {"GLX"}, Drawing::kCpu},
  };
  for (const auto& c : cases) {
    // Stands in for getenv, with nullptr for an unset name. The returned pointer belongs to the
    // row's map, so it outlives the call.
    const auto env = [&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    const auto has = [&](const char* ext) { return c.server.count(ext) > 0; };
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    EXPECT_EQ(pc::choose_drawing(env, c.driver, has), c.want) << c.what;
  }
}

}  // namespace
