#include "tools/record/video/codecs.h"

#include <algorithm>
#include <functional>

#include "tools/record/video/ffmpeg_libs.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

namespace loader::video {

std::string av_error(const std::string& what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  ff().av_strerror(code, text, sizeof text);
  return what + ": " + text;
}

bool half_resolution_colour(Container c) { return c != Container::mkv; }

bool each_frame_alone(Container c) { return c == Container::mkv; }

namespace {

// FFV1's slices, each coded alone, so a thread each: up to 36 (the frame's
// rows and columns cut 6 x 6), with 40000 pixels each at least. More balance
// the threads better (the picture's busy parts are few), but each starts
// its coding states afresh: at 1440x1080, 36 make files 4 % larger than 24
// and encode 1.3 times as fast on 14 cores; at 720x400 six (2 x 3), where
// several encoders take the cores.
int ffv1_slices(int width, int height) {
  const int64_t pixels = int64_t{width} * height;
  int best = 4;  // FFV1 takes n x m slices with n <= m < 2n
  for (const int n : {4, 6, 9, 12, 16, 20, 24, 30, 36})
    if (pixels / n >= 40000) best = n;
  return best;
}

}  // namespace

int encoder_threads_at_most(Container c, int width, int height) {
  switch (c) {
    case Container::mp4: return 1;
    case Container::webm: return 16;
    case Container::mkv: return ffv1_slices(width, height);
  }
  return 1;
}

size_t encoder_bytes(Container c, int width, int height, int threads) {
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  // VP9 always has two threads at least (see open_picture_encoder).
  const int least = c == Container::webm ? 2 : 1;
  const size_t more = static_cast<size_t>(std::clamp(threads, least, encoder_threads_at_most(c, width, height)) - 1);
  constexpr size_t kMiB = size_t{1} << 20;
  switch (c) {
    case Container::mp4: return 14 * pixels + 10 * kMiB;
    case Container::webm: return (85 + 6 * more) * pixels + 20 * kMiB;
    case Container::mkv: return 166 * pixels + 20 * kMiB;
  }
  return 0;
}

namespace {

AVCodecContext* fail(AVCodecContext* ctx, std::string* error, const std::string& why) {
  ff().avcodec_free_context(&ctx);
  *error = why;
  return nullptr;
}

AVCodecContext* open_with(const char* encoder_name, const char* what, std::string* error,
                          const std::function<void(AVCodecContext*)>& set) {
  const AVCodec* codec = ff().avcodec_find_encoder_by_name(encoder_name);
  if (!codec) {
    *error = std::string("this FFmpeg has no ") + what + " encoder (" + encoder_name + ")";
    return nullptr;
  }
  AVCodecContext* ctx = ff().avcodec_alloc_context3(codec);
  if (!ctx) return fail(ctx, error, "out of memory");
  set(ctx);
  const int r = ff().avcodec_open2(ctx, codec, nullptr);
  if (r < 0) return fail(ctx, error, av_error(std::string("cannot start the ") + what + " encoder", r));
  return ctx;
}

}  // namespace

AVCodecContext* open_picture_encoder(const PictureSettings& s, std::string* error) {
  auto common = [&](AVCodecContext* ctx) {
    ctx->width = s.width;
    ctx->height = s.height;
    ctx->time_base = {static_cast<int>(s.rate.den), static_cast<int>(s.rate.num)};
    ctx->framerate = {static_cast<int>(s.rate.num), static_cast<int>(s.rate.den)};
    ctx->sample_aspect_ratio = s.native ? kNativeAspect : AVRational{1, 1};
    ctx->gop_size = s.keyframe_every;
    ctx->thread_count = 1;
    // The same pictures give the same bytes: no version strings or other
    // marks of the build in the stream.
    ctx->flags |= AV_CODEC_FLAG_BITEXACT;
    if (s.global_header) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (half_resolution_colour(s.container)) {
      ctx->pix_fmt = AV_PIX_FMT_YUV420P;
      ctx->color_range = AVCOL_RANGE_MPEG;
      // BT.601's matrix: it carries more of red and blue in the brightness,
      // which 4:2:0 keeps at full resolution, and these pictures are red and
      // blue at their sharpest edges (the face, the red-outs): 0.1 to 0.3 dB
      // better than BT.709's at the same size. Each colour block stands for
      // the middle of its four pixels, as it is made.
      ctx->colorspace = AVCOL_SPC_SMPTE170M;
      ctx->chroma_sample_location = AVCHROMA_LOC_CENTER;
      ctx->color_primaries = AVCOL_PRI_BT709;
      ctx->color_trc = AVCOL_TRC_BT709;
    } else {
      ctx->pix_fmt = AV_PIX_FMT_0RGB32;
      ctx->colorspace = AVCOL_SPC_RGB;
      ctx->color_range = AVCOL_RANGE_JPEG;
    }
  };
  switch (s.container) {
    case Container::mp4:
      return open_with("libx264", "H.264", error, [&](AVCodecContext* ctx) {
        common(ctx);
        // The fastest preset with its arithmetic coder back (a fifth smaller
        // at the same quality, and as fast here) at crf 22.4: on these pictures
        // (flat areas, few moving pixels, whole-screen palette steps) smaller
        // than the preset alone at x264's default crf 23, and better. No
        // B-frames: each part's frames come out in order, at once.
        ctx->max_b_frames = 0;
        ctx->keyint_min = 1;
        ff().av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
        ff().av_opt_set(ctx->priv_data, "crf", "22.4", 0);
        // A keyframe asked for is an IDR frame, where a part can begin; the
        // frames' times do not steer the rate, as parts come out of order.
        ff().av_opt_set(ctx->priv_data, "forced-idr", "1", 0);
        ff().av_opt_set(ctx->priv_data, "x264-params", "force-cfr=1:cabac=1", 0);
      });
    case Container::webm:
      return open_with("libvpx-vp9", "VP9", error, [&](AVCodecContext* ctx) {
        common(ctx);
        ctx->bit_rate = 0;
        ff().av_opt_set(ctx->priv_data, "deadline", "realtime", 0);
        ff().av_opt_set(ctx->priv_data, "cpu-used", "8", 0);
        ff().av_opt_set(ctx->priv_data, "crf", "24", 0);
        ff().av_opt_set(ctx->priv_data, "lag-in-frames", "0", 0);
        // Rows of 64 x 64 blocks on threads of its own, in four columns of
        // tiles: the same bytes for any number of threads from two on (one
        // alone codes without the rows' threading, and differently), so it
        // always has two at least.
        ff().av_opt_set(ctx->priv_data, "row-mt", "1", 0);
        ff().av_opt_set(ctx->priv_data, "tile-columns", "2", 0);
        ctx->thread_count = std::clamp(s.threads, 2, encoder_threads_at_most(s.container, s.width, s.height));
      });
    case Container::mkv:
      return open_with("ffv1", "FFV1", error, [&](AVCodecContext* ctx) {
        common(ctx);
        ff().av_opt_set(ctx->priv_data, "level", "3", 0);
        ff().av_opt_set(ctx->priv_data, "slicecrc", "1", 0);
        ff().av_opt_set(ctx->priv_data, "coder", "range_def", 0);
        // The small context model: files as small here, faster, and far
        // fewer coding states for each slice to keep (11 MB at 1440x1080).
        ff().av_opt_set(ctx->priv_data, "context", "0", 0);
        ctx->slices = ffv1_slices(s.width, s.height);
        ctx->thread_type = FF_THREAD_SLICE;
        ctx->thread_count = std::clamp(s.threads, 1, ctx->slices);
        // Every frame a keyframe: its own coding states, whatever came before.
        ctx->gop_size = 1;
      });
  }
  *error = "unknown container";
  return nullptr;
}

AVCodecContext* open_sound_encoder(Container c, int sound_rate, int channels, bool global_header, std::string* error) {
  auto common = [&](AVCodecContext* ctx, int rate, AVSampleFormat format) {
    ctx->sample_rate = rate;
    ctx->sample_fmt = format;
    ctx->time_base = {1, rate};
    ff().av_channel_layout_default(&ctx->ch_layout, channels);
    ctx->thread_count = 1;
    ctx->flags |= AV_CODEC_FLAG_BITEXACT;
    if (global_header) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  };
  switch (c) {
    case Container::mp4:
      return open_with("aac", "AAC", error, [&](AVCodecContext* ctx) {
        common(ctx, 48000, AV_SAMPLE_FMT_FLTP);
        ctx->bit_rate = channels > 1 ? 192000 : 128000;
        // The fast coder: many times quicker than the default, as good at this rate.
        ff().av_opt_set(ctx->priv_data, "aac_coder", "fast", 0);
      });
    case Container::webm:
      return open_with("libopus", "Opus", error, [&](AVCodecContext* ctx) {
        common(ctx, 48000, AV_SAMPLE_FMT_S16);
        ctx->bit_rate = channels > 1 ? 160000 : 96000;
      });
    case Container::mkv:
      return open_with("flac", "FLAC", error, [&](AVCodecContext* ctx) { common(ctx, sound_rate, AV_SAMPLE_FMT_S16); });
  }
  *error = "unknown container";
  return nullptr;
}

}  // namespace loader::video
