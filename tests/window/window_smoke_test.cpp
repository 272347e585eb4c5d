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
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

TEST(WindowBuild, OpensShowsThePictureAndEndsCleanlyWhenClosed) {
  if (system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  testing_support::ScratchDir dir;
  const std::string display = ":" + std::to_string(70 + getpid() % 500);
  Child xvfb;
  xvfb.pid = spawn({"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, "");
  Display* d = nullptr;
  for (int i = 0; i < 200 && !d; ++i) {
    std::this_thread::sleep_for(25ms);
    d = XOpenDisplay(display.c_str());
  }
  ASSERT_NE(d, nullptr) << "Xvfb did not start on " << display;

  Child loader;
  loader.pid = spawn({LOADER_PROGRAM_FILE}, {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy"}, dir.path.string());
  Window w = 0;
  for (int i = 0; i < 400 && !w; ++i) {
    std::this_thread::sleep_for(25ms);
    w = find_window(d, DefaultRootWindow(d), "NIGHTFALL BBS loader");
  }
  ASSERT_NE(w, 0u) << "no window appeared";
  std::this_thread::sleep_for(300ms);

  // F10 accepts the setup form; the picture fades in within about a second.
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  const KeyCode f10 = XKeysymToKeycode(d, XK_F10);
  XTestFakeKeyEvent(d, f10, True, 0);
  XTestFakeKeyEvent(d, f10, False, 20);
  XSync(d, False);
  bool saw_picture = false, saw_module_file = false;
  const auto until = std::chrono::steady_clock::now() + 4s;
  while (std::chrono::steady_clock::now() < until && !(saw_picture && saw_module_file)) {
    saw_module_file = saw_module_file || fs::exists(dir.file("shit.mod"));
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    if (XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap)) {
      // The picture fills the window with many colours; text screens hold few.
      std::set<unsigned long> colours;
      for (int y = 0; y < a.height; y += 7)
        for (int x = 0; x < a.width; x += 7) colours.insert(XGetPixel(img, x, y));
      saw_picture = saw_picture || colours.size() > 20;
      XDestroyImage(img);
    }
    std::this_thread::sleep_for(15ms);
  }
  EXPECT_TRUE(saw_picture) << "the picture never showed";

  // Closing the window, as a window manager does it.
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &ev);
  XSync(d, False);
  const int code = wait_exit(loader.pid, 5000ms);
  if (code >= 0) loader.pid = -1;
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(fs::exists(dir.file("shit.mod")));
  XCloseDisplay(d);
}

TEST(WindowBuild, WithoutADisplayItSaysSoAndExitsWith1) {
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
