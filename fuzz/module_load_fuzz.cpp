// The kit's load path: any file, by DOS name through the machine's files,
// then a moment of playing when the status says it plays.
#include <vector>

#include "fuzz/fuzz_util.h"
#include "music/kit.h"
#include "platform/audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Rig rig;
  // The first byte picks the name: the two formats are told by content, the
  // name only adds ".MOD" when it has no extension.
  const char* name = size > 0 && (data[0] & 1) ? "song.669" : "song";
  fuzz::put(fuzz::scratch() + (size > 0 && (data[0] & 1) ? "/song.669" : "/SONG.MOD"), data, size);
  kit::reset_kit();
  pc::reset_audio();
  kit::DevID = size > 1 && (data[1] & 1) ? "dma-sb-stereo" : "Speaker";
  kit::SetVTDevice();
  kit::DesiredHz = 8000;
  kit::ForceLoopMod = size > 2 && (data[2] & 1);
  {
    kit::TSong song;
    song.Init();
    song.LoadFName(name);
    if (song.Status <= kit::msFileTooShort) {
      kit::PlayStart(song);
      std::vector<int16_t> out(2 * 800);
      pc::audio_pull(out.data(), 800, kit::ActiveDevice().channels);
      kit::PlayStop();
      kit::EndSampling();
    }
    song.Done();
  }
  kit::reset_kit();
  pc::reset_audio();
  return 0;
}
