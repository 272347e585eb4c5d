// The sound output: what a sound card with its DMA buffer was to the PC.
//
// The music layer starts a stream at a rate and channel count and hands over
// a render routine that fills interleaved 16-bit frames on demand. A host
// device (the window backend's) pulls from it on its own thread; headless
// there is none, and a recorder pulls exactly the frames its virtual time
// covers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// Fills `frames` interleaved frames of the stream's channel count.
using AudioRender = std::function<void(int16_t* out, int frames)>;

struct AudioFormat {
  int rate_hz = 0;
  int channels = 0;  // 1 or 2
};

// A host output. open() starts pulling with audio_pull at the format, close()
// stops and returns only when no pull is running any more.
struct AudioDevice {
  virtual ~AudioDevice() = default;
  virtual void open(const AudioFormat& format) = 0;
  virtual void close() = 0;
};

// The host output streams go to; nullptr for none. Set while nothing plays.
void set_audio_device(AudioDevice* device);

// Starts a stream (a running one stops first) and reports
// "play start DEVICE RATE"; device_name only names it in that line.
void audio_start(std::string_view device_name, const AudioFormat& format, AudioRender render);
// Stops the stream, if one plays, and reports "play stop". After it returns
// the render routine is not called again.
void audio_stop();

// The playing stream's format, if one plays.
std::optional<AudioFormat> audio_format();

// Fills `frames` frames of `channels` interleaved samples from the playing
// stream; silence when none plays or it has another channel count. Safe from
// any thread.
void audio_pull(int16_t* out, int frames, int channels);

// Back to no stream and no device, for tests.
void reset_audio();

}  // namespace pc
