// The video driver the window asks SDL for, from the environment: Wayland
// when its socket answers, X11 asked alone, or a reason there is no display.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>

#include "platform/sdl/video_driver.h"
#include "tests/support/run_dir.h"

namespace {

using testing_support::ScratchDir;

// A Unix socket at path, listening while the object lives (room for every
// case's connection, none taken); with listen false the socket file stays
// behind with nobody on it, as a crashed server leaves it.
struct Socket {
  // Holds -1 when there is nothing left to close.
  int fd = -1;
  Socket(const std::string& path, bool listen) {
    sockaddr_un addr{};
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    addr.sun_family = AF_UNIX;
    fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Binding creates the socket file and fails if the path already exists, so each Socket needs a
    // path of its own.
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << path;
    if (listen) {
      // A client's connect succeeds once the kernel has queued it, so the socket answers without
      // any accept call.
      EXPECT_EQ(::listen(fd, 16), 0);
    } else {
      ::close(fd);
      // Keeps the destructor from closing the same number again, which another descriptor may have
      // taken by then.
      fd = -1;
    }
  }
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

// Each row is a whole environment, and the rows overlap to fix precedence: a chosen
// SDL_VIDEODRIVER beats everything, a Wayland socket that answers beats DISPLAY, and DISPLAY beats
// a dead Wayland socket.
TEST(VideoDriver, TheEnvironmentDecidesTheDriverOrWhyThereIsNone) {
  ScratchDir dir;
  // Both sockets serve all rows and must stay alive through the loop; declared after dir, they are
  // destroyed before it.
  const Socket live(dir.file("wayland-live"), true), dead(dir.file("wayland-dead"), false);
  // The folder a relative WAYLAND_DISPLAY is looked up in: wayland-live is found only when a row
  // also passes this as XDG_RUNTIME_DIR, or names the socket by its absolute path.
  const std::string runtime = dir.path.string();
  using Env = std::map<std::string, std::string>;
  const struct {
    const char* what;
    Env env;
    const char* hint;  // nullptr: SDL picks
    // Empty when a display can be tried, otherwise the exact reason. A null hint alone does not
    // tell the two apart, since the rows with a reason have one too.
    std::string no_display;
  } cases[] = {
      {"a Wayland display that answers",
       {{"XDG_RUNTIME_DIR", runtime}, {"WAYLAND_DISPLAY", "wayland-live"}},
       nullptr,
       ""},
      {"one named by its absolute path", {{"WAYLAND_DISPLAY", dir.file("wayland-live")}}, nullptr, ""},
      {"one that answers, and an X display",
       {{"XDG_RUNTIME_DIR", runtime}, {"WAYLAND_DISPLAY", "wayland-live"}, {"DISPLAY", ":0"}},
       nullptr,
       ""},
      {"a dead Wayland display and an X display",
       {{"XDG_RUNTIME_DIR", runtime}, {"WAYLAND_DISPLAY", "wayland-dead"}, {"DISPLAY", ":0"}},
       "x11",
       ""},
      {"an X display alone", {{"DISPLAY", ":0"}}, "x11", ""},
      {"a driver the user chose", {{"SDL_VIDEODRIVER", "kmsdrm"}}, nullptr, ""},
      {"a chosen driver, whatever else is named",
       {{"SDL_VIDEODRIVER", "x11"}, {"WAYLAND_DISPLAY", "wayland-dead"}},
       nullptr,
       ""},
      {"a dead Wayland socket",
       {{"XDG_RUNTIME_DIR", runtime}, {"WAYLAND_DISPLAY", "wayland-dead"}},
       nullptr,
       "the Wayland display wayland-dead does not answer"},
      {"a missing Wayland socket",
       {{"XDG_RUNTIME_DIR", runtime}, {"WAYLAND_DISPLAY", "wayland-7"}},
       nullptr,
       "the Wayland display wayland-7 does not answer"},
      {"no runtime folder for a relative name",
       {{"WAYLAND_DISPLAY", "wayland-live"}},
       nullptr,
       "the Wayland display wayland-live does not answer"},
      {"a path too long for a socket",
       {{"WAYLAND_DISPLAY", "/" + std::string(200, 'w')}},
       nullptr,
       "the Wayland display /" + std::string(200, 'w') + " does not answer"},
      {"empty values, as unset ones",
       {{"SDL_VIDEODRIVER", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
       nullptr,
       "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"nothing named", {}, nullptr, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
  };
  for (const auto& c : cases) {
    // The lookup reads the row's map instead of the process environment, so the machine's own
    // DISPLAY cannot change the outcome.
    const pc::DriverChoice got = pc::choose_video_driver([&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    // Compares text, not pointers, and treats nullptr as equal only to nullptr, so an empty hint
    // would not pass for none.
    EXPECT_STREQ(got.hint, c.hint) << c.what;
    EXPECT_EQ(got.no_display, c.no_display) << c.what;
  }
}

// Any non-empty request turns the check off, even one that differs from the driver started:
// offscreen with x11 requested expects false.
TEST(VideoDriver, AFallbackThatShowsNoWindowIsNoDisplayUnlessAskedFor) {
  const struct {
    // Null when no driver started, which does not count as an invisible one.
    const char* started;
    // Null and "" both mean nothing was requested, so dummy is invisible in either case.
    const char* requested;
    bool invisible;
  } cases[] = {
      {"offscreen", nullptr, true}, {"dummy", nullptr, true},  {"dummy", "", true},         {"x11", nullptr, false},
      {"wayland", nullptr, false},  {"dummy", "dummy", false}, {"offscreen", "x11", false}, {nullptr, nullptr, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pc::invisible_driver(c.started, c.requested), c.invisible)
        << (c.started ? c.started : "no driver") << " asked " << (c.requested ? c.requested : "nothing");
}

}  // namespace
