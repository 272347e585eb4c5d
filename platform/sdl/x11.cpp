// Window backend: the X server asked directly.
#include "platform/sdl/x11.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <unistd.h>

#include <vector>

namespace pc {

namespace {

Display* x_display(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

// A property of 32-bit items (windows, atoms); empty when it is not there.
// The window may be gone (a window manager that ended): its errors are
// expected and kept from SDL's handler.
std::vector<unsigned long> property(Display* d, Window w, const char* name, Atom type) {
  std::vector<unsigned long> out;
  const Atom prop = XInternAtom(d, name, True);
  if (prop == None) return out;
  XSync(d, False);
  const auto previous = XSetErrorHandler(ignore_errors);
  Atom got = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, prop, 0, 1024, False, type, &got, &format, &count, &left, &data) == Success && data) {
    if (got == type && format == 32) {
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      out.assign(items, items + count);
    }
    XFree(data);
  }
  XSync(d, False);
  XSetErrorHandler(previous);
  return out;
}

// What the window asked for when the connection breaks, and Xlib's own
// handler, given back when it asks for nothing.
std::function<void()> connection_lost;
XIOErrorHandler xlib_handler = nullptr;

int on_io_error(Display*) {
  connection_lost();
  _exit(1);  // not reached: the handler ends the run itself
}

}  // namespace

int x_connection_fd(SDL_Window* window) {
  Display* d = x_display(window);
  return d ? ConnectionNumber(d) : -1;
}

void x_when_connection_lost(std::function<void()> lost) {
  if (lost && !connection_lost) xlib_handler = XSetIOErrorHandler(on_io_error);
  if (!lost && connection_lost) XSetIOErrorHandler(xlib_handler);
  connection_lost = std::move(lost);
}

std::vector<unsigned> x_keys_down(SDL_Window* window) {
  std::vector<unsigned> down;
  Display* d = x_display(window);
  char map[32] = {};
  if (!d || !XQueryKeymap(d, map)) return down;
  for (unsigned code = 0; code < 256; ++code)
    if (map[code / 8] & (1 << (code % 8))) down.push_back(code);
  return down;
}

int x_key_event(const SDL_SysWMmsg& msg, bool* press) {
  if (msg.subsystem != SDL_SYSWM_X11) return -1;
  const XEvent& ev = msg.msg.x11.event;
  if (ev.type != KeyPress && ev.type != KeyRelease) return -1;
  *press = ev.type == KeyPress;
  return static_cast<int>(ev.xkey.keycode);
}

bool x_server_has(SDL_Window* window, const char* extension) {
  Display* d = x_display(window);
  int opcode = 0, event = 0, error = 0;
  return d && XQueryExtension(d, extension, &opcode, &event, &error) != 0;
}

bool x_window_manager_fullscreens(SDL_Window* window) {
  Display* d = x_display(window);
  if (!d) return false;
  const Window root = DefaultRootWindow(d);
  // A running window manager names its check window on the root and on that
  // window itself; a name left on the root by one that ended is not enough.
  const auto check = property(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (check.size() != 1) return false;
  const auto self = property(d, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (self.size() != 1 || self[0] != check[0]) return false;
  const Atom fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", True);
  if (fullscreen == None) return false;
  for (const unsigned long atom : property(d, root, "_NET_SUPPORTED", XA_ATOM))
    if (atom == fullscreen) return true;
  return false;
}

}  // namespace pc
