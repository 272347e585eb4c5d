// The program-file tail: any program file gives a picture, a temporary module
// file that the kit then loads, and no file left behind.
#include <sys/stat.h>

#include "fuzz/fuzz_util.h"
#include "music/kit.h"
#include "platform/pc/audio.h"
#include "show/payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string program = fuzz::scratch() + "/prog";
  fuzz::put(program, data, size);
  {
    fuzz::Rig rig;
    rig.m.program_file = program;
    show::reset_payload();
    music::reset_kit();
    show::affpic();
    show::xtrakmod();
    {
      music::TSong song;
      song.Init();
      song.LoadFName("shit.MOD");
      song.Done();
    }
    show::delmod();
  }
  struct stat st {};
  if (lstat((fuzz::scratch() + "/shit.mod").c_str(), &st) == 0) __builtin_trap();
  music::reset_kit();
  pc::reset_audio();
  return 0;
}
