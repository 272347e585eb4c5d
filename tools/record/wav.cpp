#include "tools/record/wav.h"

#include <algorithm>
#include <cstdio>

#include "platform/audio.h"
#include "platform/whole_file.h"

namespace loader {

namespace {
constexpr int64_t kNs = 1'000'000'000;

void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
}
void put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
}  // namespace

int64_t frames_by(int64_t t_ns, int rate_hz) {
  if (t_ns <= 0) return 0;
  // Whole seconds apart, so long runs at high rates do not overflow.
  return t_ns / kNs * rate_hz + (t_ns % kNs * rate_hz + kNs - 1) / kNs;
}

void SoundRecording::take_format(int rate_hz, int channels) {
  if (has_format() || rate_hz <= 0 || channels < 1) return;
  rate_ = rate_hz;
  channels_ = channels;
  samples_.assign(static_cast<size_t>(frames_by(until_ns_, rate_) * channels_), int16_t{0});
}

int64_t SoundRecording::frames_until(int64_t t_ns) const {
  if (!has_format()) return 0;
  return std::max<int64_t>(0, frames_by(t_ns, rate_) - frames_recorded());
}

void SoundRecording::silence_until(int64_t t_ns) {
  const int64_t n = frames_until(t_ns);
  samples_.insert(samples_.end(), static_cast<size_t>(n * channels_), int16_t{0});
  until_ns_ = std::max(until_ns_, t_ns);
}

void SoundRecording::record_until(int64_t t_ns) {
  const auto format = pc::audio_format();
  if (format) {
    take_format(format->rate_hz, format->channels);
    std::vector<int16_t> block;
    for (int64_t left = frames_until(t_ns); left > 0;) {
      const int n = static_cast<int>(std::min<int64_t>(left, 4096));
      block.resize(static_cast<size_t>(n) * static_cast<size_t>(channels_));
      pc::audio_pull(block.data(), n, channels_);
      samples_.insert(samples_.end(), block.begin(), block.end());
      left -= n;
    }
  }
  silence_until(t_ns);
}

bool SoundRecording::write(const std::string& path, std::string* error) {
  take_format(kDefaultRate, 1);
  const uint32_t data_bytes = static_cast<uint32_t>(samples_.size() * 2);
  const uint32_t channels = static_cast<uint32_t>(channels_), rate = static_cast<uint32_t>(rate_);
  std::string bytes = "RIFF";  // header, then the samples
  put32(bytes, 36 + data_bytes);
  bytes += "WAVEfmt ";
  put32(bytes, 16);
  put16(bytes, 1);  // PCM
  put16(bytes, static_cast<uint16_t>(channels));
  put32(bytes, rate);
  put32(bytes, rate * channels * 2);
  put16(bytes, static_cast<uint16_t>(channels * 2));
  put16(bytes, 16);
  bytes += "data";
  put32(bytes, data_bytes);

  bytes.reserve(bytes.size() + samples_.size() * 2);
  for (int16_t v : samples_) put16(bytes, static_cast<uint16_t>(v));
  return pc::write_whole_file(path, bytes, error);
}

}  // namespace loader
