// Window backend, presentation.
#include "platform/sdl/presenter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pc {

namespace {

// The largest 4:3 rectangle centred in a w x h output.
SDL_Rect letterbox(int w, int h) {
  int dw = w, dh = w * 3 / 4;
  if (dh > h) {
    dh = h;
    dw = h * 4 / 3;
  }
  return SDL_Rect{(w - dw) / 2, (h - dh) / 2, dw, dh};
}

// An OpenGL renderer drawn by the CPU (Mesa's llvmpipe and the like): SDL's
// own software renderer does the same job at a fraction of the cost.
bool drawn_by_cpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || !std::strstr(info.name, "opengl")) return false;
  using GetString = const unsigned char* (*)(unsigned);
  const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const auto* name = get ? reinterpret_cast<const char*>(get(0x1F01 /* GL_RENDERER */)) : nullptr;
  if (!name) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "Software", "swrast", "SWR"})
    if (std::strstr(name, soft)) return true;
  return false;
}

}  // namespace

Presenter::~Presenter() {
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  if (native_) SDL_DestroyTexture(native_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

bool Presenter::open(const std::string& title, std::string* error) {
  // Hidden until its renderer is chosen: a GL renderer makes the window anew,
  // and the user should see one window appear, not two.
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!window_) {
    *error = SDL_GetError();
    return false;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  const char* chosen = std::getenv("SDL_RENDER_DRIVER");
  if (renderer_ && !(chosen && *chosen) && drawn_by_cpu(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    // Straight to the window system's shared memory, not back through GL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    *error = SDL_GetError();
    return false;
  }
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  SDL_ShowWindow(window_);
  return true;
}

void Presenter::toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Presenter::show(const Image& img) {
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  const SDL_Rect dst = letterbox(out_w, out_h);
  if (img.width != native_w_ || img.height != native_h_) {
    if (native_) SDL_DestroyTexture(native_);
    native_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, img.width, img.height);
    SDL_SetTextureScaleMode(native_, SDL_ScaleModeNearest);
    native_w_ = img.width;
    native_h_ = img.height;
    factor_ = 0;
  }
  // Four bytes a pixel, the window's own format: the scaling blit then only
  // copies.
  pixels_.resize(static_cast<size_t>(img.width) * img.height);
  to_pixel_words(img, kXrgb, pixels_.data());
  SDL_UpdateTexture(native_, nullptr, pixels_.data(), img.width * 4);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // A whole multiple of the picture is sharp in one pass; otherwise, with a
  // GPU, enlarge by a whole factor first and smooth only the last step.
  const bool whole = dst.w % native_w_ == 0 && dst.h % native_h_ == 0;
  if (software_ || whole || !enlarge()) {
    SDL_RenderCopy(renderer_, native_, nullptr, &dst);
  } else {
    SDL_SetRenderTarget(renderer_, enlarged_);
    SDL_RenderCopy(renderer_, native_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, enlarged_, nullptr, &dst);
  }
  SDL_RenderPresent(renderer_);
  ++presents_;
}

bool Presenter::enlarge() {
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  const int want = std::clamp((letterbox(out_w, out_h).h + native_h_ - 1) / std::max(native_h_, 1), 1, 8);
  if (want != factor_ || !enlarged_) {
    if (enlarged_) SDL_DestroyTexture(enlarged_);
    enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, native_w_ * want,
                                 native_h_ * want);
    if (enlarged_) SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
    factor_ = want;
  }
  return enlarged_ != nullptr;
}

}  // namespace pc
