// A video file written as the run goes: pictures and sound in, an .mp4,
// .webm or .mkv out, through FFmpeg's libraries. Regular files appear whole
// or not at all, as the recorder's other outputs; devices, FIFOs and standard
// output are written in place (an .mp4 there in its fragmented form, which
// needs no going back).
//
// The container's header needs the sound's format, which the run knows only
// once the program first plays: until then the encoded pictures wait in
// memory, kHeldRoom or five minutes of them at most (a run that has not played
// after a while, or at all, gets 16000 Hz mono, as the WAV file). A run
// stopped by a signal ends with the last part of the pictures encoded.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "tools/record/video/container.h"
#include "tools/record/video/pace.h"
#include "tools/record/video/parts.h"

namespace loader::video {

struct VideoSettings {
  Container container = Container::mp4;
  int width = 1440, height = 1080;
  Rate rate = machine_rate();
  int encoders = 1;                        // picture encoders at once, each on parts of its own
  int encoder_threads = 1;                 // each one's own threads
  size_t packet_room = size_t{256} << 20;  // encoded pictures waiting behind an unfinished part, at most
  bool native = false;                     // the display's own pixels (kNativeWidth x kNativeHeight), shown at 4:3
};

// "WxH" for --video-size: even sizes from 160x120 to 7680x4320, or
// "native". Sets the settings' size; false with a reason.
bool parse_size(const std::string& text, VideoSettings* settings, std::string* error);

// The memory a video takes at most, at any size: its picture encoders, as
// many at once as fit, the encoded pictures waiting in memory (kHeldRoom
// before the sound's format is known, VideoSettings::packet_room behind an
// unfinished part) and the rest of its writing.
constexpr size_t kVideoMemory = size_t{2} << 30;
constexpr size_t kHeldRoom = size_t{64} << 20;

// The memory the picture encoders take together, as many at once as fit
// (one at least): with the rest of the recorder (its program, libraries,
// sound and the file's writing, some 70 MiB) under 300 MiB at the default
// size, whatever the cores. Past one encoder they would share the cores
// with little more speed for much more memory: at 1440x1080 an FFV1 encoder
// takes 250 MB, a VP9 one 150 MB.
constexpr size_t kEncoderBudget = size_t{200} << 20;

// The settings' encoders and their threads for the cores the process may
// run on: as many encoders as fit in kEncoderBudget (one at least, and one
// fewer than the cores at most, the run's thread taking one), then as many
// threads for each as it can use and as fit, the cores shared among them. False with a reason when not even one encoder
// fits in kVideoMemory at that size.
bool plan_encoders(VideoSettings* settings, int cores, std::string* error);

class VideoFile {
 public:
  VideoFile();
  ~VideoFile();  // discards an unfinished file
  VideoFile(const VideoFile&) = delete;
  VideoFile& operator=(const VideoFile&) = delete;

  // Opens path ("-": standard output) and checks the encoders; false with a
  // reason. Once *stop is non-zero, a stream that cannot take more at once
  // is given up (interrupted()).
  bool open(const std::string& path, const VideoSettings& settings, const std::atomic<int>* stop, std::string* error);

  // The next frame's picture (the same pointer: the picture before, again).
  // Waits while the encoders are far behind, unless the stop flag is set.
  // False once writing failed.
  bool picture(std::shared_ptr<const Shown> shown);
  // The sound's format, once known; only the first call counts.
  void sound_format(int rate_hz, int channels);
  // No sound has come yet, and the time up to t is silent. Once the pictures
  // no longer wait for the sound's format, silence stands for it up to t,
  // and the sound's own samples for that time are left out when it comes.
  void silence_until(int64_t t_ns);
  // Interleaved 16-bit samples in that format, in order from time 0.
  bool sound(std::span<const int16_t> samples);
  // Writes what is left and puts the file in place; false with a reason.
  bool finish(std::string* error);

  int64_t frames() const;  // frames handed over
  bool failed() const { return !error_.empty(); }
  bool interrupted() const;
  const std::string& error() const { return error_; }
  const std::string& name() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

}  // namespace loader::video
