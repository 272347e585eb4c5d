// The module runs. A module that fails to load gives one line and the
// foreground routine does not run; the run returns normally either way.
#include "main/runs.h"

#include "music/kit.h"
#include "platform/pc/pc.h"
#include "platform/pc/pstring.h"

namespace loader {

namespace {
struct RunSettings {
  bool loop;
  // The speech uses one channel, which the mixer puts on one side and plays
  // quietly: it goes to the middle at four times the gain. The main module
  // would clip at more than the kit's normal gain.
  uint8_t gain;
  uint8_t separation;
};

void run_module(std::string_view name, std::string_view inside, const RunSettings& how,
                const std::function<void()>& foreground) {
  const pc::pstr<79> file = name;
  const pc::pstr<79> path = inside;

  music::ForceLoopMod = how.loop;
  music::MixGain = how.gain;
  music::MixSeparation = how.separation;
  music::SetVTDevice();
  music::SetVTFreq();
  music::MaxOutputFreq = music::DesiredHz;
  music::UserVols.fill(music::VTVolume);

  music::TSong song;
  song.Init();
  song.SetInsidePath(path.view());
  if (music::VT1stPattern != 0) song.SongStart = music::VT1stPattern;
  if (music::VTSongLen != 0) song.SongLen = music::VTSongLen;
  song.LoadFName(file.view());

  if (song.Status > music::msFileTooShort) {
    pc::write_line("\rFile format error in " + std::string(file.view()));
  } else {
    music::FirstPattern = music::VT1stPattern;
    music::RepStart = music::VTRepStart;
    music::SongLen = music::VTSongLen;
    music::PlayStart(song);
    foreground();
    music::PlayStop();
    music::EndSampling();
  }
  song.Done();
}
}  // namespace

void DoOneMOD2(std::string_view name, std::string_view inside, const std::function<void()>& foreground) {
  run_module(name, inside, RunSettings{false, 3, 0}, foreground);
}

void DoOneMOD(std::string_view name, std::string_view inside, const std::function<void()>& foreground) {
  run_module(name, inside, RunSettings{true, 1, 70}, foreground);
}

}  // namespace loader
