// The window build under a virtual X server: it opens, F10 leads to the
// picture, and closing the window ends the run at once with exit code 0 and
// no temporary module file left behind.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "host/png_file.h"
#include "platform/screen/display.h"
#include "tests/support/command.h"
#include "tests/support/frame_hashes.h"
#include "tests/support/run_dir.h"
#include "window_title.h"  // made by the board kit from board.toml

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::Command;
using testing_support::Process;

constexpr const char* kTitle = LOADER_WINDOW_TITLE;

// The process that made a window, from the _NET_WM_PID property SDL sets;
// 0 when it has none.
pid_t window_pid(Display* d, Window w) {
  const Atom prop = XInternAtom(d, "_NET_WM_PID", True);
  if (prop == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(d, w, prop, 0, 1, False, XA_CARDINAL, &type, &format, &count, &left, &data) == Success &&
      data) {
    if (type == XA_CARDINAL && format == 32 && count == 1) pid = static_cast<pid_t>(*reinterpret_cast<long*>(data));
    XFree(data);
  }
  return pid;
}

// A window's title; empty when it has none.
std::string title_of(Display* d, Window w) {
  char* name = nullptr;
  if (!XFetchName(d, w, &name) || !name) return "";
  std::string title(name);
  XFree(name);
  return title;
}

bool viewable(Display* d, Window w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// The shown window with this title made by this process. A run that has just
// ended may leave its window on the server a moment longer, and SDL may make
// a window anew for its renderer before showing it: only the right process's
// shown window counts.
Window find_window(Display* d, Window w, const char* title, pid_t owner) {
  if (title_of(d, w) == title && window_pid(d, w) == owner && viewable(d, w)) return w;
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) found = find_window(d, kids[i], title, owner);
    if (kids) XFree(kids);
  }
  return found;
}

// The mean of r+g+b over a picture.
double mean_sum(const host::Image& img) {
  double sum = 0;
  for (const uint8_t v : img.rgb) sum += v;
  return img.rgb.empty() ? 0 : sum / (static_cast<double>(img.rgb.size()) / 3);
}

// Distinct colours at every seventh pixel of every seventh row: a picture
// has many, a text screen few.
size_t colours(const host::Image& img) {
  std::set<uint32_t> seen;
  for (int y = 0; y < img.height; y += 7)
    for (int x = 0; x < img.width; x += 7) {
      const uint8_t* p = &img.rgb[(static_cast<size_t>(y) * img.width + x) * 3];
      seen.insert(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    }
  return seen.size();
}

// A start command's one child: the program file it runs; 0 before it has one.
pid_t child_of(pid_t parent) {
  std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
  pid_t child = 0;
  in >> child;
  return child;
}

// Windows come and go while the tree is walked; such errors are expected.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// A virtual X server with the intro's window on it, run in a scratch folder.
class WindowBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing_support::shell("command -v Xvfb").code != 0) GTEST_SKIP() << "Xvfb is not installed";
    XSetErrorHandler(ignore_x_errors);
    display_ = ":" + std::to_string(70 + getpid() % 500);
    start_x();
  }
  void TearDown() override {
    if (d_) XCloseDisplay(d_);
  }

  // The virtual X server, started anew, and the test's connection to it.
  void start_x() {
    xvfb_ =
        std::make_unique<Process>(Command{.argv = {"Xvfb", display_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                                          .stderr_file = "/dev/null",
                                          .stdout_fd = 1});
    for (int i = 0; i < 200 && !d_; ++i) {
      std::this_thread::sleep_for(25ms);
      d_ = XOpenDisplay(display_.c_str());
    }
    ASSERT_NE(d_, nullptr) << "Xvfb did not start on " << display_;
  }
  // Kills the X server under the window, as a crash or a lost session does;
  // the test lets go of it first.
  void kill_x() {
    XCloseDisplay(d_);
    d_ = nullptr;
    xvfb_->signal(SIGKILL);
    xvfb_->wait(10);
    xvfb_.reset();
  }

  // Starts the program file, or with through_launcher its start command
  // (argv, env on top), in the scratch folder, and waits for the start screen.
  void start_loader(bool through_launcher = false, const std::vector<std::string>& argv = {LOADER_PROGRAM_FILE},
                    const std::vector<std::string>& env = {}) {
    w_ = 0;
    Command c{.argv = argv,
              .env = {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy"},
              .dir = dir_.path.string(),
              .stdout_file = dir_.file("stdout.txt"),
              .stderr_fd = 2};
    c.env.insert(c.env.end(), env.begin(), env.end());
    if (through_launcher || keep_stderr_) {
      c.stderr_fd = -1;
      c.stderr_file = dir_.file("stderr.txt");
    }
    loader_ = std::make_unique<Process>(c);
    for (int i = 0; i < 400 && !w_; ++i) {
      std::this_thread::sleep_for(25ms);
      if (const pid_t owner = through_launcher ? child_of(loader_->pid) : loader_->pid)
        w_ = find_window(d_, DefaultRootWindow(d_), kTitle, owner);
    }
    ASSERT_NE(w_, 0u) << "no window was shown";
    // The start screen is up (a slow machine takes a while to draw it).
    bool drawn = false;
    for (int i = 0; i < 200 && !drawn; ++i) {
      drawn = mean_sum(grab()) > 10;
      if (!drawn) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(drawn) << "the start screen never showed";
    std::this_thread::sleep_for(300ms);
  }

  void ctrl_f5() {
    XSetInputFocus(d_, w_, RevertToParent, CurrentTime);
    const KeyCode ctrl = XKeysymToKeycode(d_, XK_Control_L), f5 = XKeysymToKeycode(d_, XK_F5);
    XTestFakeKeyEvent(d_, ctrl, True, 0);
    XTestFakeKeyEvent(d_, f5, True, 0);
    XTestFakeKeyEvent(d_, f5, False, 20);
    XTestFakeKeyEvent(d_, ctrl, False, 0);
    XSync(d_, False);
    std::this_thread::sleep_for(300ms);
  }

  void press(KeySym key) {
    XSetInputFocus(d_, w_, RevertToParent, CurrentTime);
    const KeyCode code = XKeysymToKeycode(d_, key);
    XTestFakeKeyEvent(d_, code, True, 0);
    XTestFakeKeyEvent(d_, code, False, 20);
    XSync(d_, False);
  }

  // The window's picture as it is on the X server now.
  host::Image grab() {
    XWindowAttributes a;
    XGetWindowAttributes(d_, w_, &a);
    host::Image out;
    XImage* img = XGetImage(d_, w_, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return out;
    out.width = a.width;
    out.height = a.height;
    out.rgb.resize(static_cast<size_t>(a.width) * a.height * 3);
    const bool direct = img->bits_per_pixel == 32 && img->red_mask == 0xFF0000 && img->blue_mask == 0xFF;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        const unsigned long p =
            direct ? reinterpret_cast<const uint32_t*>(img->data + static_cast<size_t>(y) * img->bytes_per_line)[x]
                   : XGetPixel(img, x, y);
        uint8_t* o = &out.rgb[(static_cast<size_t>(y) * a.width + x) * 3];
        o[0] = static_cast<uint8_t>(p >> 16);
        o[1] = static_cast<uint8_t>(p >> 8);
        o[2] = static_cast<uint8_t>(p);
      }
    XDestroyImage(img);
    return out;
  }

  // Holds a key down for a while, as a person does; the X server may repeat it.
  void hold(KeySym key, std::chrono::milliseconds how_long) {
    XSetInputFocus(d_, w_, RevertToParent, CurrentTime);
    const KeyCode code = XKeysymToKeycode(d_, key);
    XTestFakeKeyEvent(d_, code, True, 0);
    XSync(d_, False);
    std::this_thread::sleep_for(how_long);
    XTestFakeKeyEvent(d_, code, False, 0);
    XSync(d_, False);
  }

  bool running() { return loader_ && loader_->running(); }

  // The picture fills the window with many colours; text screens hold few.
  bool shows_picture() {
    XWindowAttributes a;
    XGetWindowAttributes(d_, w_, &a);
    XImage* img = XGetImage(d_, w_, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return false;
    std::set<unsigned long> colours;
    for (int y = 0; y < a.height; y += 7)
      for (int x = 0; x < a.width; x += 7) colours.insert(XGetPixel(img, x, y));
    XDestroyImage(img);
    return colours.size() > 20;
  }

  // Closes the window as a window manager does, and waits for the exit code.
  int close_window() {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w_;
    ev.xclient.message_type = XInternAtom(d_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d_, w_, False, NoEventMask, &ev);
    XSync(d_, False);
    return wait_for_exit(10000ms);
  }

  // The exit code, or -1 when the run has not ended in time (it is then ended).
  int wait_for_exit(std::chrono::milliseconds limit) {
    return loader_ ? loader_->wait(std::chrono::duration<double>(limit).count()) : -1;
  }

  bool keep_stderr_ = false;  // the program's stderr to stderr.txt, not the test's
  testing_support::ScratchDir dir_;
  std::string display_;
  std::unique_ptr<Process> xvfb_, loader_;
  Display* d_ = nullptr;
  Window w_ = 0;
};

TEST_F(WindowBuild, OpensShowsThePictureAndEndsCleanlyWhenClosed) {
  start_loader();
  press(XK_F10);  // accepts the setup form; the picture fades in within a second
  bool saw_picture = false, saw_module_file = false;
  const auto until = std::chrono::steady_clock::now() + 6s;  // the speech lasts about six
  while (std::chrono::steady_clock::now() < until && !(saw_picture && saw_module_file)) {
    saw_module_file = saw_module_file || fs::exists(dir_.file("shit.mod"));
    saw_picture = saw_picture || shows_picture();
    std::this_thread::sleep_for(15ms);
  }
  EXPECT_TRUE(saw_picture) << "the picture never showed";
  EXPECT_TRUE(saw_module_file) << "the speech module was never extracted";
  EXPECT_EQ(close_window(), 0);
  EXPECT_FALSE(fs::exists(dir_.file("shit.mod")));
}

TEST_F(WindowBuild, ClosingDuringTheShowWithMusicEndsAtOnce) {
  fs::copy_file(fs::path(LOADER_PROGRAM_FILE).parent_path() / "apocalyp.669", dir_.file("apocalyp.669"));
  start_loader();
  press(XK_F10);
  // The speech run takes about six seconds; then the main module plays.
  std::this_thread::sleep_for(8500ms);
  EXPECT_FALSE(fs::exists(dir_.file("shit.mod")));
  bool picture = false;
  for (int i = 0; i < 100 && !picture; ++i) {
    picture = shows_picture();
    if (!picture) std::this_thread::sleep_for(30ms);
  }
  EXPECT_TRUE(picture);
  EXPECT_EQ(close_window(), 0);
  EXPECT_TRUE(fs::exists(dir_.file("apocalyp.669")));
}

// ESC held down already when the window opens (stuck, or the key that
// started it still down): a PC keyboard sent its make code before the program
// ran, so the form stays; a fresh press after its release ends the program.
TEST_F(WindowBuild, AKeyHeldWhenTheWindowOpensIsNoPress) {
  const KeyCode esc = XKeysymToKeycode(d_, XK_Escape);
  XTestFakeKeyEvent(d_, esc, True, 0);
  XSync(d_, False);
  start_loader();
  XSetInputFocus(d_, w_, RevertToParent, CurrentTime);  // X now repeats the held key to the window
  XSync(d_, False);
  std::this_thread::sleep_for(1500ms);
  XTestFakeKeyEvent(d_, esc, False, 0);
  XSync(d_, False);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(running()) << "the held ESC ended the form";
  EXPECT_EQ(title_of(d_, w_), kTitle) << "still on the form";
  press(XK_Escape);
  EXPECT_EQ(wait_for_exit(5000ms), 0);
}

// Mean red, green and blue of a picture.
struct Mean {
  double r = 0, g = 0, b = 0;
  double sum() const { return r + g + b; }
};
Mean mean(const host::Image& img) {
  Mean m;
  const size_t n = img.rgb.size() / 3;
  if (n == 0) return m;
  for (size_t i = 0; i < n; ++i) {
    m.r += img.rgb[i * 3];
    m.g += img.rgb[i * 3 + 1];
    m.b += img.rgb[i * 3 + 2];
  }
  m.r /= n;
  m.g /= n;
  m.b /= n;
  return m;
}

void keep_shot(const std::string& name, const host::Image& img) {
  std::string why;
  const std::string path = std::string(WINDOW_TEST_SHOTS) + "/" + name;
  if (host::write_png(path, img, &why)) std::printf("screenshot: %s\n", path.c_str());
}

// What a user sees: the fade-in's middle, the red wipe's middle, a held ESC
// that ends the show but not the end screen, and a fresh key that does; the
// title says to hold ESC while the show runs.
TEST_F(WindowBuild, ShowsTheFadeAndTheWipeAndTheEndScreenWaitsForAFreshKey) {
  fs::copy_file(fs::path(LOADER_PROGRAM_FILE).parent_path() / "apocalyp.669", dir_.file("apocalyp.669"));
  start_loader();
  EXPECT_EQ(title_of(d_, w_), kTitle) << "on the form";
  press(XK_F10);
  const auto f10 = std::chrono::steady_clock::now();
  const auto since = [&] { return std::chrono::steady_clock::now() - f10; };
  // Grabs from F10 until 1.5 s after the picture began to show (a loaded
  // machine may take a while to start it): the fade-in's grabs are those of
  // many colours, the form's have few.
  std::vector<std::pair<host::Image, Mean>> fade;
  std::optional<std::chrono::steady_clock::duration> lit;
  while (since() < 8s && !(lit && since() > *lit + 1500ms)) {
    auto img = grab();
    if (colours(img) <= 20) continue;
    if (!lit) lit = since();
    const Mean m = mean(img);
    fade.emplace_back(std::move(img), m);
  }
  double full = 0;
  for (const auto& f : fade) full = std::max(full, f.second.sum());
  ASSERT_GT(full, 60) << "the picture never came";
  const auto mid = std::find_if(fade.begin(), fade.end(), [&](const auto& f) {
    return f.second.sum() > 0.25 * full && f.second.sum() < 0.75 * full;
  });
  ASSERT_NE(mid, fade.end()) << "no grab of " << fade.size() << " caught the fade-in half way";
  keep_shot("mid-fade.png", mid->first);

  // The first page's wipe comes about 15 s after F10; grab until it is over.
  std::this_thread::sleep_until(f10 + 12s);
  host::Image wipe;
  double best = 0;
  bool red = false, over = false;
  while (since() < 30s && !over) {
    auto img = grab();
    const Mean m = mean(img);
    // Half way the red floor is high and green and blue are nearly gone.
    const bool reddish = m.r > 2 * std::max(m.g, m.b) + 20;
    if (reddish && m.r < 200 && m.r > best) {
      best = m.r;
      wipe = std::move(img);
    }
    over = red && !reddish;
    red = red || reddish;
  }
  ASSERT_GT(best, 0) << "no grab caught the red wipe";
  keep_shot("mid-wipe.png", wipe);
  EXPECT_EQ(title_of(d_, w_), std::string(kTitle) + " - hold ESC to end the show");

  hold(XK_Escape, 3000ms);  // ends the show at its next pass; the fade-out follows
  std::this_thread::sleep_for(2000ms);
  EXPECT_TRUE(running()) << "the held ESC also dismissed the end screen";
  EXPECT_FALSE(shows_picture()) << "the end screen is not up";
  EXPECT_EQ(title_of(d_, w_), kTitle) << "on the end screen";
  press(XK_space);
  EXPECT_EQ(wait_for_exit(5000ms), 0);
}

TEST_F(WindowBuild, HangupInterruptAndTerminateEndTheRunAtOnceWith128PlusTheSignal) {
  for (const int sig : {SIGHUP, SIGINT, SIGTERM}) {
    start_loader();
    press(XK_F10);
    for (int i = 0; i < 200 && !fs::exists(dir_.file("shit.mod")); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::exists(dir_.file("shit.mod")));
    loader_->signal(sig);
    EXPECT_EQ(wait_for_exit(2000ms), 128 + sig) << "signal " << sig;
    EXPECT_FALSE(fs::exists(dir_.file("shit.mod"))) << "signal " << sig;
  }
}

// A virtual X server offers no direct rendering: the window is drawn by the
// CPU without loading a GL driver (Mesa's would stay loaded with its threads).
TEST_F(WindowBuild, WithoutAGpuNoGlDriverIsLoaded) {
  start_loader();
  press(XK_F10);  // the picture and the sound device come in too
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(running());
  std::ifstream maps("/proc/" + std::to_string(loader_->pid) + "/maps");
  std::set<std::string> gl;
  for (std::string line; std::getline(maps, line);) {
    const std::string file = line.substr(line.find_last_of(' ') + 1);
    for (const char* driver : {"libGLX", "libGL.so", "libOpenGL", "libEGL_mesa", "libLLVM", "_dri.so", "libgallium"})
      if (file.find(driver) != std::string::npos) gl.insert(file);
  }
  EXPECT_TRUE(gl.empty()) << "loaded: " << *gl.begin();
  EXPECT_EQ(close_window(), 0);
}

// The largest difference between two pictures of the same scene in the mean
// colour of any of 8x8 blocks, the second resized to the first: a cursor or
// a resampled edge moves a block little, a picture drawn for another size
// (cut, shifted, stretched) a lot.
double block_difference(const host::Image& a, const host::Image& b_any) {
  if (a.width == 0 || b_any.width == 0) return 255;
  const host::Image b = pc::scale_nearest(b_any, a.width, a.height);
  double worst = 0;
  for (int by = 0; by < 8; ++by)
    for (int bx = 0; bx < 8; ++bx) {
      double sum[2][3] = {};
      for (int y = by * a.height / 8; y < (by + 1) * a.height / 8; ++y)
        for (int x = bx * a.width / 8; x < (bx + 1) * a.width / 8; ++x)
          for (int c = 0; c < 3; ++c) {
            const size_t i = (static_cast<size_t>(y) * a.width + x) * 3 + c;
            sum[0][c] += a.rgb[i];
            sum[1][c] += b.rgb[i];
          }
      const double n = (a.width / 8.0) * (a.height / 8.0);
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(sum[0][c] - sum[1][c]) / n);
    }
  return worst;
}

// Full screen on and back, with and without a window manager: the window
// takes the whole screen with the whole picture in it, and comes back to its
// size with the picture drawn for it again.
TEST_F(WindowBuild, FullScreenFillsTheScreenAndComesBackWithAndWithoutAWindowManager) {
  const bool have_wm = testing_support::shell("command -v openbox").code == 0;
  for (const bool wm : {false, true}) {
    SCOPED_TRACE(wm ? "under openbox" : "without a window manager");
    if (wm && !have_wm) {
      std::printf("openbox is not installed: full screen is checked without a window manager only\n");
      continue;
    }
    std::unique_ptr<Process> manager;
    if (wm) {
      manager = std::make_unique<Process>(Command{.argv = {"openbox"},
                                                  .env = {"DISPLAY=" + display_, "HOME=" + dir_.path.string()},
                                                  .stdout_file = "/dev/null",
                                                  .stderr_file = "/dev/null"});
      const Atom check = XInternAtom(d_, "_NET_SUPPORTING_WM_CHECK", False);
      bool up = false;
      for (int i = 0; i < 400 && !up; ++i) {
        std::this_thread::sleep_for(25ms);
        Atom type;
        int format;
        unsigned long count = 0, left;
        unsigned char* data = nullptr;
        XGetWindowProperty(d_, DefaultRootWindow(d_), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &left,
                           &data);
        up = count == 1;
        if (data) XFree(data);
      }
      ASSERT_TRUE(up) << "openbox did not start";
    }
    start_loader();
    const int screen_w = DisplayWidth(d_, DefaultScreen(d_)), screen_h = DisplayHeight(d_, DefaultScreen(d_));
    const auto size = [&] {
      XWindowAttributes a{};
      XGetWindowAttributes(d_, w_, &a);
      return std::pair{a.width, a.height};
    };
    const auto windowed = size();
    const host::Image before = grab();
    // Waits for the size, then for the picture to be drawn for it.
    const auto settles = [&](std::pair<int, int> want, const char* what) {
      bool sized = false;
      for (int i = 0; i < 400 && !sized; ++i) {
        sized = size() == want;
        if (!sized) std::this_thread::sleep_for(25ms);
      }
      EXPECT_TRUE(sized) << what << ": the window is " << size().first << "x" << size().second << ", not " << want.first
                         << "x" << want.second;
      double diff = 255;
      for (int i = 0; i < 200 && diff > 12; ++i) {
        diff = block_difference(before, grab());
        if (diff > 12) std::this_thread::sleep_for(25ms);
      }
      EXPECT_LE(diff, 12) << what << ": the picture is not the whole screen drawn for the window's size";
    };
    press(XK_F11);
    settles({screen_w, screen_h}, "full screen");
    press(XK_F11);
    settles(windowed, "back from full screen");
    // Alt+Enter does the same.
    XSetInputFocus(d_, w_, RevertToParent, CurrentTime);
    const KeyCode alt = XKeysymToKeycode(d_, XK_Alt_L), enter = XKeysymToKeycode(d_, XK_Return);
    for (int i = 0; i < 2; ++i) {
      XTestFakeKeyEvent(d_, alt, True, 0);
      XTestFakeKeyEvent(d_, enter, True, 0);
      XTestFakeKeyEvent(d_, enter, False, 20);
      XTestFakeKeyEvent(d_, alt, False, 0);
      XSync(d_, False);
      settles(i == 0 ? std::pair{screen_w, screen_h} : windowed, i == 0 ? "Alt+Enter" : "Alt+Enter again");
    }
    EXPECT_EQ(close_window(), 0);
    manager.reset();
  }
}

// The X server killed under the window in each scene: the run ends as a
// closed window ends it (the program stops at its next call, the sound with
// it, the temporary module file goes), with exit code 3 and one line, never
// with Xlib's own exit or a crash.
TEST_F(WindowBuild, ALostDisplayEndsTheRunInOrderInEveryScene) {
  const fs::path module = dir_.file("apocalyp.669");
  fs::copy_file(fs::path(LOADER_PROGRAM_FILE).parent_path() / "apocalyp.669", module);
  keep_stderr_ = true;
  const auto until = [](auto condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    return condition();
  };
  const auto speaks = [&] {
    press(XK_F10);
    ASSERT_TRUE(until([&] { return fs::exists(dir_.file("shit.mod")); }, 10000ms)) << "the speech never began";
  };
  const auto show = [&] {
    speaks();
    ASSERT_TRUE(until([&] { return !fs::exists(dir_.file("shit.mod")); }, 20000ms)) << "the speech never ended";
    ASSERT_TRUE(until([&] { return shows_picture(); }, 5000ms));
    std::this_thread::sleep_for(1500ms);  // letters in flight
  };
  const struct {
    const char* scene;
    std::function<void()> reach;
  } scenes[] = {
      {"the setup form", [] {}},
      {"the face speaks", speaks},
      {"the show", show},
      {"the end screen",
       [&] {
         show();
         hold(XK_Escape, 3000ms);
         ASSERT_TRUE(until([&] { return !shows_picture(); }, 5000ms)) << "the end screen never came";
       }},
      {"a failed module's line",
       [&] {
         fs::remove(module);
         press(XK_F10);
         ASSERT_TRUE(until(
             [&] {
               std::ifstream in(dir_.file("stdout.txt"));
               const std::string out{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
               return out.find("File format error") != std::string::npos;
             },
             15000ms));
       }},
  };
  for (const auto& s : scenes) {
    SCOPED_TRACE(s.scene);
    if (!d_) start_x();
    start_loader();
    s.reach();
    if (HasFatalFailure()) return;
    kill_x();
    EXPECT_EQ(wait_for_exit(10000ms), 3);
    EXPECT_FALSE(fs::exists(dir_.file("shit.mod")));
    std::ifstream in(dir_.file("stderr.txt"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::string said;
    for (const std::string& l : lines) said += l + "\n";
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "no line" : said);
    EXPECT_NE(lines[0].find("loader: the display went away"), std::string::npos) << lines[0];
  }
}

// The WAV's sound data: what follows its "data" chunk header.
std::vector<uint8_t> wav_data(const std::string& path) {
  const std::vector<uint8_t> b = testing_support::read_file(path);
  for (size_t i = 12; i + 8 <= b.size();) {
    const uint32_t size = b[i + 4] | b[i + 5] << 8 | b[i + 6] << 16 | uint32_t{b[i + 7]} << 24;
    if (std::memcmp(&b[i], "data", 4) == 0) return {b.begin() + static_cast<long>(i + 8), b.end()};
    i += 8 + size + (size & 1);
  }
  return {};
}

// A run in the window driven by xdotool, saved with Ctrl+F6 during the show
// and at its end (LOADER_SAVE_RUN=1): the recorder makes each saved run
// again, hash for hash with every picture the window presented, up to the
// save; the run saved midway sounds as the whole run does up to there.
TEST_F(WindowBuild, ASavedRunIsMadeAgainByTheRecorderHashForHash) {
  if (testing_support::shell("command -v xdotool").code != 0) GTEST_SKIP() << "xdotool is not installed";
  fs::copy_file(fs::path(LOADER_PROGRAM_FILE).parent_path() / "apocalyp.669", dir_.file("apocalyp.669"));
  keep_stderr_ = true;
  const std::string window_hashes = dir_.file("window.hashes");
  start_loader(false, {LOADER_PROGRAM_FILE}, {"LOADER_SAVE_RUN=1", "LOADER_WINDOW_FRAME_HASHES=" + window_hashes});
  const auto xdotool = [&](const std::string& args) {
    const auto r = testing_support::shell("DISPLAY=" + display_ + " xdotool windowfocus --sync " + std::to_string(w_) +
                                          " " + args);
    EXPECT_EQ(r.code, 0) << args << ": " << r.out;
  };
  const auto until = [](auto condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    return condition();
  };
  xdotool("key Right");  // the form's other sound device
  std::this_thread::sleep_for(300ms);
  xdotool("key F10");
  ASSERT_TRUE(until([&] { return fs::exists(dir_.file("shit.mod")); }, 10000ms)) << "the speech never began";
  ASSERT_TRUE(until([&] { return !fs::exists(dir_.file("shit.mod")); }, 20000ms)) << "the speech never ended";
  std::this_thread::sleep_for(2500ms);  // letters in flight
  xdotool("key ctrl+F6");
  const std::string first = fs::canonical(dir_.path).string() + "/loader-run-001.keys";
  ASSERT_TRUE(until([&] { return fs::exists(first); }, 5000ms)) << "Ctrl+F6 saved nothing";
  std::this_thread::sleep_for(1000ms);
  xdotool("keydown Escape sleep 3 keyup Escape");
  ASSERT_TRUE(until([&] { return !shows_picture(); }, 8000ms)) << "the end screen never came";
  std::this_thread::sleep_for(500ms);
  xdotool("key Return");
  ASSERT_EQ(wait_for_exit(10000ms), 0);
  const std::string last = fs::canonical(dir_.path).string() + "/loader-run-002.keys";
  ASSERT_TRUE(fs::exists(last)) << "nothing saved at the end";
  std::ifstream err_in(dir_.file("stderr.txt"));
  const std::string err{std::istreambuf_iterator<char>(err_in), std::istreambuf_iterator<char>()};
  EXPECT_NE(err.find("loader: the run's keys saved as " + first + "\n"), std::string::npos) << err;
  EXPECT_NE(err.find("loader: the run's keys saved as " + last + "\n"), std::string::npos) << err;

  const auto window = testing_support::read_frame_hashes(window_hashes);
  ASSERT_GT(window.size(), 100u);
  const struct {
    std::string keys;
    int code;  // the midway save stops where it was made
  } saved[] = {{first, 124}, {last, 0}};
  std::vector<std::vector<uint8_t>> sounds;
  for (const auto& run : saved) {
    SCOPED_TRACE(run.keys);
    testing_support::ScratchDir rec;
    fs::copy_file(dir_.file("apocalyp.669"), rec.file("apocalyp.669"));
    const auto r = testing_support::run(
        {.argv = {LOADER_RECORD, "--program", LOADER_PROGRAM_FILE, "--dir", rec.path.string(), "--keys-file", run.keys,
                  "--frame-hashes", rec.file("hashes"), "--wav", rec.file("sound.wav")}});
    ASSERT_EQ(r.code, run.code) << r.err;
    const auto recorded = testing_support::read_frame_hashes(rec.file("hashes"));
    const int64_t end = recorded.rbegin()->first;  // the display the run left
    int64_t compared = 0;
    for (const auto& [retrace, hash] : window) {
      if (retrace >= end) break;
      ASSERT_EQ(hash, testing_support::hash_at(recorded, retrace)) << "retrace " << retrace;
      ++compared;
    }
    EXPECT_GT(compared, 50);
    sounds.push_back(wav_data(rec.file("sound.wav")));
  }
  ASSERT_FALSE(sounds[0].empty());
  ASSERT_LT(sounds[0].size(), sounds[1].size());
  EXPECT_TRUE(std::equal(sounds[0].begin(), sounds[0].end(), sounds[1].begin()))
      << "the run saved midway does not sound as the whole run";
}

// Without the main module the run ends with a line on the picture; the
// window stays on it until a key, and the exit code is still 0.
TEST_F(WindowBuild, AFailedModulesLineStaysOnScreenUntilAKey) {
  start_loader();
  press(XK_F10);
  std::string out;
  for (int i = 0; i < 600 && out.find("File format error") == std::string::npos; ++i) {
    std::this_thread::sleep_for(20ms);
    std::ifstream in(dir_.file("stdout.txt"));
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_NE(out.find("File format error in apocalyp.669"), std::string::npos) << out;
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(running()) << "the window closed before the line could be read";
  EXPECT_TRUE(shows_picture());
  press(XK_Return);
  EXPECT_EQ(wait_for_exit(5000ms), 0);
}

// Without a display, one line saying so and how to record instead, whatever
// the environment names: nothing, a Wayland display whose socket is dead or
// missing, or whose server never takes a connection, with or without its
// runtime folder.
TEST(WindowBuildNoDisplay, WithoutADisplayItSaysSoInOneLineAndExitsWith1) {
  testing_support::ScratchDir dir;
  auto socket_at = [](const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
    return std::pair{fd, addr};
  };
  // A socket nobody listens on any more.
  ::close(socket_at(dir.file("wayland-dead")).first);
  // A server that listens and never accepts, its queue full of connections.
  const auto [stuck, stuck_addr] = socket_at(dir.file("wayland-stuck"));
  ASSERT_EQ(::listen(stuck, 0), 0);
  std::vector<int> queued;
  for (int i = 0; i < 64; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    queued.push_back(fd);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&stuck_addr), sizeof stuck_addr) != 0) break;
  }
  ASSERT_EQ(errno, EAGAIN) << "the queue of a socket that never accepts did not fill";
  const struct {
    const char* what;
    std::string env;
  } cases[] = {
      {"nothing named", "-u WAYLAND_DISPLAY"},
      {"a dead Wayland socket", "XDG_RUNTIME_DIR='" + dir.path.string() + "' WAYLAND_DISPLAY=wayland-dead"},
      {"a missing Wayland socket", "XDG_RUNTIME_DIR='" + dir.path.string() + "' WAYLAND_DISPLAY=wayland-7"},
      {"no runtime folder", "-u XDG_RUNTIME_DIR WAYLAND_DISPLAY=wayland-0"},
      {"a server that never accepts", "XDG_RUNTIME_DIR='" + dir.path.string() + "' WAYLAND_DISPLAY=wayland-stuck"},
  };
  for (const auto& c : cases) {
    const std::string command = "env -u DISPLAY -u SDL_VIDEODRIVER " + c.env + " '" + LOADER_PROGRAM_FILE + "'";
    const auto r = testing_support::run({.argv = {"/bin/sh", "-c", command}, .dir = dir.path.string()}, 30);
    EXPECT_EQ(r.code, 1) << c.what << (r.code == -1 ? ": it hung" : "");
    std::istringstream in(r.err);
    std::string line, more;
    std::getline(in, line);
    EXPECT_NE(line.find("loader: no display"), std::string::npos) << c.what << ": " << line;
    EXPECT_NE(line.find("loader-record"), std::string::npos) << c.what << ": " << line;
    EXPECT_FALSE(std::getline(in, more)) << c.what << ": more than one line: " << more;
  }
  for (const int fd : queued) ::close(fd);
  ::close(stuck);
}

// With no sound card the run goes on in silence with our one line about it,
// not the sound library's own; Ctrl+F5 saves two new files each time.
TEST_F(WindowBuild, NoSoundCardIsOneLineAndCtrlF5SavesScreenshots) {
  if (fs::exists("/dev/snd")) GTEST_SKIP() << "this machine has a sound card";
  w_ = 0;
  loader_ = std::make_unique<Process>(Command{.argv = {LOADER_PROGRAM_FILE},
                                              .env = {"DISPLAY=" + display_, "SDL_AUDIODRIVER=alsa"},
                                              .dir = dir_.path.string(),
                                              .stdout_file = dir_.file("stdout.txt"),
                                              .stderr_file = dir_.file("stderr.txt")});
  for (int i = 0; i < 400 && !w_; ++i) {
    std::this_thread::sleep_for(25ms);
    w_ = find_window(d_, DefaultRootWindow(d_), kTitle, loader_->pid);
  }
  ASSERT_NE(w_, 0u);
  std::this_thread::sleep_for(800ms);
  for (int i = 0; i < 2; ++i) ctrl_f5();
  press(XK_F10);  // the speech opens the sound device
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(close_window(), 0);
  for (const char* f :
       {"loader-shot-001.png", "loader-shot-002.png", "loader-shot-4x3-001.png", "loader-shot-4x3-002.png"})
    EXPECT_TRUE(fs::exists(dir_.file(f))) << f;
  EXPECT_FALSE(fs::exists(dir_.file("loader-shot-003.png")));
  std::ifstream in(dir_.file("stderr.txt"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Two lines naming the screenshots, one about the sound.
  ASSERT_EQ(lines.size(), 3u) << (lines.empty() ? "" : lines.back());
  // Named in full, wherever the window was started.
  const std::string here = fs::canonical(dir_.path).string() + "/";
  EXPECT_NE(lines[0].find(here + "loader-shot-001.png and " + here + "loader-shot-4x3-001.png"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[2].find("going on without sound"), std::string::npos) << lines[2];
}

// Through its start command (the menu's command, or the one beside the
// program in a run folder), started from a folder of the user's.
class WindowThroughLauncher : public WindowBuild {
 protected:
  void start_command(const std::string& command, const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv{command};
    argv.insert(argv.end(), args.begin(), args.end());
    start_loader(true, argv, {"XDG_RUNTIME_DIR=" + runtime_.path.string(), "HOME=" + dir_.path.string()});
  }
  fs::path program_folder() {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(child_of(loader_->pid)) + "/cwd", ec);
  }
  std::string err() {
    std::ifstream in(dir_.file("stderr.txt"));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  testing_support::ScratchDir runtime_;
};

// A run folder's start command, from elsewhere: the program runs in the run
// folder with its module, and Ctrl+F5 shots land where it was started. The
// run folder is a copy of the build's, as a sysop hands one out: the build's
// own may be in use by someone watching the intro while the tests run.
TEST_F(WindowThroughLauncher, FromAnotherFolderTheRunFolderIsUsedAndShotsLandWhereItStarted) {
  testing_support::ScratchDir copy;
  const fs::path dist = fs::path(LOADER_PROGRAM_FILE).parent_path(), run = copy.path / "run";
  fs::create_directory(run);
  for (const fs::path& f : {fs::path(LOADER_PROGRAM_FILE), dist / "apocalyp.669", fs::path(LOADER_LAUNCHER)})
    fs::copy_file(f, run / f.filename());
  start_command((run / fs::path(LOADER_LAUNCHER).filename()).string());
  EXPECT_EQ(program_folder(), fs::canonical(run));
  ctrl_f5();
  const std::string shot = fs::canonical(dir_.path).string() + "/loader-shot-001.png";
  EXPECT_TRUE(fs::exists(shot));
  EXPECT_NE(err().find(shot), std::string::npos) << err();
  press(XK_F10);
  std::this_thread::sleep_for(8500ms);  // the speech, then the show with its music
  EXPECT_TRUE(shows_picture());
  EXPECT_EQ(close_window(), 0);
  EXPECT_EQ(err().find("File format error"), std::string::npos) << err();
  EXPECT_FALSE(fs::exists(run / "shit.mod"));
}

// An installed tree (LOADER_INSTALLED_ROOT, an unpacked package): the menu
// entry's command starts the intro in a private folder holding the module,
// which goes at the end.
TEST_F(WindowThroughLauncher, TheMenuEntrysCommandOfAnInstalledTreeStartsTheIntro) {
  const char* root = std::getenv("LOADER_INSTALLED_ROOT");
  if (!root || !*root) GTEST_SKIP() << "LOADER_INSTALLED_ROOT names no installed tree";
  std::vector<std::string> exec;
  const fs::path entry = fs::path(root) / "usr/share/applications" / (std::string(LOADER_NAME) + ".desktop");
  std::ifstream in(entry);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Exec=", 0) == 0) {
      std::istringstream words(line.substr(5));
      for (std::string w; words >> w;) exec.push_back(w);
    }
  ASSERT_FALSE(exec.empty()) << entry << " holds no Exec line";
  start_command((fs::path(root) / "usr/bin" / exec[0]).string(), {exec.begin() + 1, exec.end()});
  const fs::path folder = program_folder();
  EXPECT_EQ(folder.parent_path(), fs::canonical(runtime_.path));
  EXPECT_TRUE(fs::exists(folder / "apocalyp.669"));
  press(XK_F10);
  bool extracted = false;
  for (int i = 0; i < 300 && !extracted; ++i) {
    extracted = fs::exists(folder / "shit.mod");
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(extracted) << "the speech module never reached the private folder";
  EXPECT_EQ(close_window(), 0);
  EXPECT_TRUE(fs::is_empty(runtime_.path)) << "the private run folder was left";
}

}  // namespace
