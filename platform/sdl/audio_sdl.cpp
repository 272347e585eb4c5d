// Window backend, sound: SDL's audio thread pulls the stream in blocks.
#include "platform/sdl/audio_sdl.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace pc {

namespace {
void pull(void* user, Uint8* bytes, int len) {
  const int channels = *static_cast<int*>(user);
  audio_pull(reinterpret_cast<int16_t*>(bytes), len / (2 * channels), channels);
}

// The largest power of two of at most 12 ms, 64 frames at the least (16 ms
// at 4000 Hz): the time from mixing to the device stays under 20 ms.
Uint16 block_frames(int rate_hz) {
  Uint16 n = 64;
  while (n < 4096 && (n * 2) * 1000 <= rate_hz * 12) n = static_cast<Uint16>(n * 2);
  return n;
}

// The ALSA library prints its own lines on stderr when there is no sound
// card; our one warning says it. SDL loads the library itself, so reach its
// error handler the same way, and keep it loaded.
void alsa_error(const char*, int, const char*, int, const char*, ...) {}
void quiet_alsa() {
  static const bool done = [] {
    if (void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
      using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
      using SetHandler = int (*)(Handler);
      if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(alsa_error);
    }
    return true;
  }();
  (void)done;
}
}  // namespace

SdlAudio::SdlAudio() {
  quiet_alsa();
  set_audio_device(this);
}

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
  SDL_AudioSpec got{};
  id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (id_ == 0) {
    if (!warned_)
      std::fprintf(stderr, "loader: cannot open the audio device (%s); going on without sound\n", SDL_GetError());
    warned_ = true;
    return;
  }
  if (std::getenv("LOADER_WINDOW_STATS"))
    std::fprintf(stderr, "loader: audio block %d frames at %d Hz = %.1f ms (device: %d frames at %d Hz)\n",
                 want.samples, want.freq, 1000.0 * want.samples / want.freq, got.samples, got.freq);
  SDL_PauseAudioDevice(id_, 0);
}

void SdlAudio::close() {
  if (id_ == 0) return;
  // Returns once the callback has finished for good.
  SDL_CloseAudioDevice(id_);
  id_ = 0;
}

}  // namespace pc
