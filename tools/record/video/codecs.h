// The encoders of each kind of video file and their settings, through
// FFmpeg's libavcodec. Each function returns a context ready to encode, or
// null with a reason.
#pragma once

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "tools/record/video/container.h"
#include "tools/record/video/pace.h"

namespace loader::video {

struct PictureSettings {
  Container container = Container::mp4;
  int width = 1440, height = 1080;
  Rate rate;
  int keyframe_every = 36;    // frames from one keyframe to the next at most
  int part_frames = 36;       // frames of a part, which starts with a keyframe: a whole number of the above
  bool global_header = true;  // the stream's headers in the container, not in the packets
  bool native = false;        // kNativeWidth x kNativeHeight, shown at 4:3 through the pixels' aspect
  int threads = 1;            // the encoder's own threads: its bytes are the same for any number
};

// Native video: the display's largest mode, 720x400 (both text modes, cell
// for cell), every pixel kept, shown at 4:3 by pixels 20/27 as wide as high;
// the picture scene's 320x200 in it at 2 rows and 2 or 3 columns a pixel.
constexpr int kNativeWidth = 720, kNativeHeight = 400;
constexpr AVRational kNativeAspect = {20, 27};

// mp4: H.264 (libx264), 4:2:0; webm: VP9 (libvpx), 4:2:0; mkv: FFV1, RGB.
// The recorder runs several at once on parts of the video, as many as its
// memory allows; VP9 and FFV1 also spread a frame over threads of their own
// (VP9 over its rows, FFV1 over slices), H.264 takes one thread.
AVCodecContext* open_picture_encoder(const PictureSettings& s, std::string* error);

// The threads one encoder of a kind can use at a frame size: H.264 one
// (its bytes would change with more), FFV1 one a slice.
int encoder_threads_at_most(Container c, int width, int height);

// The memory one picture encoder takes at a frame size with its threads,
// with the part of the video it works on and its frame: about 14 (H.264),
// 85 (VP9, and 6 more for each thread past the first: two at least) and 166
// (FFV1, which sets aside and clears room for the largest frame it could
// make) bytes a pixel, as measured with Debian 12's FFmpeg at 720x400,
// 1440x1080, 3840x2160 and 7680x4320.
size_t encoder_bytes(Container c, int width, int height, int threads = 1);

// Whether the picture encoder codes every frame alone, with coding states of
// its own (FFV1 here): its bytes for a frame then do not depend on the
// frames it coded before.
bool each_frame_alone(Container c);

// Whether the picture encoder stores colour at half resolution (4:2:0).
bool half_resolution_colour(Container c);

// mp4: AAC at 48000 Hz; webm: Opus at 48000 Hz; mkv: FLAC at the sound's own
// rate. The channels are the sound's.
AVCodecContext* open_sound_encoder(Container c, int sound_rate, int channels, bool global_header, std::string* error);

// "name: reason" for an FFmpeg error code.
std::string av_error(const std::string& what, int code);

}  // namespace loader::video
