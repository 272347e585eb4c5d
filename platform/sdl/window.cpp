// Window backend, window side: SDL events, keys, and presentation.
//
// Presentation: the native picture (320x200, 720x400 or 640x400) goes into a
// streaming texture, is enlarged by a whole factor without filtering, and that
// is scaled smoothly into the largest 4:3 rectangle of the window, so pixels
// stay sharp and 320x200 shows with its tall pixels, letterboxed in black.
#include "platform/sdl/window.h"

#include <SDL.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/host_keys.h"
#include "platform/run.h"
#include "platform/self.h"
#include "platform/sdl/audio_sdl.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/signals.h"

namespace pc {

namespace {

// What SDL says about a key, host-neutrally: SDL's scan codes are the USB
// usage ids, and its key code for a printable key is the layout's character.
HostKey host_key(const SDL_Keysym& k) {
  const char32_t ch = (k.sym & SDLK_SCANCODE_MASK) == 0 && k.sym >= 32 ? static_cast<char32_t>(k.sym) : 0;
  return HostKey{static_cast<int>(k.scancode), ch, (k.mod & KMOD_SHIFT) != 0, (k.mod & KMOD_CTRL) != 0,
                 (k.mod & KMOD_ALT) != 0, (k.mod & KMOD_CAPS) != 0, (k.mod & KMOD_NUM) != 0};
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

struct Presenter {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* native = nullptr;   // the mode's picture, streamed
  SDL_Texture* enlarged = nullptr; // a whole multiple of it
  int native_w = 0, native_h = 0, factor = 0;
  bool software = false;           // no GPU: one nearest-pixel pass
  int64_t presents = 0;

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
    const char* chosen = std::getenv("SDL_RENDER_DRIVER");
    if (renderer && !(chosen && *chosen) && drawn_by_cpu(renderer)) {
      SDL_DestroyRenderer(renderer);
      // Straight to the window system's shared memory, not back through GL.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
      *error = SDL_GetError();
      return false;
    }
    SDL_RendererInfo info{};
    software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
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
    SDL_UpdateTexture(native, nullptr, img.rgb.data(), img.width * 3);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    // A whole multiple of the picture is sharp in one pass; otherwise, with a
    // GPU, enlarge by a whole factor first and smooth only the last step.
    const bool whole = dst.w % native_w == 0 && dst.h % native_h == 0;
    if (software || whole || !enlarge()) {
      SDL_RenderCopy(renderer, native, nullptr, &dst);
    } else {
      SDL_SetRenderTarget(renderer, enlarged);
      SDL_RenderCopy(renderer, native, nullptr, nullptr);
      SDL_SetRenderTarget(renderer, nullptr);
      SDL_RenderCopy(renderer, enlarged, nullptr, &dst);
    }
    SDL_RenderPresent(renderer);
    ++presents;
  }

  // The whole-factor enlargement for the output's size; false when the
  // renderer cannot draw into a texture.
  bool enlarge() {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
    const int want = std::clamp((letterbox(out_w, out_h).h + native_h - 1) / std::max(native_h, 1), 1, 8);
    if (want != factor || !enlarged) {
      if (enlarged) SDL_DestroyTexture(enlarged);
      enlarged = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, native_w * want,
                                   native_h * want);
      if (enlarged) SDL_SetTextureScaleMode(enlarged, SDL_ScaleModeLinear);
      factor = want;
    }
    return enlarged != nullptr;
  }
};

int64_t local_time_of_day_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return (int64_t{local.tm_hour} * 3600 + local.tm_min * 60 + local.tm_sec) * kNsPerSecond + now.tv_nsec;
}

}  // namespace

namespace {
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

namespace {
// Writes img to a new file, never over an existing one: written under a
// private name, then linked to the first free name.
bool save_new_png(const std::string& stem, const Image& img, std::string* name) {
  const std::string tmp = stem + "." + std::to_string(getpid()) + ".part.png";
  std::string why;
  if (!write_png(tmp, img, &why)) {
    std::fprintf(stderr, "loader: cannot save the screenshot (%s)\n", why.c_str());
    return false;
  }
  bool ok = false;
  for (int n = 1; n < 10000 && !ok; ++n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "-%03d.png", n);
    *name = stem + buf;
    if (::link(tmp.c_str(), name->c_str()) == 0) ok = true;
    else if (errno != EEXIST) break;
  }
  ::unlink(tmp.c_str());
  if (!ok) std::fprintf(stderr, "loader: cannot save the screenshot as %s (%s)\n", name->c_str(), std::strerror(errno));
  return ok;
}

// Ctrl+F5: the native picture, and the same at 4:3 as a monitor shows it,
// in the folder the window was started from.
void save_screenshot(const Image& native) {
  std::string name;
  if (!save_new_png("loader-shot", native, &name)) return;
  const int w = native.width == 320 ? 640 : native.width;
  std::string name43;
  if (!save_new_png("loader-shot-4x3", scale_nearest(native, w, w * 3 / 4), &name43)) return;
  std::fprintf(stderr, "loader: screenshot saved as %s and %s\n", name.c_str(), name43.c_str());
}
}  // namespace

namespace {
// The window thread's side of a run: frames in, keys out, the window's own keys.
struct WindowSide {
  WindowSide(Presenter& p, SdlShared& s) : presenter(p), shared(s) {}
  Presenter& presenter;
  SdlShared& shared;
  KeyRepeatFilter keys;
  Frame shown, next;
  bool have_shown = false;
  bool stats = false;
  Uint64 stats_at = 0;

  // Takes every frame handed over, keeping the newest; true when its picture
  // differs from the one on screen.
  bool take_frames() {
    std::lock_guard lock(shared.mu);
    bool changed = false;
    while (take_frame_locked(shared, &next)) {
      changed = changed || !have_shown ||
                !same_picture(next.screen, last_retrace(next), shown.screen, last_retrace(shown));
      std::swap(shown, next);
      have_shown = true;
    }
    return changed;
  }

  void quit() {
    std::lock_guard lock(shared.mu);
    shared.quit = true;
    shared.wake.notify_all();
  }

  // One event. Keys go to the program, or with to_program false, a fresh
  // press sets *pressed. True when the window needs a present.
  bool handle(const SDL_Event& ev, bool to_program, bool* pressed) {
    if (ev.type == SDL_QUIT) {
      quit();
    } else if (ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) {
      const SDL_Keysym& k = ev.key.keysym;
      const bool down = ev.type == SDL_KEYDOWN, fresh = down && !ev.key.repeat;
      const bool alt_enter = k.scancode == SDL_SCANCODE_RETURN && (k.mod & KMOD_ALT) != 0;
      const bool ctrl_f5 = k.scancode == SDL_SCANCODE_F5 && (k.mod & KMOD_CTRL) != 0;
      if (alt_enter || k.scancode == SDL_SCANCODE_F11) {
        if (fresh) presenter.toggle_fullscreen();
      } else if (ctrl_f5) {
        if (fresh && have_shown) save_screenshot(render(shown.screen, last_retrace(shown)));
      } else if (const auto key = pc_key_for(host_key(k)); key && keys.accept(k.scancode, down, ev.key.repeat != 0)) {
        if (!to_program) {
          if (down) *pressed = true;
        } else {
          std::lock_guard lock(shared.mu);
          shared.inbox.push_back(KeyEvent{key->scan, down, down ? key->bios : uint16_t{0}});
          shared.wake.notify_all();
        }
      }
    } else if (ev.type == SDL_WINDOWEVENT) {
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keys.clear();
      return have_shown &&
             (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED);
    }
    return false;
  }

  // Waits for events and presents until done() holds.
  template <class Done>
  void run(bool to_program, Done done) {
    bool pressed = false;
    for (;;) {
      bool present = take_frames();
      {
        std::lock_guard lock(shared.mu);
        if (done(pressed)) return;
      }
      SDL_Event ev;
      bool got = present ? SDL_PollEvent(&ev) : SDL_WaitEventTimeout(&ev, stats ? 1000 : -1);
      while (got) {
        present = handle(ev, to_program, &pressed) || present;
        got = SDL_PollEvent(&ev);
      }
      if (present) presenter.show(render(shown.screen, last_retrace(shown)));
      if (stats) report();
    }
  }

  // LOADER_WINDOW_STATS=1: a line a second for the benchmark.
  void report(bool now = false) {
    const Uint64 t = SDL_GetTicks64();
    if (!now && t < stats_at + 1000) return;
    stats_at = t;
    std::lock_guard lock(shared.mu);
    std::fprintf(stderr, "loader: stats t=%.3f presents=%lld handed=%lld late=%lld dropped=%lld\n", t / 1000.0,
                 static_cast<long long>(presenter.presents), static_cast<long long>(shared.handed),
                 static_cast<long long>(shared.late), static_cast<long long>(shared.dropped));
  }
};

// A Wayland display is named: whether its socket answers. Asked before SDL
// does, so a dead one costs no line of the Wayland library's own.
bool wayland_answers(const char* name) {
  std::string path = name;
  if (!path.starts_with('/')) {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || !*dir) return false;
    path = std::string(dir) + "/" + path;
  }
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

bool set(const char* v) { return v && *v; }

// Picks the video driver, or says why there is no display.
std::optional<std::string> choose_video_driver() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (set(std::getenv("SDL_VIDEODRIVER"))) return std::nullopt;
  if (set(wayland) && wayland_answers(wayland)) return std::nullopt;
  if (set(x11)) {
    // Ask X11 only, so a dead X display fails quietly.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    return std::nullopt;
  }
  if (set(wayland)) return "the Wayland display " + std::string(wayland) + " does not answer";
  return "neither DISPLAY nor WAYLAND_DISPLAY is set";
}
}  // namespace

int run_in_window(const std::function<void()>& program) {
  SdlShared shared;
  // First, before any thread: SIGHUP, SIGINT and SIGTERM end the run as a
  // closed window does, with 128 + the signal.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::atomic<Uint32> frame_event{0};
  auto wake_window = [&frame_event] {
    if (const Uint32 type = frame_event; type != 0) {
      SDL_Event e{};
      e.type = type;
      SDL_PushEvent(&e);
    }
  };
  std::optional<SignalWatch> signals;
  signals.emplace([&](int sig) {
    {
      std::lock_guard lock(shared.mu);
      if (!shared.quit) shared.quit_code = 128 + sig;
      shared.quit = true;
      shared.wake.notify_all();
    }
    wake_window();
  });
  auto fail = [&](int code) {
    signals.reset();
    SDL_Quit();
    return code;
  };
  {
    std::lock_guard lock(shared.mu);
    if (shared.quit) return fail(shared.quit_code);
  }
  if (const auto why = choose_video_driver()) return fail(no_display(why->c_str()));
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail(no_display(SDL_GetError()));
  if (invisible_driver()) return fail(no_display("no window system answered"));
  Presenter presenter;
  if (std::string error; !presenter.open(&error)) {
    std::fprintf(stderr, "loader: cannot open a window (%s); to record without one, run loader-record\n",
                 error.c_str());
    return fail(1);
  }
  SDL_ShowCursor(SDL_DISABLE);  // the PC had no pointer over its screen
  std::optional<SdlAudio> audio;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    std::fprintf(stderr, "loader: no audio device (%s); going on without sound\n", SDL_GetError());
  else
    audio.emplace();

  Machine m;
  m.program_file = own_program_file();
  m.day_start_ns = local_time_of_day_ns();
  m.console = console_to_stdout;
  frame_event = SDL_RegisterEvents(1);
  shared.frame_ready = wake_window;
  SdlBackend backend(m, shared);
  m.backend = &backend;

  int code = 0;
  std::thread worker([&] {
    code = run_program(m, program);
    {
      std::lock_guard lock(shared.mu);
      shared.program_done = true;
    }
    wake_window();
  });

  WindowSide side(presenter, shared);
  const char* stats = std::getenv("LOADER_WINDOW_STATS");
  side.stats = stats && *stats == '1';
  side.run(true, [&](bool) { return shared.program_done; });
  worker.join();
  // Text written since the last mode set (a module that failed to load, say)
  // stays on screen until a key or a close, so it can be read.
  if (!shared.quit && m.text_since_mode) side.run(false, [&](bool pressed) { return pressed || shared.quit; });
  if (shared.quit && shared.quit_code != 0) code = shared.quit_code;
  if (side.stats) side.report(true);
  audio.reset();
  return fail(code);
}

}  // namespace pc
