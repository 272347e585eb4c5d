// Window backend, sound: the host's audio device as the PC's sound output.
#pragma once

#include <SDL.h>

#include "platform/pc/audio.h"

namespace pc {

// Plays the sound output's stream on SDL's default device. Live while the
// audio subsystem is up; SDL's audio thread pulls through the callback.
class SdlAudio final : public AudioDevice {
 public:
  SdlAudio();  // becomes the sound output's device
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  void open(const AudioFormat& format) override;
  void close() override;

 private:
  SDL_AudioDeviceID id_ = 0;
  int channels_ = 1;
  bool warned_ = false;
};

}  // namespace pc
