// Window backend, sound: SDL's audio thread pulls the stream in blocks.
#include "platform/sdl/audio_sdl.h"

#include <cstdio>

namespace pc {

namespace {
void pull(void* user, Uint8* bytes, int len) {
  const int channels = *static_cast<int*>(user);
  audio_pull(reinterpret_cast<int16_t*>(bytes), len / (2 * channels), channels);
}

// A block of about 25 ms, as a power of two SDL accepts.
Uint16 block_frames(int rate_hz) {
  Uint16 n = 256;
  while (n < 4096 && n * 40 < rate_hz) n = static_cast<Uint16>(n * 2);
  return n;
}
}  // namespace

SdlAudio::SdlAudio() { set_audio_device(this); }

SdlAudio::~SdlAudio() {
  set_audio_device(nullptr);
  close();
}

void SdlAudio::open(const AudioFormat& format) {
  close();
  channels_ = format.channels;
  SDL_AudioSpec want{};
  want.freq = format.rate_hz;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(format.channels);
  want.samples = block_frames(format.rate_hz);
  want.callback = pull;
  want.userdata = &channels_;
  // SDL converts to what the device takes, so the stream keeps its format.
  id_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (id_ == 0) {
    if (!warned_) std::fprintf(stderr, "loader: cannot open the audio device (%s); going on without sound\n", SDL_GetError());
    warned_ = true;
    return;
  }
  SDL_PauseAudioDevice(id_, 0);
}

void SdlAudio::close() {
  if (id_ == 0) return;
  // Returns once the callback has finished for good.
  SDL_CloseAudioDevice(id_);
  id_ = 0;
}

}  // namespace pc
