// Window backend: where the CPU draws the window's picture. Two kinds of
// memory take it: the canvas the X server shares with us (x_canvas.h), and
// SDL's window surface elsewhere. Both are rows of pixel words, sent to the
// window system a rectangle at a time; the presenter's one drawing loop
// writes into either.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sdl/x_canvas.h"

namespace pc {

class CpuTarget {
 public:
  virtual ~CpuTarget() = default;
  // The window's size in pixels now; false when there is nothing to draw in.
  virtual bool size(int* w, int* h) = 0;
  // Readies the picture's rectangle dst of the window (w x h) for drawing;
  // raises *everything when what the target held is lost and all must be
  // drawn, and then paints the rest of the window black. False when it
  // cannot be drawn.
  virtual bool begin(const SDL_Rect& dst, int w, int h, bool* everything) = 0;
  // The pixel at dst's top left corner, the bytes from a row to the next,
  // and a pixel's bytes (little-endian: a word's low bytes).
  virtual uint8_t* origin() = 0;
  virtual size_t pitch() const = 0;
  virtual int bytes_per_pixel() const = 0;
  // The window's pixel word of a colour.
  virtual uint32_t word(uint8_t r, uint8_t g, uint8_t b) const = 0;
  // Sends the rectangle at x, y (from dst's corner) of w x h pixels.
  virtual void put(int x, int y, int w, int h) = 0;
  // Sends all that was put (everything: the whole window).
  virtual void finish(bool everything) = 0;
};

// The canvas shared with the X server: it holds only dst, drawn again after
// the server has read what was put before.
class CanvasTarget final : public CpuTarget {
 public:
  CanvasTarget(XCanvas* canvas, SDL_Window* window) : canvas_(canvas), window_(window) {}
  bool size(int* w, int* h) override;
  bool begin(const SDL_Rect& dst, int w, int h, bool* everything) override;
  uint8_t* origin() override { return reinterpret_cast<uint8_t*>(canvas_->row(0)); }
  size_t pitch() const override { return static_cast<size_t>(canvas_->width()) * 4; }
  int bytes_per_pixel() const override { return 4; }
  uint32_t word(uint8_t r, uint8_t g, uint8_t b) const override { return canvas_->word(r, g, b); }
  void put(int x, int y, int w, int h) override { canvas_->put(y, x, w, h, dst_.x, dst_.y + y); }
  void finish(bool) override { canvas_->flush(); }

 private:
  XCanvas* canvas_;
  SDL_Window* window_;
  SDL_Rect dst_{};
};

// SDL's window surface, made anew by SDL when the window's size changed.
class SurfaceTarget final : public CpuTarget {
 public:
  explicit SurfaceTarget(SDL_Window* window) : window_(window) {}
  ~SurfaceTarget() override;
  bool size(int* w, int* h) override;
  bool begin(const SDL_Rect& dst, int w, int h, bool* everything) override;
  uint8_t* origin() override;
  size_t pitch() const override { return static_cast<size_t>(surface_->pitch); }
  int bytes_per_pixel() const override { return surface_->format->BytesPerPixel; }
  uint32_t word(uint8_t r, uint8_t g, uint8_t b) const override { return SDL_MapRGB(surface_->format, r, g, b); }
  void put(int x, int y, int w, int h) override { rects_.push_back(SDL_Rect{dst_.x + x, dst_.y + y, w, h}); }
  void finish(bool everything) override;

 private:
  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  bool locked_ = false;
  SDL_Rect dst_{};
  std::vector<SDL_Rect> rects_;
};

}  // namespace pc
