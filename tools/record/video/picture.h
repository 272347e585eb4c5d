// A display's picture drawn into a video frame of the encoder's format: the
// picture rendered at its own size, placed by the layout, and for 4:2:0 video
// turned into BT.601 YUV (limited range) before it is enlarged, so the
// colour maths is done once per picture pixel.
#pragma once

#include <memory>

extern "C" {
#include <libavutil/frame.h>
}

#include "host/image.h"
#include "tools/record/video/layout.h"

struct SwsContext;

namespace loader::video {

class PictureMaker {
 public:
  // half_colour: 4:2:0 YUV frames, else RGB words (0RGB32); fill: the
  // picture takes the whole frame (native video).
  PictureMaker(int frame_width, int frame_height, bool half_colour, bool fill = false);
  ~PictureMaker();
  PictureMaker(const PictureMaker&) = delete;
  PictureMaker& operator=(const PictureMaker&) = delete;

  // Draws picture into frame (allocated in the encoder's format and size).
  // False when the colour conversion cannot be set up.
  bool draw(const host::Image& picture, AVFrame* frame);

 private:
  void adopt(int width, int height);

  int width_, height_;
  bool half_colour_, fill_;
  Layout layout_;
  SwsContext* to_yuv_ = nullptr;
  AVFrame* yuv_ = nullptr;  // the picture at its own size, 4:4:4
};

}  // namespace loader::video
