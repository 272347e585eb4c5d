// Window backend, window side: SDL events, keys, and presentation.
//
// Presentation: the native picture (320x200, 720x400 or 640x400) goes into a
// streaming texture, is enlarged by a whole factor without filtering, and that
// is scaled smoothly into the largest 4:3 rectangle of the window, so pixels
// stay sharp and 320x200 shows with its tall pixels, letterboxed in black.
#include "platform/sdl/window.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <thread>

#include "platform/keys.h"
#include "platform/run.h"
#include "platform/sdl/audio_sdl.h"
#include "platform/sdl/sdl_backend.h"

namespace pc {

namespace {

// Keys the program can read, by SDL scan code; printable keys go by character.
std::optional<KeyCode> pc_key(const SDL_Keysym& k) {
  const bool shift = (k.mod & KMOD_SHIFT) != 0;
  switch (k.scancode) {
    case SDL_SCANCODE_ESCAPE: return key_by_name("ESC");
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return key_by_name("ENTER");
    case SDL_SCANCODE_TAB: return key_by_name(shift ? "SHIFT+TAB" : "TAB");
    case SDL_SCANCODE_BACKSPACE: return key_by_name("BKSP");
    case SDL_SCANCODE_UP: return key_by_name("UP");
    case SDL_SCANCODE_DOWN: return key_by_name("DOWN");
    case SDL_SCANCODE_LEFT: return key_by_name("LEFT");
    case SDL_SCANCODE_RIGHT: return key_by_name("RIGHT");
    case SDL_SCANCODE_HOME: return key_by_name("HOME");
    case SDL_SCANCODE_END: return key_by_name("END");
    case SDL_SCANCODE_PAGEUP: return key_by_name("PGUP");
    case SDL_SCANCODE_PAGEDOWN: return key_by_name("PGDN");
    case SDL_SCANCODE_INSERT: return key_by_name("INS");
    case SDL_SCANCODE_DELETE: return key_by_name("DEL");
    default: break;
  }
  if (k.scancode >= SDL_SCANCODE_F1 && k.scancode <= SDL_SCANCODE_F12)
    return key_by_name("F" + std::to_string(k.scancode - SDL_SCANCODE_F1 + 1));
  const SDL_Keycode sym = k.sym;
  if (sym < 32 || sym > 126) return std::nullopt;
  char c = static_cast<char>(sym);
  const bool caps = (k.mod & KMOD_CAPS) != 0;
  if (c >= 'a' && c <= 'z') {
    if (shift != caps) c = static_cast<char>(c - 'a' + 'A');
  } else if (shift) {
    c = shifted_char(c);
  }
  return key_for_char(c);
}

// The largest 4:3 rectangle centred in a w x h output.
SDL_Rect letterbox(int w, int h) {
  int dw = w, dh = w * 3 / 4;
  if (dh > h) {
    dh = h;
    dw = h * 4 / 3;
  }
  return SDL_Rect{(w - dw) / 2, (h - dh) / 2, dw, dh};
}

struct Presenter {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* native = nullptr;   // the mode's picture, streamed
  SDL_Texture* enlarged = nullptr; // a whole multiple of it
  int native_w = 0, native_h = 0, factor = 0;

  ~Presenter() {
    if (enlarged) SDL_DestroyTexture(enlarged);
    if (native) SDL_DestroyTexture(native);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
  }

  bool open(std::string* error) {
    window = SDL_CreateWindow(LOADER_WINDOW_TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
      *error = SDL_GetError();
      return false;
    }
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) {
      *error = SDL_GetError();
      return false;
    }
    return true;
  }

  void toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }

  void show(const Image& img) {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
    const SDL_Rect dst = letterbox(out_w, out_h);
    if (img.width != native_w || img.height != native_h) {
      if (native) SDL_DestroyTexture(native);
      native = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, img.width, img.height);
      SDL_SetTextureScaleMode(native, SDL_ScaleModeNearest);
      native_w = img.width;
      native_h = img.height;
      factor = 0;
    }
    const int want = std::clamp((dst.h + native_h - 1) / std::max(native_h, 1), 1, 8);
    if (want != factor) {
      if (enlarged) SDL_DestroyTexture(enlarged);
      enlarged = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, native_w * want,
                                   native_h * want);
      SDL_SetTextureScaleMode(enlarged, SDL_ScaleModeLinear);
      factor = want;
    }
    SDL_UpdateTexture(native, nullptr, img.rgb.data(), img.width * 3);
    if (enlarged && SDL_SetRenderTarget(renderer, enlarged) == 0) {
      SDL_RenderCopy(renderer, native, nullptr, nullptr);
      SDL_SetRenderTarget(renderer, nullptr);
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, enlarged, nullptr, &dst);
    } else {
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, native, nullptr, &dst);
    }
    SDL_RenderPresent(renderer);
  }
};

int64_t local_time_of_day_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return (int64_t{local.tm_hour} * 3600 + local.tm_min * 60 + local.tm_sec) * kNsPerSecond + now.tv_nsec;
}

std::string own_program_file() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("/proc/self/exe");
}

}  // namespace

namespace {
// A display is there when the desktop says so or the user named a driver; SDL
// would otherwise fall back to an invisible off-screen window.
bool display_named() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    if (const char* v = std::getenv(var); v && *v) return true;
  return false;
}

bool invisible_driver() {
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (requested && *requested)) return false;
  return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

int no_display(const char* why) {
  std::fprintf(stderr,
               "loader: no display available (%s); to record the intro without one, run loader-record "
               "(for example: loader-record --keys F10@1,ESC@40+3,ENTER@45 --shot 5:face.png)\n",
               why);
  return 1;
}
}  // namespace

int run_in_window(const std::function<void()>& program) {
  if (!display_named()) return no_display("neither DISPLAY nor WAYLAND_DISPLAY is set");
  // Without a Wayland session, ask X11 only, so a dead X display fails quietly.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!(wayland && *wayland) && !(driver && *driver)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return no_display(SDL_GetError());
  if (invisible_driver()) {
    SDL_Quit();
    return no_display("no window system answered");
  }
  Presenter presenter;
  if (std::string error; !presenter.open(&error)) {
    std::fprintf(stderr, "loader: cannot open a window (%s); to record without one, run loader-record\n",
                 error.c_str());
    SDL_Quit();
    return 1;
  }
  std::optional<SdlAudio> audio;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    std::fprintf(stderr, "loader: no audio device (%s); going on without sound\n", SDL_GetError());
  else
    audio.emplace();

  Machine m;
  m.program_file = own_program_file();
  m.day_start_ns = local_time_of_day_ns();
  m.console = [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  SdlShared shared;
  SdlBackend backend(m, shared);
  m.backend = &backend;

  int code = 0;
  std::thread worker([&] {
    code = run_program(m, program);
    std::lock_guard lock(shared.mu);
    shared.program_done = true;
  });

  Screen frame;
  int64_t frame_retraces = 0;
  for (;;) {
    bool have_frame = false;
    {
      std::lock_guard lock(shared.mu);
      if (shared.program_done) break;
      if (shared.frame_new) {
        frame = shared.frame;
        frame_retraces = shared.frame_retraces;
        shared.frame_new = false;
        have_frame = true;
      }
    }
    SDL_Event ev;
    bool got = have_frame ? SDL_PollEvent(&ev) : SDL_WaitEventTimeout(&ev, 4);
    while (got) {
      if (ev.type == SDL_QUIT) {
        std::lock_guard lock(shared.mu);
        shared.quit = true;
        shared.wake.notify_all();
      } else if (ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) {
        const SDL_Keysym& k = ev.key.keysym;
        const bool alt_enter = k.scancode == SDL_SCANCODE_RETURN && (k.mod & KMOD_ALT) != 0;
        if (alt_enter) {
          if (ev.type == SDL_KEYDOWN && !ev.key.repeat) presenter.toggle_fullscreen();
        } else if (const auto key = pc_key(k)) {
          std::lock_guard lock(shared.mu);
          shared.inbox.push_back(KeyEvent{key->scan, ev.type == SDL_KEYDOWN, ev.type == SDL_KEYDOWN ? key->bios
                                                                                                   : uint16_t{0}});
          shared.wake.notify_all();
        }
      } else if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_EXPOSED) {
        have_frame = true;
      }
      got = SDL_PollEvent(&ev);
    }
    if (have_frame) presenter.show(render(frame, frame_retraces));
  }
  worker.join();
  audio.reset();
  SDL_Quit();
  return code;
}

}  // namespace pc
