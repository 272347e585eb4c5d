// Window backend: which video driver the window asks SDL for, decided from
// the environment before SDL starts, so that a display that does not answer
// costs one line of ours and none of a window-system library's.
#pragma once

#include <functional>
#include <string>

namespace pc {

// A variable of the environment, or nullptr when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

struct DriverChoice {
  const char* hint = nullptr;  // the driver to ask SDL for alone; nullptr: SDL picks
  std::string no_display;      // why there is no display; empty when one may answer
};

// SDL_VIDEODRIVER, when set, is left to SDL. Else a Wayland display
// (WAYLAND_DISPLAY, a socket under XDG_RUNTIME_DIR or an absolute path) is
// used when its socket answers, and an X display (DISPLAY) is asked alone,
// so that a dead one fails quietly. Else there is no display, and the reason.
DriverChoice choose_video_driver(const EnvLookup& env);

// Whether a Wayland display's socket answers a connection, within a quarter
// of a second.
bool wayland_answers(const std::string& name, const char* runtime_dir);

// Whether the driver SDL started with shows no window (SDL falls back to
// "offscreen" or "dummy" when nothing else works) though nobody asked for it.
bool invisible_driver(const char* started, const char* requested);

}  // namespace pc
