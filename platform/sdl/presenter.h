// Window backend, presentation: the native picture (320x200 or 720x400) in
// the largest 4:3 rectangle of the window, letterboxed in black, so 320x200
// shows with its tall pixels. Only what changed since the last present is
// drawn again. With a GPU the picture's texture is updated in the changed
// area and enlarged by a whole factor without filtering, smoothed only in
// the last step. Without one (decided before GL is loaded, see
// renderer_choice.h) the changed areas alone are scaled to the nearest pixel,
// each pixel's word looked up from the picture's palette, into memory the X
// server shares with us on X11 (x_canvas.h, no round trip per present),
// elsewhere into the window's own memory; the bands of rows holding them are
// sent to the window system.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/display.h"
#include "platform/sdl/cpu_target.h"
#include "platform/sdl/x_canvas.h"

namespace pc {

class Presenter {
 public:
  Presenter() = default;
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Opens the window with its title and picks how it is drawn; false with
  // SDL's reason.
  bool open(const std::string& title, std::string* error);
  // The window and what draws it gone; before SDL's video is shut down.
  void close();
  // Full screen on and off: the window manager's, or without one the window
  // made as large as its screen.
  void toggle_fullscreen();
  // Presents img, which differs from the picture presented last only in the
  // `changed` areas (the whole picture is drawn when its size changed, the
  // window's did, or after refresh()). Nothing changed and nothing to
  // refresh: no present.
  void show(const IndexedImage& img, const std::vector<Area>& changed);
  // The next show draws everything (the window was exposed or resized).
  void refresh() { whole_ = true; }
  int64_t presents() const { return presents_; }
  // Whether a present may wait for the monitor's next picture (a renderer
  // asked to keep its pace); drawn by the CPU it never does.
  bool waits_for_monitor() const { return renderer_ != nullptr; }
  SDL_Window* window() const { return window_; }
  // What the window holds now, read back from its memory; drawn by the CPU
  // only (the tests' case), else empty.
  Image read_back() const;
  // An X event SDL read (SDL_SYSWMEVENT): the canvas's completions.
  void seen(const SDL_SysWMmsg& msg) {
    if (canvas_) canvas_->seen(msg);
  }

 private:
  // Draws what changed into the target's memory, the whole picture when
  // anything about the output changed; false when the target cannot be drawn.
  bool draw_by_cpu(const IndexedImage& img, const std::vector<Area>& changed, CpuTarget& target);
  // Where each source column and row begins in the output rectangle dst.
  void place(const IndexedImage& img, const SDL_Rect& dst);
  // Source row sy of area a into the output rows showing it: the first, at
  // row (bytes_per_pixel a pixel), from the palette's words, the others
  // (pitch bytes apart) copies of it.
  void draw_source_row(const IndexedImage& img, const Area& a, int sy, uint8_t* row, size_t pitch, int bytes_per_pixel);
  // The window's pixel word of each of img's colours.
  template <class Word>
  void look_up_words(const IndexedImage& img, Word word);
  void show_with_renderer(const IndexedImage& img, const std::vector<Area>& changed);
  // The whole-factor enlargement for the output's size; false when the
  // renderer cannot draw into a texture.
  bool enlarge();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // none: drawn into the canvas or the window's surface
  std::unique_ptr<XCanvas> canvas_;
  SDL_Texture* native_ = nullptr;    // the mode's picture, streamed
  SDL_Texture* enlarged_ = nullptr;  // a whole multiple of it
  int native_w_ = 0, native_h_ = 0, factor_ = 0;
  bool software_ = false;              // SDL's software renderer: one nearest-pixel pass
  bool whole_ = true;                  // the next show draws everything
  int surface_w_ = 0, surface_h_ = 0;  // the window's surface as last drawn
  bool own_full_screen_ = false;       // made as large as the screen by us
  SDL_Rect windowed_{};                // where the window was before that
  int64_t presents_ = 0;
  std::vector<uint32_t> pixels_;      // the picture as the texture takes it
  std::vector<int> out_x_, out_y_;    // per source column and row, the first output one showing it
  std::vector<uint32_t> words_;       // per palette colour, the window's pixel word
  std::vector<int> row_x0_, row_x1_;  // per source row, the output columns drawn anew
  std::vector<uint32_t> stretched_;   // a source row stretched, before it is stored
};

}  // namespace pc
