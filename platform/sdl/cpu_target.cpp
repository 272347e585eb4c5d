// Window backend: the two kinds of memory the CPU draws the picture into.
#include "platform/sdl/cpu_target.h"

namespace pc {

bool CanvasTarget::size(int* w, int* h) {
  SDL_GetWindowSizeInPixels(window_, w, h);
  return true;
}

bool CanvasTarget::begin(const SDL_Rect& dst, int w, int h, bool* everything) {
  dst_ = dst;
  // The canvas holds just the picture, so a new size loses its pixels and forces a full drawing.
  if (canvas_->width() != dst.w || canvas_->rows() != dst.h) {
    if (!canvas_->resize(dst.w, dst.h)) return false;
    *everything = true;
  }
  if (*everything) {
    // Side bars run the full height; those above and below span only the picture's width. A
    // 1000x600 window has an 800x600 picture at x 100: two bars 100 wide, the others empty.
    canvas_->black(0, 0, dst.x, h);
    canvas_->black(dst.x + dst.w, 0, w - dst.x - dst.w, h);
    canvas_->black(dst.x, 0, dst.w, dst.y);
    canvas_->black(dst.x, dst.y + dst.h, dst.w, h - dst.y - dst.h);
  }
  canvas_->wait_until_read();
  return true;
}

SurfaceTarget::~SurfaceTarget() {
  // Still locked only when begin() succeeded and finish() never followed.
  if (locked_) SDL_UnlockSurface(surface_);
}

bool SurfaceTarget::size(int* w, int* h) {
  // Fetched for each drawing, since a resize invalidates the surface SDL gave before.
  surface_ = SDL_GetWindowSurface(window_);
  if (!surface_) return false;
  *w = surface_->w;
  *h = surface_->h;
  return true;
}

bool SurfaceTarget::begin(const SDL_Rect& dst, int, int, bool* everything) {
  dst_ = dst;
  if (*everything) SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
  locked_ = SDL_LockSurface(surface_) == 0;
  return locked_;
}

uint8_t* SurfaceTarget::origin() {
  return static_cast<uint8_t*>(surface_->pixels) + static_cast<size_t>(dst_.y) * surface_->pitch +
         static_cast<size_t>(dst_.x) * surface_->format->BytesPerPixel;
}

void SurfaceTarget::finish(bool everything) {
  SDL_UnlockSurface(surface_);
  locked_ = false;
  // The whole window is sent because the black borders lie outside every rectangle put() gathered.
  if (everything) SDL_UpdateWindowSurface(window_);
  else if (!rects_.empty()) SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  rects_.clear();
}

}  // namespace pc
