// Window backend: waking the window's thread from the program's thread and
// the signal watcher without a call into the window system. On X11 only the
// window's thread ever talks to the X server, so a server that goes away is
// met there alone, and the other threads can still end the run in order.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace pc {

class Waker {
 public:
  // window: the window whose events are waited for; on X11 they are waited
  // for on the server's connection, elsewhere through SDL's own wait.
  explicit Waker(SDL_Window* window);
  ~Waker();
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;

  // From any thread, also a signal handler's.
  void wake();
  // The window's thread: takes the next event into *ev and returns true, or
  // returns false after a wake or after timeout_ns (-1: no limit). For the
  // first deaf_ns of it the window system's events wake nobody (they are
  // read with the wake that ends it, or when that time is up): the server's
  // word that it read a present, which comes a moment after each, then
  // costs no wake of its own while pictures keep coming.
  bool wait(SDL_Event* ev, int64_t timeout_ns, int64_t deaf_ns = 0);
  // Whether a wait ends on time to the microsecond, as the kernel's own
  // wait does (X11); SDL's wait elsewhere counts in milliseconds.
  bool precise() const { return wake_event_ == 0; }

 private:
  int wake_fd_ = -1;       // an eventfd, readable after wake()
  int display_fd_ = -1;    // the X server's connection; -1 off X11
  Uint32 wake_event_ = 0;  // off X11: the SDL event a wake pushes
};

}  // namespace pc
