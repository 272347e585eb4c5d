// The presenter: pictures that change a little at a time (pixels scattered
// as a letter's, blocks, cells, the cursor, a colour or all of them as a fade
// does), presented by their changed areas alone, leave the window holding
// what a full drawing gives, at every size the window can have, whole
// multiples of the picture and not, letterboxed, full screen; drawn by the
// CPU into the window's memory and by SDL's software renderer without a
// display (SDL's dummy video driver), and by the CPU into the canvas shared
// with a virtual X server, read back from the server.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "platform/screen/display.h"
#include "platform/sdl/presenter.h"
#include "tests/support/command.h"

namespace {

// Screens made up at random from a start: pixels and blocks in mode 13h,
// cells and the cursor in text; now and then the colours or the mode.
struct Changes {
  std::mt19937 rng{11};
  pc::Screen s;
  int64_t retrace = 0;

  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
  void set_mode(int mode) {
    s = pc::Screen{};
    s.mode = mode;
    if (mode == pc::kModeVga) std::copy_n(pc::standard_vga_palette().begin(), 768, s.dac.begin());
    else std::copy_n(pc::standard_text_palette().begin(), 48, s.dac.begin());
    for (size_t i = 0; i < s.vga.size(); ++i) s.vga[i] = static_cast<uint8_t>(i * 7 / 320);
    for (int i = 0; i < pc::kTextBufferBytes; i += 2) {
      s.text[i] = static_cast<uint8_t>('A' + i % 26);
      s.text[i + 1] = static_cast<uint8_t>(i % 127);
    }
  }
  void step() {
    retrace += pick(3);
    switch (pick(14)) {
      case 0: s.dac[static_cast<size_t>(pick(48))] = static_cast<uint8_t>(pick(64)); break;
      case 12:  // a fade's step
        for (uint8_t& v : s.dac) v = v > 0 ? static_cast<uint8_t>(v - 1) : 0;
        break;
      case 13:  // a letter's pixels all over the picture
        if (s.mode == pc::kModeVga)
          for (int i = 0; i < 570; ++i)
            s.vga[static_cast<size_t>(pick(pc::kVgaVisibleBytes))] = static_cast<uint8_t>(rng());
        break;
      case 1:
        s.cursor_col = pick(80);
        s.cursor_row = pick(25);
        break;
      case 2:
        if (pick(4) == 0) set_mode(s.mode == pc::kModeVga ? pc::kModeText25 : pc::kModeVga);
        break;
      default:
        for (int y = pick(190), x = pick(310), h = 1 + pick(10), w = 1 + pick(10), i = 0; i < h * w; ++i) {
          if (s.mode == pc::kModeVga)
            s.vga[static_cast<size_t>((y + i / w) * 320 + x + i % w)] = static_cast<uint8_t>(rng());
          else
            s.text[static_cast<size_t>(((y / 8 + i / w) % 25 * 80 + (x / 4 + i % w)) * 2)] =
                static_cast<uint8_t>(rng());
        }
    }
  }
};

// The picture scaled to the nearest pixel into the largest 4:3 box of a
// w x h window, centred, the rest black.
host::Image letterboxed(const host::Image& picture, int w, int h) {
  int dw = w, dh = w * 3 / 4;
  if (dh > h) {
    dh = h;
    dw = h * 4 / 3;
  }
  const int dx = (w - dw) / 2, dy = (h - dh) / 2;
  const host::Image scaled = pc::scale_nearest(picture, dw, dh);
  host::Image out;
  out.width = w;
  out.height = h;
  out.rgb.assign(static_cast<size_t>(w) * h * 3, 0);
  for (int y = 0; y < dh; ++y)
    std::copy_n(&scaled.rgb[static_cast<size_t>(y) * dw * 3], static_cast<size_t>(dw) * 3,
                &out.rgb[(static_cast<size_t>(y + dy) * w + dx) * 3]);
  return out;
}

enum Drawing { kCpu, kSoftwareRenderer, kCpuOnX, kCpuOnXWithoutSharedMemory };

class PresenterTest : public ::testing::TestWithParam<Drawing> {
 protected:
  static void TearDownTestSuite() {
    for (auto& x : xvfb_) x.reset();
  }
  void SetUp() override {
    unsetenv("SDL_RENDER_DRIVER");
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    if (GetParam() == kSoftwareRenderer) setenv("SDL_RENDER_DRIVER", "software", 1);
    if (!on_x()) {
      setenv("SDL_VIDEODRIVER", "dummy", 1);
    } else {
      const int server = GetParam() == kCpuOnX ? 0 : 1;
      start_x(server);
      if (IsSkipped() || HasFatalFailure()) return;
      setenv("SDL_VIDEODRIVER", "x11", 1);
      setenv("DISPLAY", display_[server].c_str(), 1);
    }
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void TearDown() override { SDL_Quit(); }
  static bool on_x() { return GetParam() == kCpuOnX || GetParam() == kCpuOnXWithoutSharedMemory; }

  // Virtual X servers (without a window manager) for the suite's cases: one,
  // and one without shared memory, as a display on another machine is.
  void start_x(int server) {
    if (xvfb_[server]) return;
    if (testing_support::shell("command -v Xvfb").code != 0) GTEST_SKIP() << "Xvfb is not installed";
    const int number = 600 + getpid() % 300 + 300 * server;
    display_[server] = std::string(":").append(std::to_string(number));
    std::vector<std::string> argv = {"Xvfb", display_[server], "-screen", "0", "1920x1080x24", "-nolisten", "tcp"};
    if (server == 1) argv.insert(argv.end(), {"-extension", "MIT-SHM"});
    xvfb_[server] =
        std::make_unique<testing_support::Process>(testing_support::Command{.argv = argv, .stderr_file = "/dev/null"});
    for (int i = 0; i < 200; ++i) {
      // The server listens once its socket is there.
      if (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    FAIL() << "Xvfb did not start on " << display_[server];
  }
  static inline std::unique_ptr<testing_support::Process> xvfb_[2];
  static inline std::string display_[2];
};

TEST_P(PresenterTest, TheChangedAreasAloneGiveTheWholeDrawingAtEverySize) {
  const struct {
    int w, h;
  } sizes[] = {{960, 720},  {640, 480},  {1280, 960}, {1440, 1080}, {720, 400},
               {1000, 700}, {1024, 600}, {333, 251},  {1920, 1080}, {0, 0} /* full screen */};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.w ? std::to_string(size.w) + "x" + std::to_string(size.h) : "full screen");
    // On X the windows would cover each other (what XGetImage reads is the
    // screen): the one window is held to the nearest-pixel drawing instead.
    const bool on_x = PresenterTest::on_x();
    pc::Presenter partial, whole;
    std::string error;
    ASSERT_TRUE(partial.open("partial", &error)) << error;
    if (!on_x) {
      ASSERT_TRUE(whole.open("whole", &error)) << error;
    }
    for (pc::Presenter* p : {&partial, &whole}) {
      if (on_x && p == &whole) continue;
      // On the screen as a whole: XGetImage reads only what it shows.
      if (on_x) SDL_SetWindowPosition(p->window(), 0, 0);
      if (size.w) SDL_SetWindowSize(p->window(), size.w, size.h);
      else p->toggle_fullscreen();
    }
    Changes c;
    c.set_mode(pc::kModeVga);
    host::IndexedImage picture;
    pc::Screen before = c.s;
    int64_t before_retrace = 0;
    std::vector<pc::Area> areas{pc::whole_picture(c.s.mode)};
    pc::render_areas(c.s, 0, areas, &picture);
    partial.show(picture, areas);
    int drawn_small = 0;
    for (int i = 0; i < 120; ++i) {
      c.step();
      pc::changed_areas(before, before_retrace, c.s, c.retrace, &areas);
      pc::render_areas(c.s, c.retrace, areas, &picture);
      partial.show(picture, areas);
      int drawn = 0;
      for (const pc::Area& a : areas) drawn += a.w * a.h;
      drawn_small += !areas.empty() && drawn < picture.width * picture.height / 4;
      before = c.s;
      before_retrace = c.retrace;
      if (i % 20 != 19) continue;
      const host::Image a = partial.read_back();
      host::Image b;
      if (on_x) {
        b = letterboxed(pc::render(c.s, c.retrace), a.width, a.height);
      } else {
        whole.refresh();
        whole.show(pc::render_indexed(c.s, c.retrace), {pc::whole_picture(c.s.mode)});
        b = whole.read_back();
      }
      ASSERT_GT(a.width, 0);
      ASSERT_EQ(a.width * 10000 + a.height, b.width * 10000 + b.height);
      ASSERT_EQ(a.rgb, b.rgb) << "after step " << i;
    }
    EXPECT_GT(drawn_small, 60);
  }
}

// Drawn by the CPU, a full drawing is the picture scaled to the nearest
// pixel into the largest 4:3 box, the rest black.
TEST_P(PresenterTest, AWholeDrawingIsTheNearestPixelPictureLetterboxed) {
  if (GetParam() == kSoftwareRenderer) GTEST_SKIP() << "SDL's software renderer scales by its own rounding";
  pc::Presenter p;
  std::string error;
  ASSERT_TRUE(p.open("whole", &error)) << error;
  SDL_SetWindowPosition(p.window(), 0, 0);
  SDL_SetWindowSize(p.window(), 1000, 700);
  Changes c;
  c.set_mode(pc::kModeVga);
  const host::Image picture = pc::render(c.s, 0);
  p.show(pc::render_indexed(c.s, 0), {pc::whole_picture(c.s.mode)});
  const host::Image got = p.read_back();
  ASSERT_EQ(got.width * 10000 + got.height, 1000 * 10000 + 700);
  const host::Image want = letterboxed(picture, 1000, 700);  // 933 wide, bars of 33 and 34
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 1000; ++x)
      for (int k = 0; k < 3; ++k) {
        const size_t i = (static_cast<size_t>(y) * 1000 + x) * 3 + k;
        ASSERT_EQ(got.rgb[i], want.rgb[i]) << x << "," << y;
      }
}

std::string drawing_name(const ::testing::TestParamInfo<Drawing>& info) {
  switch (info.param) {
    case kCpu: return "ByTheCpu";
    case kSoftwareRenderer: return "BySdlsSoftwareRenderer";
    case kCpuOnX: return "ByTheCpuIntoTheXCanvas";
    case kCpuOnXWithoutSharedMemory: return "ByTheCpuOnXWithoutSharedMemory";
  }
  return "";
}

INSTANTIATE_TEST_SUITE_P(Drawing, PresenterTest,
                         ::testing::Values(kCpu, kSoftwareRenderer, kCpuOnX, kCpuOnXWithoutSharedMemory), drawing_name);

}  // namespace
