// The kit's load path: any file, by DOS name through the machine's files,
// then a moment of playing when the status says it plays.
#include <vector>

#include "fuzz/fuzz_util.h"
#include "music/kit.h"
#include "platform/pc/audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Rig rig;
  // The first byte picks the name: the two formats are told by content, the
  // name only adds ".MOD" when it has no extension.
  const char* name = size > 0 && (data[0] & 1) ? "song.669" : "song";
  fuzz::put(fuzz::scratch() + (size > 0 && (data[0] & 1) ? "/song.669" : "/SONG.MOD"), data, size);
  music::reset_kit();
  pc::reset_audio();
  music::DevID = size > 1 && (data[1] & 1) ? "dma-sb-stereo" : "Speaker";
  music::SetVTDevice();
  music::DesiredHz = 8000;
  music::ForceLoopMod = size > 2 && (data[2] & 1);
  {
    music::TSong song;
    song.Init();
    song.LoadFName(name);
    if (song.Status <= music::msFileTooShort) {
      music::PlayStart(song);
      std::vector<int16_t> out(2 * 800);
      pc::audio_pull(out.data(), 800, music::ActiveDevice().channels);
      music::PlayStop();
      music::EndSampling();
    }
    song.Done();
  }
  music::reset_kit();
  pc::reset_audio();
  return 0;
}
