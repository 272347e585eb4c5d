// The music kit as the program drives it: its globals, its output devices,
// the song object and play start and stop, on top of libxmp and the PC's
// sound output.
//
// The foreground sets the globals only while nothing plays; between PlayStart
// and PlayStop the sound output pulls the mix from its own thread, and the
// kit's player state is guarded for that.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pc/pstring.h"

namespace music {

// Larger module files than this are more than the kit can hold.
constexpr int64_t kMaxModuleBytes = int64_t{64} << 20;

// ---- output devices ---------------------------------------------------------

struct TSoundDevice {
  const char* id;   // looked up without regard to case
  int channels;     // 1 or 2
  uint16_t max_hz;  // highest rate it is driven at
};

// The registered devices, the PC speaker first.
extern const TSoundDevice kDevices[5];

// The device registered under id, or nullptr.
const TSoundDevice* LocateDevice(std::string_view id);

// ---- globals ------------------------------------------------------------------

extern bool Debug;                                    // on-screen diagnostics; the program turns them off
extern pc::pstr<20> DevID;                            // output device id, "Speaker" until chosen
extern const TSoundDevice* DevPtr;                    // the device last found for DevID
extern uint16_t ShellHz;                              // mixing rate chosen at start-up
extern uint16_t DesiredHz;                            // mixing rate asked of the kit; SetVTFreq settles it
extern uint16_t MaxOutputFreq;                        // highest rate a run mixes at
extern std::array<uint8_t, 16> UserVols;              // per-channel user volume, 0..VTVolume
extern uint8_t VTVolume;                              // master volume, 127
extern bool ForceLoopMod;                             // loop at the song's end whatever the module says
extern uint16_t FirstPattern, RepStart, SongLen;      // play range; 0: the module's own
extern uint16_t VT1stPattern, VTRepStart, VTSongLen;  // command-line play range, never set
// Mixer settings of the kit: output gain 0..3 (each step doubles) and the
// stereo separation 0..100 (0 puts every channel in the middle).
extern uint8_t MixGain;
extern uint8_t MixSeparation;

// The active output device: the speaker until SetVTDevice finds another.
const TSoundDevice& ActiveDevice();

// ---- set-up ----------------------------------------------------------------------

// The memory manager, the devices' buffers and the note tables need nothing
// here; the calls stay so the start-up reads as the kit's.
void InitHeapVariables();
void InitUmbHeap();
void InitSoundDevices();
void InitModUnit();

// DevPtr := LocateDevice(DevID); a found device becomes the active one.
void SetVTDevice();
// Settles DesiredHz within what the active device is driven at.
void SetVTFreq();

// ---- songs -------------------------------------------------------------------------

enum TSongStatus : uint8_t {
  msNotLoaded = 0,  // no format reader took the file
  msOK = 1,
  msFileTooShort = 2,  // loaded; the file ends before all its data
  msFileOpenError = 3,
  msOutOfMemory = 4,
  msFileDamaged = 5,  // cannot be read as its format says
  msFileFormatNotSupported = 6,
};

struct SongData;

// One loaded module.
struct TSong {
  uint16_t SongStart = 0;
  uint16_t SongLen = 0;
  TSongStatus Status = msNotLoaded;

  void Init();
  void SetInsidePath(std::string_view path);
  // Reads the named file through DOS (".MOD" added to a name without an
  // extension) and leaves the outcome in Status. A file too short to tell its
  // format (empty included), or one with the Composer 669 signature and a
  // header that cannot be, is msFileDamaged; a module cut short is completed
  // with its format's silence and is msFileTooShort. The module's own restart
  // position, when within its order list, is where it goes on after its end.
  // A file larger than kMaxModuleBytes is more than the kit can hold.
  void LoadFName(std::string_view name);
  void Done();

  TSong();
  ~TSong();
  TSong(const TSong&) = delete;
  TSong& operator=(const TSong&) = delete;

  std::string inside_path;
  std::unique_ptr<SongData> data;  // the loaded module, while there is one
};

// Starts the song on the active device at DesiredHz (at most MaxOutputFreq).
// When the player cannot start, Status becomes msOutOfMemory and nothing plays.
void PlayStart(TSong& song);
// Playing ends.
void PlayStop();
// The device is stopped; the next run starts afresh.
void EndSampling();

// Whether a song that never ends is mixed ahead on a thread of its own while
// the program runs (for a recording, which pulls its sound in spans; off
// for a device that pulls in real time). The same samples either way.
void set_mix_ahead(bool on);

// The kit's start-up state, nothing playing, not mixing ahead.
void reset_kit();

}  // namespace music
