// Window backend: the window's pixels drawn by the CPU straight into memory
// shared with its X server, for windows on X11.
//
// The canvas holds the picture's rectangle of the window; a present puts the
// rectangles that changed. Requests are sent without waiting for the server:
// the last of a present asks for a completion event, and the canvas is drawn
// again only after the server has read it (seen(), or a round trip when the
// server is a whole present behind), so no present is ever seen half drawn.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace pc {

class XCanvas {
 public:
  // A canvas for the window; null when it is not on X11, its server shares
  // no memory with us (a remote display) or its pixels are not 32-bit words
  // of 8-bit channels. SDL's window surface draws then.
  static std::unique_ptr<XCanvas> open(SDL_Window* window);
  ~XCanvas();
  XCanvas(const XCanvas&) = delete;
  XCanvas& operator=(const XCanvas&) = delete;

  // Room for rows of width pixels; what they held is lost. False when the
  // memory could not be had.
  bool resize(int width, int rows);
  int width() const { return width_; }
  int rows() const { return rows_; }
  uint32_t* row(int r) { return pixels_ + static_cast<size_t>(r) * width_; }
  // The window's pixel word of a colour.
  uint32_t word(uint8_t r, uint8_t g, uint8_t b) const;

  // Waits until the server has read what was put before; call before drawing.
  void wait_until_read();
  // Paints a rectangle of the window black.
  void black(int x, int y, int w, int h);
  // Puts w x h pixels of the canvas from row r, column x at window row y,
  // column left + x.
  void put(int r, int x, int w, int h, int left, int y);
  // Sends what was put.
  void flush();
  // Every X event SDL reads passes here: the server's word that it read a
  // present is one of them.
  void seen(const SDL_SysWMmsg& msg);

  // What the window shows now, 8-bit RGB rows (the tests' check).
  bool read_window(int* w, int* h, std::vector<uint8_t>* rgb) const;

  struct State;

 private:
  explicit XCanvas(std::unique_ptr<State> s);
  void release();

  std::unique_ptr<State> s_;
  uint32_t* pixels_ = nullptr;
  int width_ = 0, rows_ = 0;
  bool put_since_flush_ = false;
};

}  // namespace pc
