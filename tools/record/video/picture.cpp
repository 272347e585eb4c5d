/*
 * Draws pictures into frames in two ways: RGB words go straight in, while 4:2:0 passes through a
 * 4:4:4 copy whose three planes are then placed one by one. Each draw() starts with adopt(), which
 * rebuilds the layout, converter and copy when the picture's size changes. They are kept between
 * calls, so threads must not share an object.
 */
#include "tools/record/video/picture.h"

#include "tools/record/video/ffmpeg_libs.h"

namespace loader::video {

PictureMaker::PictureMaker(int frame_width, int frame_height, bool half_colour, bool fill)
    : width_(frame_width), height_(frame_height), half_colour_(half_colour), fill_(fill) {}

PictureMaker::~PictureMaker() {
  ff().sws_freeContext(to_yuv_);
  ff().av_frame_free(&yuv_);
}

void PictureMaker::adopt(int width, int height) {
  // A failed setup also stays until the size changes, and draw() keeps returning false.
  if (layout_.source_width == width && layout_.source_height == height) return;
  layout_ = make_layout(width, height, width_, height_, fill_);
  ff().sws_freeContext(to_yuv_);
  to_yuv_ = nullptr;
  ff().av_frame_free(&yuv_);
  if (!half_colour_) return;
  // Same size, so only the colours change: full-range RGB to BT.601 YUV.
  to_yuv_ = ff().sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV444P,
                                SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
  if (to_yuv_) {
    const int* bt601 = ff().sws_getCoefficients(SWS_CS_ITU601);
    // Full range in (1), limited range out (0); 1 << 16 is 1.0 in 16.16 fixed point, leaving
    // contrast and saturation alone.
    ff().sws_setColorspaceDetails(to_yuv_, bt601, 1, bt601, 0, 0, 1 << 16, 1 << 16);
  }
  yuv_ = ff().av_frame_alloc();
  if (yuv_) {
    yuv_->format = AV_PIX_FMT_YUV444P;
    yuv_->width = width;
    yuv_->height = height;
    if (ff().av_frame_get_buffer(yuv_, 0) < 0) ff().av_frame_free(&yuv_);
  }
}

bool PictureMaker::draw(const host::Image& picture, AVFrame* frame) {
  adopt(picture.width, picture.height);
  if (!half_colour_) {
    fill_rgb_words(layout_, picture, frame->data[0], frame->linesize[0]);
    return true;
  }
  if (!to_yuv_ || !yuv_) return false;
  const uint8_t* in[1] = {picture.rgb.data()};
  // Rows are packed without padding: 320 pixels take 960 bytes.
  const int in_stride[1] = {picture.width * 3};
  ff().sws_scale(to_yuv_, in, in_stride, 0, picture.height, yuv_->data, yuv_->linesize);
  // Luma 16 with chroma 128 is black in limited range.
  fill_plane(layout_, yuv_->data[0], yuv_->linesize[0], frame->data[0], frame->linesize[0], 16);
  fill_half_plane(layout_, yuv_->data[1], yuv_->linesize[1], frame->data[1], frame->linesize[1], 128);
  fill_half_plane(layout_, yuv_->data[2], yuv_->linesize[2], frame->data[2], frame->linesize[2], 128);
  return true;
}

}  // namespace loader::video
