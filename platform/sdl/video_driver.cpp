// Window backend: the video driver chosen from the environment, and the
// Wayland socket check.
#include "platform/sdl/video_driver.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc {

namespace {
bool set(const char* v) { return v && *v; }
}  // namespace

bool wayland_answers(const std::string& name, const char* runtime_dir) {
  std::string path = name;
  if (!path.starts_with('/')) {
    if (!set(runtime_dir)) return false;
    path = std::string(runtime_dir) + "/" + path;
  }
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  // Never blocking: a server that never takes its queued connections must not
  // hold the window up. A full queue is tried again until the time is up.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  constexpr int kWaitMs = 250;
  bool ok = false;
  for (int waited = 0;; waited += 10) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
      ok = true;
      break;
    }
    if (errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t size = sizeof error;
      ok = ::poll(&p, 1, kWaitMs - waited) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
           error == 0;
      break;
    }
    if (errno != EAGAIN || waited >= kWaitMs) break;
    ::usleep(10000);
  }
  ::close(fd);
  return ok;
}

DriverChoice choose_video_driver(const EnvLookup& env) {
  const char* x11 = env("DISPLAY");
  const char* wayland = env("WAYLAND_DISPLAY");
  if (set(env("SDL_VIDEODRIVER"))) return {};
  if (set(wayland) && wayland_answers(wayland, env("XDG_RUNTIME_DIR"))) return {};
  if (set(x11)) return {"x11", ""};
  if (set(wayland)) return {nullptr, "the Wayland display " + std::string(wayland) + " does not answer"};
  return {nullptr, "neither DISPLAY nor WAYLAND_DISPLAY is set"};
}

bool invisible_driver(const char* started, const char* requested) {
  if (!started || set(requested)) return false;
  return std::strcmp(started, "offscreen") == 0 || std::strcmp(started, "dummy") == 0;
}

}  // namespace pc
