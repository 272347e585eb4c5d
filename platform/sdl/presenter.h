// Window backend, presentation: the native picture (320x200 or 720x400) in
// the largest 4:3 rectangle of the window, letterboxed in black, so 320x200
// shows with its tall pixels. With a GPU it is enlarged by a whole factor
// without filtering and smoothed only in the last step; where GL would be
// drawn by the CPU, SDL's software renderer draws one nearest-pixel pass.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"

namespace pc {

class Presenter {
 public:
  Presenter() = default;
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Opens the window with its title and picks its renderer; false with SDL's
  // reason.
  bool open(const std::string& title, std::string* error);
  void toggle_fullscreen();
  // Draws img and presents it.
  void show(const Image& img);
  int64_t presents() const { return presents_; }

 private:
  // The whole-factor enlargement for the output's size; false when the
  // renderer cannot draw into a texture.
  bool enlarge();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* native_ = nullptr;    // the mode's picture, streamed
  SDL_Texture* enlarged_ = nullptr;  // a whole multiple of it
  int native_w_ = 0, native_h_ = 0, factor_ = 0;
  bool software_ = false;            // no GPU: one nearest-pixel pass
  int64_t presents_ = 0;
  std::vector<uint32_t> pixels_;    // the picture as the texture takes it
};

}  // namespace pc
