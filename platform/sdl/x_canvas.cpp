// Window backend: the canvas shared with the X server.
#include "platform/sdl/x_canvas.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>

namespace pc {

struct XCanvas::State {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  int completion = 0;     // the completion event's type
  XShmSegmentInfo shm{};  // shmid -1: no memory attached
  XImage* image = nullptr;
  unsigned long put_serial = 0;  // the request whose completion is awaited
  bool waiting = false;          // the server may still be reading the canvas
  int red_shift = 0, green_shift = 0, blue_shift = 0;
};

namespace {

bool attach_failed = false;
int note_attach_error(Display*, XErrorEvent*) {
  attach_failed = true;
  return 0;
}

// The shift of an 8-bit channel mask; -1 when it is not one.
int channel_shift(unsigned long mask) {
  if (mask == 0) return -1;
  const int shift = std::countr_zero(mask);
  return (mask >> shift) == 0xFF ? shift : -1;
}

}  // namespace

std::unique_ptr<XCanvas> XCanvas::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  auto s = std::make_unique<State>();
  s->display = info.info.x11.display;
  s->window = info.info.x11.window;
  s->shm.shmid = -1;
  Bool pixmaps = False;
  int major = 0, minor = 0, event = 0, error = 0;
  // Asked first by name: libXext says on stderr when an extension is missing.
  if (!XQueryExtension(s->display, "MIT-SHM", &major, &event, &error) ||
      !XShmQueryVersion(s->display, &major, &minor, &pixmaps))
    return nullptr;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(s->display, s->window, &attributes)) return nullptr;
  s->visual = attributes.visual;
  s->depth = attributes.depth;
  // SDL makes the window DirectColor where it can, with a colormap of
  // straight ramps: its channels then read as TrueColor's.
  if ((s->visual->c_class != TrueColor && s->visual->c_class != DirectColor) || s->depth < 24) return nullptr;
  s->red_shift = channel_shift(s->visual->red_mask);
  s->green_shift = channel_shift(s->visual->green_mask);
  s->blue_shift = channel_shift(s->visual->blue_mask);
  if (s->red_shift < 0 || s->green_shift < 0 || s->blue_shift < 0) return nullptr;
  s->completion = XShmGetEventBase(s->display) + ShmCompletion;
  XGCValues values{};
  values.graphics_exposures = False;
  s->gc = XCreateGC(s->display, s->window, GCGraphicsExposures, &values);
  if (!s->gc) return nullptr;
  auto canvas = std::unique_ptr<XCanvas>(new XCanvas(std::move(s)));
  // A server that shares no memory with us (another machine) says so only
  // when asked to attach some.
  if (!canvas->resize(16, 1)) return nullptr;
  // The server's word that it read a present comes as an X event, which SDL
  // hands on only as a window-system message.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return canvas;
}

XCanvas::XCanvas(std::unique_ptr<State> s) : s_(std::move(s)) {}

XCanvas::~XCanvas() {
  release();
  if (s_->gc) XFreeGC(s_->display, s_->gc);
  // X's messages stay on: the window reads its key events among them.
}

void XCanvas::release() {
  if (s_->waiting) wait_until_read();
  if (s_->shm.shmid >= 0) {
    XShmDetach(s_->display, &s_->shm);
    XSync(s_->display, False);
    shmdt(s_->shm.shmaddr);
    s_->shm.shmid = -1;
  }
  if (s_->image) {
    s_->image->data = nullptr;  // the shared memory, detached above
    XDestroyImage(s_->image);
    s_->image = nullptr;
  }
  pixels_ = nullptr;
  width_ = rows_ = 0;
}

bool XCanvas::resize(int width, int rows) {
  release();
  State& s = *s_;
  s.image = XShmCreateImage(s.display, s.visual, static_cast<unsigned>(s.depth), ZPixmap, nullptr, &s.shm,
                            static_cast<unsigned>(width), static_cast<unsigned>(rows));
  if (!s.image) return false;
  if (s.image->bits_per_pixel != 32 || s.image->bytes_per_line != width * 4) {
    XDestroyImage(s.image);
    s.image = nullptr;
    return false;
  }
  s.shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(s.image->bytes_per_line) * rows, IPC_CREAT | 0600);
  if (s.shm.shmid < 0) {
    release();
    return false;
  }
  s.shm.shmaddr = static_cast<char*>(shmat(s.shm.shmid, nullptr, 0));
  s.shm.readOnly = True;
  if (s.shm.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(s.shm.shmid, IPC_RMID, nullptr);
    s.shm.shmid = -1;
    release();
    return false;
  }
  s.image->data = s.shm.shmaddr;
  XSync(s.display, False);
  attach_failed = false;
  const auto previous = XSetErrorHandler(note_attach_error);
  const bool attached = XShmAttach(s.display, &s.shm) && (XSync(s.display, False), !attach_failed);
  XSetErrorHandler(previous);
  // Gone with the last of the two that hold it, whatever ends the run.
  shmctl(s.shm.shmid, IPC_RMID, nullptr);
  if (!attached) {
    shmdt(s.shm.shmaddr);
    s.shm.shmid = -1;
    release();
    return false;
  }
  pixels_ = reinterpret_cast<uint32_t*>(s.shm.shmaddr);
  width_ = width;
  rows_ = rows;
  return true;
}

uint32_t XCanvas::word(uint8_t r, uint8_t g, uint8_t b) const {
  return uint32_t{r} << s_->red_shift | uint32_t{g} << s_->green_shift | uint32_t{b} << s_->blue_shift;
}

void XCanvas::wait_until_read() {
  if (!s_->waiting) return;
  // The server is a whole present behind: one round trip, and it has read.
  XSync(s_->display, False);
  s_->waiting = false;
}

void XCanvas::black(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  XSetForeground(s_->display, s_->gc, 0);
  XFillRectangle(s_->display, s_->window, s_->gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
  put_since_flush_ = true;
}

void XCanvas::put(int r, int x, int w, int h, int left, int y) {
  if (w <= 0 || h <= 0 || !s_->image) return;
  XShmPutImage(s_->display, s_->window, s_->gc, s_->image, x, r, left + x, y, static_cast<unsigned>(w),
               static_cast<unsigned>(h), False);
  put_since_flush_ = true;
}

void XCanvas::flush() {
  if (!put_since_flush_) return;
  put_since_flush_ = false;
  State& s = *s_;
  // An empty put that asks for the event: the server answers it once every
  // request before it is done, the canvas read.
  s.put_serial = NextRequest(s.display);
  XShmPutImage(s.display, s.window, s.gc, s.image, 0, 0, 0, 0, 0, 0, True);
  s.waiting = true;
  XFlush(s.display);
}

void XCanvas::seen(const SDL_SysWMmsg& msg) {
  if (msg.subsystem != SDL_SYSWM_X11) return;
  const XEvent& ev = msg.msg.x11.event;
  if (ev.type != s_->completion) return;
  const auto& done = reinterpret_cast<const XShmCompletionEvent&>(ev);
  if (done.drawable == s_->window && done.serial >= s_->put_serial) s_->waiting = false;
}

bool XCanvas::read_window(int* w, int* h, std::vector<uint8_t>* rgb) const {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(s_->display, s_->window, &a)) return false;
  XImage* got = XGetImage(s_->display, s_->window, 0, 0, static_cast<unsigned>(a.width),
                          static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!got) return false;
  *w = a.width;
  *h = a.height;
  rgb->resize(static_cast<size_t>(a.width) * a.height * 3);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(got, x, y);
      uint8_t* o = &(*rgb)[(static_cast<size_t>(y) * a.width + x) * 3];
      o[0] = static_cast<uint8_t>(p >> s_->red_shift);
      o[1] = static_cast<uint8_t>(p >> s_->green_shift);
      o[2] = static_cast<uint8_t>(p >> s_->blue_shift);
    }
  XDestroyImage(got);
  return true;
}

}  // namespace pc
