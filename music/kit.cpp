// The music kit over libxmp: modules come in through the PC's DOS file calls
// and are mixed on demand for the sound output.
#include "music/kit.h"

#include <xmp.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/audio.h"
#include "platform/pc.h"

namespace kit {

const TSoundDevice kDevices[5] = {
    {"Speaker", 1, 44000}, {"DMA-SB-Mono", 1, 44000}, {"DMA-SB-Stereo", 2, 44000},
    {"AdLib", 1, 44000},   {"DAC-Mono", 1, 44000},
};

bool Debug = true;
pc::pstr<20> DevID = "Speaker";
const TSoundDevice* DevPtr = nullptr;
uint16_t ShellHz = 12000;
uint16_t DesiredHz = 16000;
uint16_t MaxOutputFreq = 44000;
std::array<uint8_t, 16> UserVols{};
uint8_t VTVolume = 127;
bool ForceLoopMod = false;
uint16_t FirstPattern = 0, RepStart = 0, SongLen = 0;
uint16_t VT1stPattern = 0, VTRepStart = 0, VTSongLen = 0;
uint8_t MixGain = 1;
uint8_t MixSeparation = 70;

namespace {
constexpr uint16_t kMinHz = 4000;
// Larger files than this are more than the kit can hold.
constexpr int64_t kMaxModuleBytes = 64 << 20;

const TSoundDevice* g_active = &kDevices[0];

bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

uint32_t be16(const std::vector<uint8_t>& b, size_t at) { return uint32_t{b[at]} << 8 | b[at + 1]; }
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// What the header of a 31-instrument or a Composer 669 module says about the
// file: the size its data need and whether its restart position lies within
// its order list. Nothing for other files.
struct Layout {
  int64_t size = 0;
  bool restart_valid = false;
};

std::optional<Layout> mk_layout(const std::vector<uint8_t>& b) {
  if (b.size() < 1084 || (std::memcmp(&b[1080], "M.K.", 4) != 0 && std::memcmp(&b[1080], "M!K!", 4) != 0))
    return std::nullopt;
  const unsigned song_len = b[950], restart = b[951];
  unsigned patterns = 0;
  for (int i = 0; i < 128; ++i) patterns = std::max<unsigned>(patterns, b[952 + i] + 1u);
  Layout l;
  l.size = 1084 + int64_t{patterns} * 1024;
  for (int i = 0; i < 31; ++i) l.size += int64_t{be16(b, 20 + i * 30 + 22)} * 2;
  l.restart_valid = restart < song_len;
  return l;
}

std::optional<Layout> composer_layout(const std::vector<uint8_t>& b) {
  constexpr size_t kHeader = 0x1F1, kSample = 25, kPattern = 0x600;
  if (b.size() < kHeader || !((b[0] == 'i' && b[1] == 'f') || (b[0] == 'J' && b[1] == 'N'))) return std::nullopt;
  const unsigned samples = b[0x6E], patterns = b[0x6F], loop_order = b[0x70];
  if (samples > 64 || patterns > 128) return std::nullopt;
  unsigned orders = 0;
  while (orders < 128 && b[0x71 + orders] != 0xFF) ++orders;
  Layout l;
  l.size = int64_t{kHeader} + samples * kSample + int64_t{patterns} * kPattern;
  // Sample records cut off by the file's end count as empty.
  for (unsigned i = 0; i < samples; ++i)
    if (const size_t at = kHeader + i * kSample + 13; at + 4 <= b.size()) l.size += le32(b, at);
  l.restart_valid = loop_order < orders;
  return l;
}

// The player: the song that plays and how, shared with the sound output's
// thread.
struct Player {
  std::mutex mu;
  xmp_context ctx = nullptr;  // the playing song's, or none
  int channels = 1;
  int loops = 1;              // 0: on for ever
  bool ended = false;
};

Player& player() {
  static Player p;
  return p;
}

void mix(int16_t* out, int frames) {
  Player& p = player();
  std::lock_guard lock(p.mu);
  const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(p.channels);
  if (p.ctx && !p.ended &&
      xmp_play_buffer(p.ctx, out, static_cast<int>(samples * sizeof(int16_t)), p.loops) == 0)
    return;
  // After the song's end the output is silent.
  p.ended = p.ctx != nullptr;
  std::fill(out, out + samples, int16_t{0});
}
}  // namespace

struct SongData {
  xmp_context ctx = xmp_create_context();
  bool loaded = false;
  bool restart_valid = false;
  ~SongData() {
    if (loaded) xmp_release_module(ctx);
    xmp_free_context(ctx);
  }
};

const TSoundDevice* LocateDevice(std::string_view id) {
  for (const TSoundDevice& d : kDevices)
    if (same_text(d.id, id)) return &d;
  return nullptr;
}

const TSoundDevice& ActiveDevice() { return *g_active; }

void InitHeapVariables() {}
void InitUmbHeap() {}
void InitSoundDevices() {}
void InitModUnit() {}

void SetVTDevice() {
  DevPtr = LocateDevice(DevID.view());
  if (DevPtr) g_active = DevPtr;
}

void SetVTFreq() { DesiredHz = std::clamp<uint16_t>(DesiredHz, kMinHz, g_active->max_hz); }

// ---- songs ----------------------------------------------------------------------

TSong::TSong() = default;
TSong::~TSong() { Done(); }

void TSong::Init() {
  Done();
  SongStart = 0;
  SongLen = 0;
  Status = msNotLoaded;
  inside_path.clear();
}

void TSong::SetInsidePath(std::string_view path) { inside_path = path; }

void TSong::LoadFName(std::string_view name) {
  Done();
  std::string file(name);
  const size_t slash = file.find_last_of("/\\");
  if (file.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) file += ".MOD";

  const int h = pc::dos_open_read(file);
  if (h < 0) {
    Status = msFileOpenError;
    return;
  }
  const int64_t size = pc::dos_file_size(h);
  if (size < 0 || size > kMaxModuleBytes) {
    pc::dos_close(h);
    Status = size < 0 ? msFileOpenError : msOutOfMemory;
    return;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  const int got = pc::dos_read(h, bytes.data(), static_cast<int>(size));
  pc::dos_close(h);
  if (got != size) {
    Status = msFileDamaged;
    return;
  }

  std::optional<Layout> layout = mk_layout(bytes);
  if (!layout) layout = composer_layout(bytes);
  bool short_file = false;
  if (layout) {
    if (layout->size > kMaxModuleBytes) {
      Status = msFileDamaged;
      return;
    }
    // What the file lacks is read as silence.
    if (static_cast<int64_t>(bytes.size()) < layout->size) {
      bytes.resize(static_cast<size_t>(layout->size), 0);
      short_file = true;
    }
  }

  auto song = std::make_unique<SongData>();
  const int r = xmp_load_module_from_memory(song->ctx, bytes.data(), static_cast<long>(bytes.size()));
  switch (r) {
    case 0: break;
    case -XMP_ERROR_FORMAT:
    case -XMP_ERROR_INVALID: Status = msNotLoaded; return;
    case -XMP_ERROR_SYSTEM: Status = msOutOfMemory; return;
    default: Status = msFileDamaged; return;
  }
  song->loaded = true;
  if (layout) {
    song->restart_valid = layout->restart_valid;
  } else {
    xmp_module_info info;
    xmp_get_module_info(song->ctx, &info);
    song->restart_valid = info.mod->rst > 0 && info.mod->rst < info.mod->len;
  }
  data = std::move(song);
  Status = short_file ? msFileTooShort : msOK;
}

void TSong::Done() {
  if (!data) return;
  bool playing;
  {
    std::lock_guard lock(player().mu);
    playing = player().ctx == data->ctx;
  }
  if (playing) PlayStop();
  data.reset();
}

// ---- playing ---------------------------------------------------------------------

void PlayStart(TSong& song) {
  PlayStop();
  const TSoundDevice& device = *g_active;
  const int rate = std::clamp<int>(std::min(DesiredHz, MaxOutputFreq), kMinHz, XMP_MAX_SRATE);
  Player& p = player();
  {
    std::lock_guard lock(p.mu);
    p.channels = device.channels;
    p.ended = false;
    p.ctx = nullptr;
    if (song.data) {
      xmp_context ctx = song.data->ctx;
      if (xmp_start_player(ctx, rate, device.channels == 1 ? XMP_FORMAT_MONO : 0) != 0) {
        song.Status = msOutOfMemory;
        return;
      }
      xmp_set_player(ctx, XMP_PLAYER_AMP, std::min<int>(MixGain, 3));
      xmp_set_player(ctx, XMP_PLAYER_MIX, std::min<int>(MixSeparation, 100));
      const int master = std::max<int>(VTVolume, 1);
      for (int ch = 0; ch < 16; ++ch) xmp_channel_vol(ctx, ch, std::min(100, UserVols[ch] * 100 / master));
      if (const int start = FirstPattern ? FirstPattern : song.SongStart) xmp_set_position(ctx, start);
      // The song goes on at its end when asked to or when its restart is valid.
      p.loops = ForceLoopMod || song.data->restart_valid ? 0 : 1;
      p.ctx = ctx;
    }
  }
  pc::machine().exit_hooks.push_back([] {
    PlayStop();
    EndSampling();
  });
  pc::audio_start(device.id, pc::AudioFormat{rate, device.channels}, mix);
}

void PlayStop() {
  pc::audio_stop();
  Player& p = player();
  std::lock_guard lock(p.mu);
  if (p.ctx) xmp_end_player(p.ctx);
  p.ctx = nullptr;
}

void EndSampling() { pc::audio_stop(); }

void reset_kit() {
  PlayStop();
  Debug = true;
  DevID = "Speaker";
  DevPtr = nullptr;
  g_active = &kDevices[0];
  ShellHz = 12000;
  DesiredHz = 16000;
  MaxOutputFreq = 44000;
  UserVols.fill(0);
  VTVolume = 127;
  ForceLoopMod = false;
  FirstPattern = RepStart = SongLen = 0;
  VT1stPattern = VTRepStart = VTSongLen = 0;
  MixGain = 1;
  MixSeparation = 70;
}

}  // namespace kit
