// The sound output's stream: one at a time, pulled by the host device or a
// recorder. The mutex keeps the render routine from being swapped while a
// pull runs on the device's thread.
#include "platform/pc/audio.h"

#include <algorithm>
#include <mutex>

#include "platform/pc/pc.h"

namespace pc {

namespace {
struct Stream {
  std::mutex mu;  // guards format and render
  std::optional<AudioFormat> format;
  AudioRender render;
  AudioDevice* device = nullptr;  // changed only while nothing plays
};

Stream& stream() {
  static Stream s;
  return s;
}
}  // namespace

void set_audio_device(AudioDevice* device) { stream().device = device; }

void audio_start(std::string_view device_name, const AudioFormat& format, AudioRender render) {
  audio_stop();
  Stream& s = stream();
  {
    std::lock_guard lock(s.mu);
    s.format = format;
    s.render = std::move(render);
  }
  trace("play start " + std::string(device_name) + " " + std::to_string(format.rate_hz));
  if (s.device) s.device->open(format);
}

void audio_stop() {
  Stream& s = stream();
  AudioRender old;
  {
    std::lock_guard lock(s.mu);
    if (!s.format) return;
    s.format.reset();
    old = std::move(s.render);
    s.render = nullptr;
  }
  // Closing waits for a running pull, so it happens outside the lock.
  if (s.device) s.device->close();
  trace("play stop");
}

std::optional<AudioFormat> audio_format() {
  Stream& s = stream();
  std::lock_guard lock(s.mu);
  return s.format;
}

void audio_pull(int16_t* out, int frames, int channels) {
  if (frames <= 0) return;
  Stream& s = stream();
  std::lock_guard lock(s.mu);
  if (s.format && s.format->channels == channels && s.render) {
    s.render(out, frames);
  } else {
    std::fill(out, out + static_cast<size_t>(frames) * static_cast<size_t>(std::max(channels, 1)), int16_t{0});
  }
}

void reset_audio() {
  audio_stop();
  stream().device = nullptr;
}

}  // namespace pc
