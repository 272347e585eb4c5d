// Window backend, window side: SDL events and keys, the window's own keys,
// signals, and the program's thread.
#include "platform/sdl/window.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/console.h"
#include "host/self.h"
#include "host/whole_file.h"
#include "platform/screen/frame_hash.h"
#include "platform/input/host_keys.h"
#include "platform/pc/run.h"
#include "platform/sdl/audio_sdl.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/run_keys.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/signals.h"
#include "platform/sdl/title_hint.h"
#include "platform/sdl/video_driver.h"
#include "platform/sdl/waker.h"
#include "platform/sdl/window_run.h"
#include "platform/sdl/x11.h"

namespace pc {

namespace {

// What SDL says about a key, host-neutrally: SDL's scan codes are the USB
// usage ids, and its key code for a printable key is the layout's character.
HostKey host_key(const SDL_Keysym& k) {
  const char32_t ch = (k.sym & SDLK_SCANCODE_MASK) == 0 && k.sym >= 32 ? static_cast<char32_t>(k.sym) : 0;
  return HostKey{static_cast<int>(k.scancode), ch,
                 (k.mod & KMOD_SHIFT) != 0,    (k.mod & KMOD_CTRL) != 0,
                 (k.mod & KMOD_ALT) != 0,      (k.mod & KMOD_CAPS) != 0,
                 (k.mod & KMOD_NUM) != 0};
}

int64_t local_time_of_day_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return (int64_t{local.tm_hour} * 3600 + local.tm_min * 60 + local.tm_sec) * kNsPerSecond + now.tv_nsec;
}

}  // namespace

namespace {
int no_display(const char* why) {
  std::fprintf(stderr,
               "loader: no display available (%s); to record the intro without one, run loader-record "
               "(for example: loader-record --keys F10@1,ESC@40+3,ENTER@45 --shot 5:face.png)\n",
               why);
  return 1;
}
}  // namespace

namespace {
// How long after a present the window system's events may wait for the next
// wake: a retrace and a little, so a stream of pictures reads them with its
// next one, and keys reach the program at most this much later. Only while
// pictures come a retrace apart: a still screen's next one is far off, and
// waiting for it would cost a wake of its own.
constexpr int64_t kDeafNs = 16'000'000;
constexpr Uint64 kStreamMs = 30;
// LOADER_WINDOW_STATS: a turn waits at most this long, for the line a second.
constexpr int64_t kStatsNs = 1'000'000'000;

// The window's side of a run: frames in, keys out, the window's own keys.
struct WindowSide {
  WindowSide(Presenter& p, SdlShared& s, Waker& w) : presenter(p), shared(s), waker(w) {}
  Presenter& presenter;
  SdlShared& shared;
  Waker& waker;
  KeyRepeatFilter keys;
  // The newest frame taken (valid with have_newest) and the one presented
  // last (valid with have_presented); frames change hands by pointer.
  std::unique_ptr<Frame> newest = std::make_unique<Frame>(), presented = std::make_unique<Frame>(), next;
  bool have_newest = false, have_presented = false;
  // The picture as last presented, and the areas that changed since.
  IndexedImage picture;
  std::vector<Area> changed;
  std::string board_title, title;  // the board's title, and the window's as last set
  uint8_t titled_mask = 0;         // the interrupt mask the title was last made for
  bool stats = false;
  int64_t day_start_ns = 0;  // the time of day the run began
  // LOADER_WINDOW_FRAME_HASHES: a line "RETRACE HASH" for each picture
  // presented, retraces counted from 0 as the recorder counts them.
  std::string hashes_file, hashes;
  FrameHashLines hash_lines;
  Uint64 stats_at = 0;
  bool pressed = false;  // a fresh key press seen, with to_program false
  // The X key codes held when the window took the keyboard, and whether the
  // X press read last was one of them (SDL's key event for it comes next).
  std::set<unsigned> x_down_before;
  bool x_press_down_before = false;
  bool presented_last = false;  // the last turn presented
  Uint64 last_present_ms = 0, present_gap_ms = UINT64_MAX;

  bool have_shown() const { return have_newest || have_presented; }
  // What the window shows or is about to.
  const Frame& shown() const { return have_newest ? *newest : *presented; }

  // Takes every frame handed over, keeping the newest; true when its picture
  // differs from the one on screen.
  bool take_frames() {
    bool changed_picture = false;
    while (shared.frames.take(&next)) {
      changed_picture = changed_picture || !have_shown() ||
                        !same_picture(next->screen, last_retrace(*next), shown().screen, last_retrace(shown()));
      std::swap(newest, next);
      have_newest = true;
    }
    return changed_picture;
  }

  // The window has the keyboard (it opened, or has the focus again). Keys
  // already down then are reported by X as they repeat, the first time as a
  // plain press, since SDL did not see them go down.
  void took_keyboard() {
    const std::vector<unsigned> down = x_keys_down(presenter.window());
    x_down_before = {down.begin(), down.end()};
  }

  void quit() {
    std::lock_guard lock(shared.mu);
    shared.quit = true;
    shared.wake.notify_all();
  }

  // One event. Keys go to the program, or with to_program false, a fresh
  // press sets pressed. True when the window needs a present.
  bool handle(const SDL_Event& ev, bool to_program) {
    if (ev.type == SDL_QUIT) {
      quit();
    } else if (ev.type == SDL_SYSWMEVENT) {
      presenter.seen(*ev.syswm.msg);
      bool press = false;
      if (const int code = x_key_event(*ev.syswm.msg, &press); code >= 0) {
        x_press_down_before = press && x_down_before.count(static_cast<unsigned>(code)) != 0;
        if (!press) x_down_before.erase(static_cast<unsigned>(code));
      }
    } else if (ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) {
      const SDL_Keysym& k = ev.key.keysym;
      const bool down = ev.type == SDL_KEYDOWN;
      const bool before = down && !ev.key.repeat && std::exchange(x_press_down_before, false);
      if (before) keys.down_before(k.scancode);
      const bool fresh = down && !ev.key.repeat && !before;
      const bool alt_enter = k.scancode == SDL_SCANCODE_RETURN && (k.mod & KMOD_ALT) != 0;
      const bool ctrl_f5 = k.scancode == SDL_SCANCODE_F5 && (k.mod & KMOD_CTRL) != 0;
      const bool ctrl_f6 = k.scancode == SDL_SCANCODE_F6 && (k.mod & KMOD_CTRL) != 0;
      if (alt_enter || k.scancode == SDL_SCANCODE_F11) {
        if (fresh) presenter.toggle_fullscreen();
      } else if (ctrl_f5) {
        if (fresh && have_shown()) save_screenshot(render(shown().screen, last_retrace(shown())));
      } else if (ctrl_f6) {
        if (fresh) save_run();
      } else if (const auto key = pc_key_for(host_key(k)); key && keys.accept(k.scancode, down, ev.key.repeat != 0)) {
        if (!to_program) {
          if (down) pressed = true;
        } else {
          std::lock_guard lock(shared.mu);
          shared.inbox.push_back(KeyEvent{key->scan, down, down ? key->bios : uint16_t{0}});
          shared.wake.notify_all();
        }
      }
    } else if (ev.type == SDL_WINDOWEVENT) {
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keys.clear();
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) took_keyboard();
      if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        presenter.refresh();
        return have_shown();
      }
    }
    return false;
  }

  // The run so far as a key script; a run the program did not end itself
  // stops where the program's clock is now.
  void save_run() {
    std::vector<ScriptedKey> keys;
    std::optional<int64_t> stop;
    {
      std::lock_guard lock(shared.mu);
      keys = shared.keys_seen;
      if (!shared.ended_itself) stop = shared.program_ns;
    }
    save_run_keys(keys, day_start_ns, stop);
  }

  void write_hashes() {
    if (hashes_file.empty()) return;
    std::string why;
    if (!host::write_whole_file(hashes_file, hashes, &why)) std::fprintf(stderr, "loader: %s\n", why.c_str());
  }

  // Draws what changed since the last present, and presents it.
  void present() {
    if (have_newest) {
      const Frame& f = *newest;
      const int64_t retrace = last_retrace(f);
      if (have_presented) {
        changed_areas(presented->screen, last_retrace(*presented), f.screen, retrace, &changed);
      } else {
        changed.assign(1, whole_picture(f.screen.mode));
      }
      render_areas(f.screen, retrace, changed, &picture);
      // The pictures it presents, as a recording's frame hashes are written.
      if (std::string line; !hashes_file.empty() && hash_lines.add(f, &line)) hashes += line;
      std::swap(presented, newest);
      have_newest = false;
      have_presented = true;
    } else {
      changed.clear();  // drawn again whole, as refresh() asked
    }
    presenter.show(picture, changed);
  }

  // One turn: the frames handed over are taken, the window system's events
  // read and handled, and what is due presented. With nothing to present it
  // first waits up to timeout_ns (-1: no limit, 0: it does nothing) for an
  // event or a wake. Keys go to the program, or with to_program false, a
  // fresh press sets pressed.
  void turn(bool to_program, int64_t timeout_ns) {
    bool due = take_frames();
    if (!due && timeout_ns == 0) return;
    uint8_t irq_mask = 0;
    {
      std::lock_guard lock(shared.mu);
      irq_mask = shared.irq_mask;
    }
    if (irq_mask != titled_mask) {
      titled_mask = irq_mask;
      if (std::string t = window_title(board_title, irq_mask); t != title) {
        title = std::move(t);
        SDL_SetWindowTitle(presenter.window(), title.c_str());
      }
    }
    if (stats && (timeout_ns < 0 || timeout_ns > kStatsNs)) timeout_ns = kStatsNs;
    // One read of what the server sent per turn (a wait reads it as it
    // wakes); the events then come from SDL's queue without another.
    const auto queued = [](SDL_Event* e) {
      return SDL_PeepEvents(e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
    };
    SDL_Event ev;
    // Right after a present the next picture is due within a retrace.
    const bool streaming = presented_last && present_gap_ms <= kStreamMs;
    bool got = due ? SDL_PollEvent(&ev) : waker.wait(&ev, timeout_ns, streaming ? kDeafNs : 0);
    presented_last = due;
    if (due) {
      const Uint64 now = SDL_GetTicks64();
      present_gap_ms = now - last_present_ms;
      last_present_ms = now;
    }
    while (got) {
      due = handle(ev, to_program) || due;
      got = queued(&ev);
    }
    if (due) present();
    if (stats) report();
  }

  // Turns until done(pressed) holds.
  template <class Done>
  void run(bool to_program, Done done) {
    for (;;) {
      {
        std::lock_guard lock(shared.mu);
        if (done(pressed)) return;
      }
      turn(to_program, -1);
    }
  }

  // LOADER_WINDOW_STATS=1: a line a second for the benchmark.
  void report(bool now = false) {
    const Uint64 t = SDL_GetTicks64();
    if (!now && t < stats_at + 1000) return;
    stats_at = t;
    const FrameRing::Counts c = shared.frames.counts();
    std::fprintf(stderr, "loader: stats t=%.3f presents=%lld handed=%lld late=%lld dropped=%lld\n", t / 1000.0,
                 static_cast<long long>(presenter.presents()), static_cast<long long>(c.handed),
                 static_cast<long long>(c.late), static_cast<long long>(c.dropped));
  }
};
}  // namespace

namespace {

// SDL's video and the window; the exit code when there is none (no display,
// or no window could be opened), else nullopt.
std::optional<int> open_window(Presenter* presenter, const std::string& title) {
  const DriverChoice driver = choose_video_driver([](const char* name) { return std::getenv(name); });
  if (!driver.no_display.empty()) return no_display(driver.no_display.c_str());
  if (driver.hint) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.hint);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return no_display(SDL_GetError());
  if (invisible_driver(SDL_GetCurrentVideoDriver(), std::getenv("SDL_VIDEODRIVER")))
    return no_display("no window system answered");
  if (std::string error; !presenter->open(title, &error)) {
    std::fprintf(stderr, "loader: cannot open a window (%s); to record without one, run loader-record\n",
                 error.c_str());
    return 1;
  }
  SDL_ShowCursor(SDL_DISABLE);  // the PC had no pointer over its screen
  return std::nullopt;
}

// What the environment asks of the window's side: stats lines, the frame
// hashes' file.
void take_environment(WindowSide* side) {
  const char* stats = std::getenv("LOADER_WINDOW_STATS");
  side->stats = stats && *stats == '1';
  if (const char* file = std::getenv("LOADER_WINDOW_FRAME_HASHES")) side->hashes_file = file;
}

// Asks the run to end with code: the program ends at its next call into the
// PC, and the window's thread wakes to see it.
void ask_to_end(SdlShared& shared, const std::atomic<Waker*>& waker, int code) {
  {
    std::lock_guard lock(shared.mu);
    if (!shared.quit) shared.quit_code = code;
    shared.quit = true;
    shared.wake.notify_all();
  }
  if (Waker* w = waker) w->wake();
}

}  // namespace

int run_in_window(const std::function<void()>& program, const std::string& title) {
  SdlShared shared;
  // First, before any thread: SIGHUP, SIGINT and SIGTERM end the run as a
  // closed window does, with 128 + the signal.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::atomic<Waker*> waker{nullptr};
  std::optional<SignalWatch> signals;
  signals.emplace([&](int sig) { ask_to_end(shared, waker, 128 + sig); });
  // Every way out, the normal end included: the signals are no longer
  // watched and SDL is shut down.
  auto end_run = [&](int code) {
    signals.reset();
    SDL_Quit();
    return code;
  };
  {
    std::lock_guard lock(shared.mu);
    if (shared.quit) return end_run(shared.quit_code);
  }
  Presenter presenter;
  if (const auto failed = open_window(&presenter, title)) return end_run(*failed);
  Waker window_waker(presenter.window());
  waker = &window_waker;
  std::optional<SdlAudio> audio;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    std::fprintf(stderr, "loader: no audio device (%s); going on without sound\n", SDL_GetError());
  else audio.emplace();

  Machine m;
  m.program_file = host::own_program_file();
  m.day_start_ns = local_time_of_day_ns();
  m.console = host::console_to_stdout;

  WindowSide side(presenter, shared, window_waker);
  take_environment(&side);
  side.day_start_ns = m.day_start_ns;
  side.board_title = side.title = title;
  // On X11 the window reads X's own key events beside SDL's, to tell a key
  // held since before it opened from a fresh press.
  if (x_connection_fd(presenter.window()) >= 0) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  side.took_keyboard();
  const char* save_run = std::getenv("LOADER_SAVE_RUN");

  // The program on this thread where no present waits for the monitor and a
  // wait here ends on time: its waits serve the window.
  const bool one_thread = !presenter.waits_for_monitor() && window_waker.precise();
  WindowRun run(
      m, shared, one_thread ? WindowRun::Threads::kWindows : WindowRun::Threads::kProgramsOwn,
      [&side](int64_t timeout_ns) { side.turn(true, timeout_ns); },
      [&waker] {
        if (Waker* w = waker) w->wake();
      });

  // What is left of a run once the program has ended, whichever way.
  auto finish = [&] {
    if (side.stats) side.report(true);
    audio.reset();
    if (save_run && *save_run == '1') side.save_run();
    side.write_hashes();
  };
  // The X server gone (met on this thread, the only one that talks to it):
  // the program ends at its next call into the PC, as for a closed window,
  // and the process leaves without another word to the server.
  x_when_connection_lost([&] {
    std::fprintf(stderr, "loader: the display went away (its X server ended or the connection broke); the run ends\n");
    ask_to_end(shared, waker, kDisplayLost);
    run.end_now(kDisplayLost);
    finish();
    signals.reset();
    std::fflush(nullptr);
    _exit(kDisplayLost);
  });
  const int code = run.run(program);
  // Text written since the last mode set (a module that failed to load, say)
  // stays on screen until a key or a close, so it can be read.
  if (!shared.quit && m.text_since_mode) side.run(false, [&](bool pressed) { return pressed || shared.quit; });
  finish();
  presenter.close();
  const int result = end_run(code);
  x_when_connection_lost(nullptr);
  waker = nullptr;
  return result;
}

}  // namespace pc
