// The music kit over libxmp: modules come in through the PC's DOS file calls
// and are mixed on demand for the sound output.
#include "music/kit.h"

#include <xmp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>
#ifndef __EMSCRIPTEN__
#include <pthread.h>

#include <condition_variable>
#include <csignal>
#include <thread>
#endif

#include "platform/pc/audio.h"
#include "platform/pc/pc.h"

namespace music {

const TSoundDevice kDevices[5] = {
    {"Speaker", 1, 44000}, {"DMA-SB-Mono", 1, 44000}, {"DMA-SB-Stereo", 2, 44000},
    {"AdLib", 1, 44000},   {"DAC-Mono", 1, 44000},
};

// The kit's start-up state, one name each: the globals start at these and
// reset_kit puts them back.
namespace start {
constexpr bool kDebug = true;
constexpr const char* kDevID = "Speaker";
constexpr uint16_t kShellHz = 12000;
constexpr uint16_t kDesiredHz = 16000;
constexpr uint16_t kMaxOutputFreq = 44000;
constexpr uint8_t kVTVolume = 127;
constexpr uint8_t kMixGain = 1;
constexpr uint8_t kMixSeparation = 70;
}  // namespace start

bool Debug = start::kDebug;
pc::pstr<20> DevID = start::kDevID;
const TSoundDevice* DevPtr = nullptr;
uint16_t ShellHz = start::kShellHz;
uint16_t DesiredHz = start::kDesiredHz;
uint16_t MaxOutputFreq = start::kMaxOutputFreq;
std::array<uint8_t, 16> UserVols{};
uint8_t VTVolume = start::kVTVolume;
bool ForceLoopMod = false;
uint16_t FirstPattern = 0, RepStart = 0, SongLen = 0;
uint16_t VT1stPattern = 0, VTRepStart = 0, VTSongLen = 0;
uint8_t MixGain = start::kMixGain;
uint8_t MixSeparation = start::kMixSeparation;

namespace {
constexpr uint16_t kMinHz = 4000;
// The first bytes of a file, in which the formats the kit reads are told
// apart (the signature of a 31-instrument module ends at byte 1084).
constexpr size_t kFormatProbeBytes = 1084;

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
// file: the size its data need, its restart position and whether that lies
// within its order list, and how a file cut short is completed: its first
// `keep` bytes stay, and from each fill's offset on the format's silence
// follows. Nothing for other files.
struct Fill {
  int64_t from;
  uint8_t byte;
};
struct Layout {
  int64_t size = 0;
  bool damaged = false;  // the header cannot be what it claims to be
  int restart = 0;
  bool restart_valid = false;
  int64_t keep = 0;
  std::vector<Fill> fills;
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
  l.restart = static_cast<int>(restart);
  l.restart_valid = restart < song_len;
  // Empty pattern cells and signed samples: zero is silence throughout.
  l.keep = static_cast<int64_t>(b.size());
  l.fills = {{0, 0x00}};
  return l;
}

std::optional<Layout> composer_layout(const std::vector<uint8_t>& b) {
  constexpr size_t kHeader = 0x1F1, kSample = 25, kPattern = 0x600;
  if (b.size() < 2 || !((b[0] == 'i' && b[1] == 'f') || (b[0] == 'J' && b[1] == 'N'))) return std::nullopt;
  Layout l;
  // The signature with a header that is cut off or holds more samples or
  // patterns than the format has room for.
  if (b.size() < kHeader || b[0x6E] > 64 || b[0x6F] > 128) {
    l.damaged = true;
    return l;
  }
  const unsigned samples = b[0x6E], patterns = b[0x6F], loop_order = b[0x70];
  unsigned orders = 0;
  while (orders < 128 && b[0x71 + orders] != 0xFF) ++orders;
  const int64_t records_end = int64_t{kHeader} + samples * kSample;
  const int64_t patterns_end = records_end + int64_t{patterns} * kPattern;
  l.size = patterns_end;
  l.keep = static_cast<int64_t>(b.size());
  // Sample records cut off by the file's end count as empty: what there is of
  // the first one cut is dropped, and the rest are zero.
  for (unsigned i = 0; i < samples; ++i) {
    const size_t at = kHeader + i * kSample;
    if (at + kSample <= b.size()) {
      l.size += le32(b, at + 13);
    } else {
      l.keep = std::min<int64_t>(l.keep, static_cast<int64_t>(at));
      break;
    }
  }
  l.restart = static_cast<int>(loop_order);
  l.restart_valid = loop_order < orders;
  // Cells with no note and no command, and unsigned samples at their middle.
  l.fills = {{0, 0x00}, {records_end, 0xFF}, {patterns_end, 0x80}};
  return l;
}

// The file completed to the size its layout needs.
void complete(std::vector<uint8_t>& bytes, const Layout& l) {
  bytes.resize(static_cast<size_t>(l.keep));
  for (size_t f = 0; f < l.fills.size(); ++f) {
    const int64_t to = f + 1 < l.fills.size() ? l.fills[f + 1].from : l.size;
    if (to > static_cast<int64_t>(bytes.size())) bytes.resize(static_cast<size_t>(to), l.fills[f].byte);
  }
}

bool g_mix_ahead = false;

#ifndef __EMSCRIPTEN__
// Mixing ahead: a thread of its own mixes the song that plays up to a second
// ahead of what was pulled, while the program goes on, and each pull takes
// what it made. The library's samples do not depend on how many are asked
// for at once, so the sound is the same, sample for sample; only a song that
// never ends is mixed so (where one ends, the pull that meets its end is
// silent as a whole).
class AheadMixer {
 public:
  AheadMixer(xmp_context ctx, int channels) : ctx_(ctx), chunk_(size_t{2048} * static_cast<size_t>(channels)) {
    ring_.resize(chunk_ * 24);
    thread_ = std::thread([this] { work(); });
  }
  ~AheadMixer() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  AheadMixer(const AheadMixer&) = delete;
  AheadMixer& operator=(const AheadMixer&) = delete;

  // The next `samples` samples; false once the song ended (out untouched).
  bool take(int16_t* out, size_t samples) {
    std::unique_lock lock(mu_);
    for (size_t done = 0; done < samples;) {
      took_.wait(lock, [&] { return filled_ > 0 || ended_; });
      if (filled_ == 0) return false;
      const size_t n = std::min({samples - done, filled_, ring_.size() - head_});
      std::memcpy(out + done, ring_.data() + head_, n * sizeof(int16_t));
      head_ = (head_ + n) % ring_.size();
      filled_ -= n;
      done += n;
      wake_.notify_one();
    }
    return true;
  }

 private:
  void work() {
    // Signals are the run's to see, on the thread that can end it.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::vector<int16_t> block(chunk_);
    for (;;) {
      {
        std::unique_lock lock(mu_);
        wake_.wait(lock, [&] { return stop_ || ring_.size() - filled_ >= chunk_; });
        if (stop_) return;
      }
      const bool more = xmp_play_buffer(ctx_, block.data(), static_cast<int>(chunk_ * sizeof(int16_t)), 0) == 0;
      std::lock_guard lock(mu_);
      if (!more) {
        ended_ = true;
        took_.notify_all();
        return;
      }
      for (size_t at = 0; at < chunk_;) {
        const size_t tail = (head_ + filled_) % ring_.size();
        const size_t n = std::min(chunk_ - at, ring_.size() - tail);
        std::memcpy(ring_.data() + tail, block.data() + at, n * sizeof(int16_t));
        filled_ += n;
        at += n;
      }
      took_.notify_all();
    }
  }

  xmp_context ctx_;
  size_t chunk_;
  std::mutex mu_;
  std::condition_variable wake_, took_;
  std::vector<int16_t> ring_;
  size_t head_ = 0, filled_ = 0;
  bool stop_ = false, ended_ = false;
  std::thread thread_;
};
#else
class AheadMixer {
 public:
  AheadMixer(xmp_context, int) {}
  bool take(int16_t*, size_t) { return false; }
};
#endif

// The player: the song that plays and how, shared with the sound output's
// thread.
struct Player {
  std::mutex mu;
  xmp_context ctx = nullptr;  // the playing song's, or none
  int channels = 1;
  int loops = 1;  // 0: on for ever
  bool ended = false;
  std::unique_ptr<AheadMixer> ahead;  // mixing the song ahead, while it plays so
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
      (p.ahead ? p.ahead->take(out, samples)
               : xmp_play_buffer(p.ctx, out, static_cast<int>(samples * sizeof(int16_t)), p.loops) == 0))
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
// The output stops however the program ends: on the exit chain once, as the
// kit's set-up.
void InitSoundDevices() {
  pc::add_exit_hook([] {
    PlayStop();
    EndSampling();
  });
}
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
    if (layout->damaged || layout->size > kMaxModuleBytes) {
      Status = msFileDamaged;
      return;
    }
    // What the file lacks is read as silence.
    if (static_cast<int64_t>(bytes.size()) < layout->size) {
      complete(bytes, *layout);
      short_file = true;
    }
  }

  auto song = std::make_unique<SongData>();
  const int r = xmp_load_module_from_memory(song->ctx, bytes.data(), static_cast<long>(bytes.size()));
  switch (r) {
    case 0: break;
    case -XMP_ERROR_FORMAT:
    case -XMP_ERROR_INVALID:
      // A file too short to hold the bytes that tell the formats apart cannot
      // be read at all; a longer one simply is no module the kit knows.
      Status = bytes.size() < kFormatProbeBytes ? msFileDamaged : msNotLoaded;
      return;
    case -XMP_ERROR_SYSTEM: Status = msOutOfMemory; return;
    default: Status = msFileDamaged; return;
  }
  song->loaded = true;
  xmp_module_info info;
  xmp_get_module_info(song->ctx, &info);
  if (layout) {
    // The player goes on at the module's own restart position; the library
    // does not take it from every format.
    song->restart_valid = layout->restart_valid;
    if (layout->restart_valid) info.mod->rst = layout->restart;
  } else {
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
#ifndef __EMSCRIPTEN__
      if (g_mix_ahead && p.loops == 0) p.ahead = std::make_unique<AheadMixer>(ctx, device.channels);
#endif
    }
  }
  pc::audio_start(device.id, pc::AudioFormat{rate, device.channels}, mix);
}

void PlayStop() {
  pc::audio_stop();
  Player& p = player();
  std::lock_guard lock(p.mu);
  p.ahead.reset();  // its thread is done with the song
  if (p.ctx) xmp_end_player(p.ctx);
  p.ctx = nullptr;
}

void set_mix_ahead(bool on) { g_mix_ahead = on; }

void EndSampling() { pc::audio_stop(); }

void reset_kit() {
  PlayStop();
  Debug = start::kDebug;
  DevID = start::kDevID;
  DevPtr = nullptr;
  g_active = &kDevices[0];
  ShellHz = start::kShellHz;
  DesiredHz = start::kDesiredHz;
  MaxOutputFreq = start::kMaxOutputFreq;
  UserVols.fill(0);
  VTVolume = start::kVTVolume;
  ForceLoopMod = false;
  FirstPattern = RepStart = SongLen = 0;
  VT1stPattern = VTRepStart = VTSongLen = 0;
  MixGain = start::kMixGain;
  MixSeparation = start::kMixSeparation;
  g_mix_ahead = false;
}

}  // namespace music
