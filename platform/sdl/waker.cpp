// Window backend: the window's thread woken through an eventfd.
#include "platform/sdl/waker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/sdl/x11.h"

namespace pc {

Waker::Waker(SDL_Window* window)
    : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), display_fd_(x_connection_fd(window)) {
  if (display_fd_ < 0 || wake_fd_ < 0) wake_event_ = SDL_RegisterEvents(1);
}

Waker::~Waker() {
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void Waker::wake() {
  if (wake_event_ != 0) {
    SDL_Event e{};
    e.type = wake_event_;
    SDL_PushEvent(&e);
    return;
  }
  const uint64_t one = 1;
  while (::write(wake_fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

bool Waker::wait(SDL_Event* ev, int timeout_ms, int deaf_ms) {
  if (wake_event_ != 0) return SDL_WaitEventTimeout(ev, timeout_ms) && ev->type != wake_event_;
  // SDL's poll reads everything the server has sent; only then is a quiet
  // connection a reason to sleep.
  if (SDL_PollEvent(ev)) return true;
  pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {display_fd_, POLLIN, 0}};
  const auto woken = [&] {
    if (!(fds[0].revents & POLLIN)) return false;
    uint64_t count = 0;
    (void)::read(wake_fd_, &count, sizeof count);
    return true;
  };
  if (deaf_ms > 0 && (timeout_ms < 0 || deaf_ms < timeout_ms)) {
    if (::poll(fds, 1, deaf_ms) > 0 && woken()) return SDL_PollEvent(ev);
    if (timeout_ms > 0) timeout_ms -= deaf_ms;
  }
  if (::poll(fds, 2, timeout_ms) > 0) woken();
  return SDL_PollEvent(ev);
}

}  // namespace pc
