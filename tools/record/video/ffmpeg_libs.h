// FFmpeg's libraries, loaded the first time a video is written: the
// recorder starts without them (with what they need in turn, more than a
// hundred shared libraries), so a run without --video never loads them.
// Their functions are called through ff(), by the names FFmpeg gives them.
#pragma once

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace loader::video {

// Each function the video code calls, with the library that has it.
// clang-format off
#define LOADER_FFMPEG_FUNCTIONS(X)                                                                              \
  X(avutil, av_audio_fifo_alloc) X(avutil, av_audio_fifo_free) X(avutil, av_audio_fifo_read)                    \
  X(avutil, av_audio_fifo_size) X(avutil, av_audio_fifo_write) X(avutil, av_channel_layout_copy)                \
  X(avutil, av_channel_layout_default) X(avutil, av_channel_layout_uninit) X(avutil, av_dict_free)              \
  X(avutil, av_dict_set) X(avutil, av_frame_alloc) X(avutil, av_frame_free) X(avutil, av_frame_get_buffer)      \
  X(avutil, av_frame_make_writable) X(avutil, av_frame_unref) X(avutil, av_free) X(avutil, av_freep)            \
  X(avutil, av_log_set_level) X(avutil, av_malloc) X(avutil, av_opt_set)                                        \
  X(avutil, av_samples_alloc_array_and_samples) X(avutil, av_strerror)                                          \
  X(avcodec, av_packet_alloc) X(avcodec, av_packet_clone) X(avcodec, av_packet_free)                            \
  X(avcodec, av_packet_rescale_ts) X(avcodec, av_packet_unref) X(avcodec, avcodec_alloc_context3)               \
  X(avcodec, avcodec_find_encoder_by_name) X(avcodec, avcodec_free_context) X(avcodec, avcodec_open2)           \
  X(avcodec, avcodec_parameters_from_context) X(avcodec, avcodec_receive_packet) X(avcodec, avcodec_send_frame) \
  X(avformat, av_interleaved_write_frame) X(avformat, av_write_trailer) X(avformat, avformat_alloc_output_context2) \
  X(avformat, avformat_free_context) X(avformat, avformat_new_stream) X(avformat, avformat_write_header)         \
  X(avformat, avio_alloc_context) X(avformat, avio_context_free) X(avformat, avio_flush)                        \
  X(swresample, swr_alloc_set_opts2) X(swresample, swr_convert) X(swresample, swr_free)                        \
  X(swresample, swr_get_out_samples) X(swresample, swr_init) X(swscale, sws_freeContext)                        \
  X(swscale, sws_getCoefficients) X(swscale, sws_getContext) X(swscale, sws_scale)                              \
  X(swscale, sws_setColorspaceDetails)
// clang-format on

struct Ffmpeg {
// NOLINTNEXTLINE(bugprone-macro-parentheses): a declaration, not an expression
#define LOADER_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
  LOADER_FFMPEG_FUNCTIONS(LOADER_FFMPEG_POINTER)
#undef LOADER_FFMPEG_POINTER
};

// Loads the libraries of the FFmpeg the recorder was built with (by their
// sonames: libavcodec.so.59 and so on), once; false with a reason naming
// what is missing.
bool load_ffmpeg(std::string* error);

// The functions; loads the libraries if need be (a caller that has not
// checked load_ffmpeg() and finds them missing ends the process with the
// reason).
const Ffmpeg& ff();

}  // namespace loader::video
