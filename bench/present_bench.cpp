// What the window's thread does for one picture drawn by the CPU into a
// 960x720 window (SDL's dummy video driver: the window system's own work is
// not in it): the changed areas found, drawn into the indexed picture, scaled
// into the window's memory. A fade's step changes every colour, a letter's
// step moves its pixels scattered over the picture, the cursor blinks.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <random>
#include <string>

#include "platform/screen/display.h"
#include "platform/sdl/presenter.h"

namespace {

enum Step { kFade, kLetter, kCursor };

void BM_Present(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  {
    pc::Presenter presenter;
    std::string error;
    if (!presenter.open("bench", &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    const auto step = static_cast<Step>(state.range(0));
    pc::Screen a;
    a.mode = step == kCursor ? pc::kModeText25 : pc::kModeVga;
    for (size_t i = 0; i < a.vga.size(); ++i) a.vga[i] = static_cast<uint8_t>(i * 7 / 320);
    for (size_t i = 0; i < a.text.size(); ++i) a.text[i] = static_cast<uint8_t>(i % 2 ? 0x1F : 'A' + i % 26);
    for (size_t i = 0; i < a.dac.size(); ++i) a.dac[i] = static_cast<uint8_t>(i % 64);
    pc::Screen b = a;
    std::mt19937 rng(3);
    std::vector<uint16_t> letter(570);
    for (uint16_t& p : letter) p = static_cast<uint16_t>(rng() % pc::kVgaVisibleBytes);
    if (step == kFade) {
      for (uint8_t& v : b.dac) v = static_cast<uint8_t>(v ^ 1);
    } else if (step == kLetter) {
      for (const uint16_t p : letter) b.vga[p] = 200;
      for (const uint16_t p : letter) b.vga[(p + 8 * 320 + 8) % pc::kVgaVisibleBytes] = 201;
    }
    std::vector<pc::Area> areas{pc::whole_picture(a.mode)};
    host::IndexedImage picture;
    pc::render_areas(a, 0, areas, &picture);
    presenter.show(picture, areas);
    int64_t retrace = 0;
    for (auto _ : state) {
      // Back and forth between the two screens; the cursor's phase turns.
      const pc::Screen& from = retrace % 2 ? b : a;
      const pc::Screen& to = retrace % 2 ? a : b;
      pc::changed_areas(from, retrace * 8, to, retrace * 8 + 8, &areas);
      pc::render_areas(to, retrace * 8 + 8, areas, &picture);
      presenter.show(picture, areas);
      ++retrace;
    }
  }
  SDL_Quit();
}
BENCHMARK(BM_Present)->Arg(kFade)->Arg(kLetter)->Arg(kCursor)->ArgNames({"fade0_letter1_cursor2"});

}  // namespace
