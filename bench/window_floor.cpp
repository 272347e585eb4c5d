// window_floor: the least a window showing the show can cost here, beside
// which bench/window-bench.sh puts the intro's window: an SDL window of the
// intro's size (960x720) drawn by the CPU into its surface (no GL), which at
// the retrace rate, 70.086 times a second, moves a letter's worth of pixels
// (a 30x19 glyph at three window pixels a picture pixel) one step on and sends
// only the two rectangles that changed, reading its events as any window
// must; for some seconds, then it ends.
//
//   window_floor [SECONDS]    (default 15)
#include <SDL.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int64_t kNsPerSecond = 1000000000;
constexpr double kRetraceHz = 70.086;
constexpr int kWidth = 960, kHeight = 720;
constexpr int kLetterW = 90, kLetterH = 57;  // 30x19 picture pixels, 3 window pixels each
constexpr int kStep = 24;                    // 8 picture pixels a retrace

int64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * kNsPerSecond + t.tv_nsec;
}

void sleep_until(int64_t deadline) {
  const timespec t{static_cast<time_t>(deadline / kNsPerSecond), static_cast<long>(deadline % kNsPerSecond)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {}
}

void fill(SDL_Surface* s, const SDL_Rect& r, uint32_t colour) { SDL_FillRect(s, &r, colour); }

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 15;
  if (argc > 2 || !(seconds > 0)) {
    std::fprintf(stderr, "usage: window_floor [SECONDS]\n");
    return 2;
  }
  // The same renderer choice as the intro's window without a GPU: its surface.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "window_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("window_floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface) {
    std::fprintf(stderr, "window_floor: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  const uint32_t back = SDL_MapRGB(surface->format, 40, 20, 60), letter = SDL_MapRGB(surface->format, 250, 230, 90);
  fill(surface, {0, 0, kWidth, kHeight}, back);
  SDL_UpdateWindowSurface(window);
  const int64_t start = now_ns(), end = start + static_cast<int64_t>(seconds * kNsPerSecond);
  SDL_Rect at{0, 420, kLetterW, kLetterH};
  bool quit = false;
  for (long k = 1; !quit; ++k) {
    const int64_t deadline = start + static_cast<int64_t>(k * (kNsPerSecond / kRetraceHz));
    if (deadline > end) break;
    sleep_until(deadline);
    for (SDL_Event e; SDL_PollEvent(&e);) quit = quit || e.type == SDL_QUIT;
    // The letter leaves its place and takes the next one, as a letter's
    // pixels in flight do: the two rectangles go to the window.
    const SDL_Rect old = at;
    at.x = (at.x + kStep) % (kWidth - kLetterW);
    at.y = 420 + (k / 37 % 4) * kLetterH;
    fill(surface, old, back);
    fill(surface, at, letter);
    const SDL_Rect rects[2] = {old, at};
    SDL_UpdateWindowSurfaceRects(window, rects, 2);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
