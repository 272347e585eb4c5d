// Window backend, presentation.
#include "platform/sdl/presenter.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/sdl/renderer_choice.h"
#include "platform/sdl/x11.h"

namespace pc {

namespace {

// The rectangles that go to the window system gather the changed areas of
// this many source rows, so a letter's scattered pixels take a few requests.
constexpr int kBandRows = 8;
// Rows of changed pixels this long or longer (a fade's, a wipe's: whole lines
// of the window) are stored past the cache; a short run's partial cache
// lines would cost more so.
constexpr int kLongRunWords = 256;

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

Presenter::~Presenter() { close(); }

void Presenter::close() {
  canvas_.reset();
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  if (native_) SDL_DestroyTexture(native_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  enlarged_ = native_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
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
  const Drawing drawing =
      choose_drawing([](const char* name) { return std::getenv(name); }, SDL_GetCurrentVideoDriver(),
                     [this](const char* ext) { return x_server_has(window_, ext); });
  if (drawing != Drawing::kCpu) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
    // A GPU that turns out to be drawn by the CPU after all: the driver stays
    // loaded, but the cheaper renderer draws.
    if (renderer_ && drawing == Drawing::kGpu && drawn_by_cpu(renderer_)) {
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
  }
  if (!renderer_) {
    // Straight to the window system's memory, not through GL, also when the
    // canvas is given up later for SDL's window surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    canvas_ = XCanvas::open(window_);
  }
  if (!renderer_ && !canvas_) {
    if (!SDL_GetWindowSurface(window_)) {
      *error = SDL_GetError();
      return false;
    }
  } else {
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  }
  SDL_ShowWindow(window_);
  return true;
}

void Presenter::toggle_fullscreen() {
  if (own_full_screen_) {
    own_full_screen_ = false;
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    SDL_SetWindowBordered(window_, SDL_TRUE);
    return;
  }
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    SDL_SetWindowFullscreen(window_, 0);
    return;
  }
  // Without a window manager to answer it, SDL's request would leave the
  // window as it is while SDL takes it for the screen's size; the window is
  // made as large as the screen instead, and later its old size again.
  const bool on_x11 = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
  if (!on_x11 || x_window_manager_fullscreens(window_)) {
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  SDL_Rect screen{};
  if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &screen) != 0) return;
  SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  own_full_screen_ = true;
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, screen.x, screen.y);
  SDL_SetWindowSize(window_, screen.w, screen.h);
  SDL_RaiseWindow(window_);
}

void Presenter::show(const IndexedImage& img, const std::vector<Area>& changed) {
  if (changed.empty() && !whole_) return;
  if (renderer_) {
    show_with_renderer(img, changed);
  } else {
    CanvasTarget on_canvas(canvas_.get(), window_);
    if (canvas_ && !draw_by_cpu(img, changed, on_canvas)) {
      // No canvas for the window's size: its surface draws from now on.
      canvas_.reset();
      whole_ = true;
    }
    if (!canvas_) {
      SurfaceTarget on_surface(window_);
      draw_by_cpu(img, changed, on_surface);
    }
  }
  whole_ = false;
  ++presents_;
}

namespace {

// The first output pixel whose nearest source pixel (the one scale_nearest
// takes: output x shows source x * src_size / out_size) is src or after.
int first_out(int src, int out_size, int src_size) {
  return static_cast<int>((int64_t{src} * out_size + src_size - 1) / src_size);
}

Area bounding_box(const std::vector<Area>& areas) {
  if (areas.empty()) return Area{};
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (const Area& a : areas) {
    x0 = std::min(x0, a.x);
    y0 = std::min(y0, a.y);
    x1 = std::max(x1, a.x + a.w);
    y1 = std::max(y1, a.y + a.h);
  }
  return Area{x0, y0, x1 - x0, y1 - y0};
}

// Source pixels sx0 to sx1 of a row, each stretched over the output pixels
// that show it, from out. Each source pixel shows as Q or Q + 1 output
// pixels: Q + 1 are written and the next pixel's overwrite the last when it
// showed as Q, so the loop has no branch of its own; the last pixel writes
// exactly its own.
template <int Q>
void stretch_row_by(const uint8_t* in, int sx0, int sx1, const int* out_x, const uint32_t* words, uint32_t* out) {
  for (int sx = sx0; sx < sx1 - 1; ++sx) {
    const uint32_t w = words[in[sx]];
    for (int k = 0; k <= Q; ++k) out[k] = w;
    out += out_x[sx + 1] - out_x[sx];
  }
  const uint32_t w = words[in[sx1 - 1]];
  for (int n = out_x[sx1] - out_x[sx1 - 1]; n > 0; --n) *out++ = w;
}

void stretch_row(const uint8_t* in, int sx0, int sx1, const int* out_x, const uint32_t* words, uint32_t* out) {
  if (sx1 <= sx0) return;
  // The fewest output pixels a source pixel shows as, from the row's ends.
  const int q = (out_x[sx1] - out_x[sx0]) / (sx1 - sx0);
  switch (q) {
    case 1: return stretch_row_by<1>(in, sx0, sx1, out_x, words, out);
    case 2: return stretch_row_by<2>(in, sx0, sx1, out_x, words, out);
    case 3: return stretch_row_by<3>(in, sx0, sx1, out_x, words, out);
    case 4: return stretch_row_by<4>(in, sx0, sx1, out_x, words, out);
    case 5: return stretch_row_by<5>(in, sx0, sx1, out_x, words, out);
    case 6: return stretch_row_by<6>(in, sx0, sx1, out_x, words, out);
    default:
      for (int sx = sx0; sx < sx1; ++sx) {
        const uint32_t w = words[in[sx]];
        for (int n = out_x[sx + 1] - out_x[sx]; n > 0; --n) *out++ = w;
      }
  }
}

// n words from in to out, out's whole 16-byte blocks stored without taking
// them into the cache; a fence after the last row drawn orders them before
// the window system is told.
void store_past_cache(const uint32_t* in, int n, uint32_t* out) {
#if defined(__SSE2__)
  int i = 0;
  for (; i < n && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0; ++i) out[i] = in[i];
  for (; i + 4 <= n; i += 4)
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
  for (; i < n; ++i) out[i] = in[i];
#else
  std::memcpy(out, in, static_cast<size_t>(n) * 4);
#endif
}

void stores_done() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace

void Presenter::place(const IndexedImage& img, const SDL_Rect& dst) {
  // Where each source column and row begins in the output (one past the last
  // for the end), so each source pixel is looked up once and written to the
  // output pixels that show it.
  out_x_.resize(static_cast<size_t>(img.width) + 1);
  out_y_.resize(static_cast<size_t>(img.height) + 1);
  for (int x = 0; x <= img.width; ++x) out_x_[x] = first_out(x, dst.w, img.width);
  for (int y = 0; y <= img.height; ++y) out_y_[y] = first_out(y, dst.h, img.height);
}

template <class Word>
void Presenter::look_up_words(const IndexedImage& img, Word word) {
  words_.resize(img.palette.size() / 3);
  for (size_t c = 0; c < words_.size(); ++c)
    words_[c] = word(img.palette[c * 3], img.palette[c * 3 + 1], img.palette[c * 3 + 2]);
}

void Presenter::draw_source_row(const IndexedImage& img, const Area& a, int sy, uint8_t* row, size_t pitch,
                                int bytes_per_pixel) {
  const uint8_t* in = &img.index[static_cast<size_t>(sy) * img.width];
  const int n = out_x_[a.x + a.w] - out_x_[a.x];
  if (bytes_per_pixel == 4 && n >= kLongRunWords) {
    // A long run is stretched once into memory of our own, then stored past
    // the cache into every output row showing it: the window system reads
    // those rows on another core, and a store through the cache would first
    // fetch each line back from it.
    stretched_.resize(static_cast<size_t>(n) + 1);
    stretch_row(in, a.x, a.x + a.w, out_x_.data(), words_.data(), stretched_.data());
    for (int y = out_y_[sy]; y < out_y_[sy + 1]; ++y)
      store_past_cache(stretched_.data(), n,
                       reinterpret_cast<uint32_t*>(row + static_cast<size_t>(y - out_y_[sy]) * pitch));
    return;
  }
  if (bytes_per_pixel == 4) {
    stretch_row(in, a.x, a.x + a.w, out_x_.data(), words_.data(), reinterpret_cast<uint32_t*>(row));
  } else {
    uint8_t* out = row;
    for (int sx = a.x; sx < a.x + a.w; ++sx)
      for (int k = out_x_[sx + 1] - out_x_[sx]; k > 0; --k, out += bytes_per_pixel)
        std::memcpy(out, &words_[in[sx]], bytes_per_pixel);  // little-endian: the low bytes
  }
  // The other output rows showing this source row: copies of the first.
  const size_t bytes = static_cast<size_t>(n) * bytes_per_pixel;
  for (int y = out_y_[sy] + 1; y < out_y_[sy + 1]; ++y)
    std::memcpy(row + static_cast<size_t>(y - out_y_[sy]) * pitch, row, bytes);
}

bool Presenter::draw_by_cpu(const IndexedImage& img, const std::vector<Area>& changed, CpuTarget& target) {
  int w = 0, h = 0;
  if (!target.size(&w, &h)) return true;
  const SDL_Rect dst = letterbox(w, h);
  if (dst.w <= 0 || dst.h <= 0) return true;  // nothing of the picture fits
  bool everything = whole_ || w != surface_w_ || h != surface_h_ || img.width != native_w_ || img.height != native_h_;
  if (!target.begin(dst, w, h, &everything)) return false;
  const Area whole{0, 0, img.width, img.height};
  const Area* areas = changed.data();
  size_t count = changed.size();
  if (everything) {
    areas = &whole;
    count = 1;
    surface_w_ = w;
    surface_h_ = h;
    native_w_ = img.width;
    native_h_ = img.height;
    place(img, dst);
  }
  look_up_words(img, [&target](uint8_t r, uint8_t g, uint8_t b) { return target.word(r, g, b); });
  uint8_t* const origin = target.origin();
  const size_t pitch = target.pitch();
  const int bytes_per_pixel = target.bytes_per_pixel();
  row_x0_.assign(static_cast<size_t>(img.height), INT32_MAX);
  row_x1_.assign(static_cast<size_t>(img.height), 0);
  for (size_t i = 0; i < count; ++i) {
    const Area& a = areas[i];
    // The output pixels whose nearest source pixel lies in the area.
    const int x0 = out_x_[a.x], x1 = out_x_[a.x + a.w];
    if (x1 <= x0) continue;
    for (int sy = a.y; sy < a.y + a.h; ++sy) {
      if (out_y_[sy] == out_y_[sy + 1]) continue;  // a source row no output row shows
      draw_source_row(img, a, sy,
                      origin + static_cast<size_t>(out_y_[sy]) * pitch + static_cast<size_t>(x0) * bytes_per_pixel,
                      pitch, bytes_per_pixel);
      row_x0_[sy] = std::min(row_x0_[sy], x0);
      row_x1_[sy] = std::max(row_x1_[sy], x1);
    }
  }
  stores_done();
  // Bands of source rows, each one rectangle of the window.
  for (int b = 0; b < img.height; b += kBandRows) {
    int x0 = INT32_MAX, x1 = 0, s0 = -1, s1 = -1;
    for (int sy = b; sy < std::min(b + kBandRows, img.height); ++sy) {
      if (row_x1_[sy] <= row_x0_[sy]) continue;
      x0 = std::min(x0, row_x0_[sy]);
      x1 = std::max(x1, row_x1_[sy]);
      if (s0 < 0) s0 = sy;
      s1 = sy;
    }
    if (s0 < 0) continue;
    const int y0 = out_y_[s0], y1 = out_y_[s1 + 1];
    target.put(x0, y0, x1 - x0, y1 - y0);
  }
  target.finish(everything);
  return true;
}

void Presenter::show_with_renderer(const IndexedImage& img, const std::vector<Area>& changed) {
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  const SDL_Rect dst = letterbox(out_w, out_h);
  Area area = bounding_box(changed);
  if (img.width != native_w_ || img.height != native_h_ || !native_) {
    if (native_) SDL_DestroyTexture(native_);
    native_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, img.width, img.height);
    SDL_SetTextureScaleMode(native_, SDL_ScaleModeNearest);
    native_w_ = img.width;
    native_h_ = img.height;
    factor_ = 0;
    pixels_.assign(static_cast<size_t>(img.width) * img.height, 0);
    area = Area{0, 0, img.width, img.height};
  }
  if (whole_) area = Area{0, 0, img.width, img.height};
  // Four bytes a pixel, the texture's own format, in the changed area only:
  // the scaling blit then only copies.
  if (!area.empty()) {
    words_.resize(img.palette.size() / 3);
    for (size_t c = 0; c < words_.size(); ++c)
      words_[c] = uint32_t{img.palette[c * 3]} << 16 | uint32_t{img.palette[c * 3 + 1]} << 8 | img.palette[c * 3 + 2];
    for (int y = area.y; y < area.y + area.h; ++y) {
      const uint8_t* in = &img.index[static_cast<size_t>(y) * img.width + area.x];
      uint32_t* out = &pixels_[static_cast<size_t>(y) * img.width + area.x];
      for (int x = 0; x < area.w; ++x) out[x] = words_[in[x]];
    }
    const SDL_Rect rect{area.x, area.y, area.w, area.h};
    SDL_UpdateTexture(native_, &rect, &pixels_[static_cast<size_t>(area.y) * img.width + area.x], img.width * 4);
  }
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
}

Image Presenter::read_back() const {
  Image out;
  if (canvas_) {
    if (!canvas_->read_window(&out.width, &out.height, &out.rgb)) out = Image{};
    return out;
  }
  if (renderer_ && !software_) return out;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface || SDL_LockSurface(surface) != 0) return out;
  out.width = surface->w;
  out.height = surface->h;
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  const auto* base = static_cast<const uint8_t*>(surface->pixels);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      Uint32 p = 0;
      std::memcpy(
          &p, base + static_cast<size_t>(y) * surface->pitch + static_cast<size_t>(x) * surface->format->BytesPerPixel,
          surface->format->BytesPerPixel);
      uint8_t* o = &out.rgb[(static_cast<size_t>(y) * out.width + x) * 3];
      SDL_GetRGB(p, surface->format, &o[0], &o[1], &o[2]);
    }
  SDL_UnlockSurface(surface);
  return out;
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
