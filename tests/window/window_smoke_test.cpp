// The window build under a virtual X server: it opens, F10 leads to the
// picture, and closing the window ends the run at once with exit code 0 and
// no temporary module file left behind.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "tests/support/run_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd) {
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0 && argv[0].find("Xvfb") != std::string::npos) dup2(null, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// Waits for the child to end; -1 when it has not ended in time.
int wait_exit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(20ms);
  }
  return -1;
}

Window find_window(Display* d, Window w, const char* title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool match = std::string(name) == title;
    XFree(name);
    if (match) return w;
  }
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) found = find_window(d, kids[i], title);
    if (kids) XFree(kids);
  }
  return found;
}

struct Child {
  pid_t pid = -1;
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// Windows come and go while the tree is walked; such errors are expected.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// A virtual X server with the intro's window on it, run in a scratch folder.
class WindowBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
    XSetErrorHandler(ignore_x_errors);
    display_ = ":" + std::to_string(70 + getpid() % 500);
    xvfb_.pid = spawn({"Xvfb", display_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, "");
    for (int i = 0; i < 200 && !d_; ++i) {
      std::this_thread::sleep_for(25ms);
      d_ = XOpenDisplay(display_.c_str());
    }
    ASSERT_NE(d_, nullptr) << "Xvfb did not start on " << display_;
  }
  void TearDown() override {
    if (d_) XCloseDisplay(d_);
  }

  void start_loader() {
    loader_.pid = spawn({LOADER_PROGRAM_FILE}, {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy"}, dir_.path.string());
    for (int i = 0; i < 400 && !w_; ++i) {
      std::this_thread::sleep_for(25ms);
      w_ = find_window(d_, DefaultRootWindow(d_), LOADER_WINDOW_TITLE);
    }
    ASSERT_NE(w_, 0u) << "no window appeared";
    XWindowAttributes a{};
    for (int i = 0; i < 400; ++i) {
      if (XGetWindowAttributes(d_, w_, &a) && a.map_state == IsViewable) break;
      std::this_thread::sleep_for(25ms);
    }
    ASSERT_EQ(a.map_state, IsViewable) << "the window never became visible";
    std::this_thread::sleep_for(300ms);
  }

  void press(KeySym key) {
    XSetInputFocus(d_, w_, RevertToParent, CurrentTime);
    const KeyCode code = XKeysymToKeycode(d_, key);
    XTestFakeKeyEvent(d_, code, True, 0);
    XTestFakeKeyEvent(d_, code, False, 20);
    XSync(d_, False);
  }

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
    const int code = wait_exit(loader_.pid, 10000ms);
    if (code >= 0) loader_.pid = -1;
    return code;
  }

  testing_support::ScratchDir dir_;
  std::string display_;
  Child xvfb_, loader_;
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

TEST(WindowBuildNoDisplay, WithoutADisplayItSaysSoAndExitsWith1) {
  testing_support::ScratchDir dir;
  const std::string out = dir.file("stderr.txt");
  const std::string cmd = "cd '" + dir.path.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" +
                          std::string(LOADER_PROGRAM_FILE) + "' 2>'" + out + "'";
  const int status = system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(out);
  std::string line, more;
  std::getline(in, line);
  EXPECT_NE(line.find("no display"), std::string::npos) << line;
  EXPECT_NE(line.find("loader-record"), std::string::npos) << line;
  EXPECT_FALSE(std::getline(in, more)) << "more than one line";
}

}  // namespace
