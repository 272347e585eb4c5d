// Window backend: the window's thread woken through an eventfd.
#include "platform/sdl/waker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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
  while (::write(wake_fd_, &one, sizeof one) < 0 && errno == EINTR) {}
}

namespace {
timespec span(int64_t ns) {
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}
}  // namespace

bool Waker::wait(SDL_Event* ev, int64_t timeout_ns, int64_t deaf_ns) {
  if (wake_event_ != 0) {
    const int ms = timeout_ns < 0 ? -1 : static_cast<int>((timeout_ns + 999'999) / 1'000'000);
    return SDL_WaitEventTimeout(ev, ms) && ev->type != wake_event_;
  }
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
  if (deaf_ns > 0) {
    // Deaf for all of a wait shorter than that: the events are read at its end.
    const bool whole = timeout_ns >= 0 && timeout_ns <= deaf_ns;
    const timespec deaf = span(whole ? timeout_ns : deaf_ns);
    if ((::ppoll(fds, 1, &deaf, nullptr) > 0 && woken()) || whole) return SDL_PollEvent(ev);
    if (timeout_ns > 0) timeout_ns -= deaf_ns;
  }
  const timespec timeout = span(std::max<int64_t>(timeout_ns, 0));
  if (::ppoll(fds, 2, timeout_ns < 0 ? nullptr : &timeout, nullptr) > 0) woken();
  return SDL_PollEvent(ev);
}

}  // namespace pc
