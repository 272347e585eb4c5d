/*
 * Turns stretches of program time into interleaved 16-bit samples and stores them as a WAV file.
 * SoundRecording measures progress in frames from time 0 and hands blocks to its sink, either
 * zeros or samples pulled from the sound output; before a format is set, only the covered time
 * moves on. WavFile is the writing half and expects open, start, append as often as needed, then
 * finish. Its header goes through the same buffer as the samples, so it reaches the output ahead
 * of them.
 */
#include "tools/record/wav.h"

#include <algorithm>
#include <bit>

#include "platform/pc/audio.h"

namespace loader {

namespace {
constexpr int64_t kNs = 1'000'000'000;
constexpr size_t kBlockFrames = 4096;
constexpr size_t kFlushBytes = 1 << 16;

void put32(std::vector<uint8_t>& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<uint8_t>(v >> (8 * i) & 0xFF));
}
void put16(std::vector<uint8_t>& s, uint16_t v) {
  s.push_back(static_cast<uint8_t>(v & 0xFF));
  s.push_back(static_cast<uint8_t>(v >> 8));
}
void put_text(std::vector<uint8_t>& s, const char* text) {
  for (; *text; ++text) s.push_back(static_cast<uint8_t>(*text));
}
}  // namespace

// Rounds up, because a frame counts once it has begun. At 16000 Hz a frame lasts 62500 ns: t =
// 62500 gives 1, as frame 1 begins exactly there and is left out, while t = 62501 gives 2.
int64_t frames_by(int64_t t_ns, int rate_hz) {
  if (t_ns <= 0) return 0;
  // Whole seconds apart, so long runs at high rates do not overflow.
  return t_ns / kNs * rate_hz + (t_ns % kNs * rate_hz + kNs - 1) / kNs;
}

// ---- the samples -------------------------------------------------------------------

void SoundRecording::emit_silence(int64_t frames) {
  if (frames <= 0 || !sink_) return;
  // One zeroed block, as long as the longest piece, serves the whole loop; a shorter last piece is
  // a part of it.
  block_.assign(static_cast<size_t>(std::min<int64_t>(frames, kBlockFrames)) * static_cast<size_t>(channels_), 0);
  while (frames > 0) {
    const int64_t n = std::min<int64_t>(frames, kBlockFrames);
    sink_(std::span(block_.data(), static_cast<size_t>(n * channels_)));
    frames -= n;
  }
}

void SoundRecording::take_format(int rate_hz, int channels) {
  if (has_format() || rate_hz <= 0 || channels < 1) return;
  rate_ = rate_hz;
  channels_ = channels;
  // Time that passed before the format was known becomes frames here: 2 s at 16000 Hz are 32000
  // frames of silence.
  frames_ = frames_by(until_ns_, rate_);
  emit_silence(frames_);
}

int64_t SoundRecording::frames_until(int64_t t_ns) const {
  if (!has_format()) return 0;
  // Subtracting from the total since time 0 keeps rounding from adding up over many short spans.
  return std::max<int64_t>(0, frames_by(t_ns, rate_) - frames_);
}

void SoundRecording::silence_until(int64_t t_ns) {
  const int64_t n = frames_until(t_ns);
  emit_silence(n);
  frames_ += n;
  until_ns_ = std::max(until_ns_, t_ns);
}

void SoundRecording::record_until(int64_t t_ns, const std::function<bool()>& stop) {
  const auto format = pc::audio_format();
  if (format) {
    take_format(format->rate_hz, format->channels);
    for (int64_t left = frames_until(t_ns); left > 0;) {
      // until_ns_ stays behind here, but frames_ counts the blocks already handed over, so a later
      // call goes on after them.
      if (stop && stop()) return;
      const int n = static_cast<int>(std::min<int64_t>(left, kBlockFrames));
      block_.resize(static_cast<size_t>(n) * static_cast<size_t>(channels_));
      pc::audio_pull(block_.data(), n, channels_);
      if (sink_) sink_(block_);
      frames_ += n;
      left -= n;
    }
  }
  // After the loop frames_ has caught up with t, so this only moves until_ns_. With no output
  // format it fills the span with silence, or just notes the time if the recording has no format
  // yet.
  silence_until(t_ns);
}

// ---- the file ----------------------------------------------------------------------

std::vector<uint8_t> wav_header(int rate_hz, int channels, uint64_t data_bytes) {
  // The cap keeps 36 + data, the RIFF size below, within 32 bits.
  const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(data_bytes, WavFile::kMaxDataBytes));
  const uint32_t ch = static_cast<uint32_t>(channels), rate = static_cast<uint32_t>(rate_hz);
  std::vector<uint8_t> h;
  put_text(h, "RIFF");
  put32(h, 36 + data);
  put_text(h, "WAVEfmt ");
  put32(h, 16);
  put16(h, 1);  // PCM
  put16(h, static_cast<uint16_t>(ch));
  put32(h, rate);
  put32(h, rate * ch * 2);
  put16(h, static_cast<uint16_t>(ch * 2));
  put16(h, 16);
  put_text(h, "data");
  put32(h, data);
  return h;
}

bool WavFile::open(const std::string& path, std::string* error) {
  data_bytes_ = 0;
  rate_ = 0;
  full_ = false;
  buffer_.clear();
  if (path == "-") {
    out_.open_stdout();
    return true;
  }
  return out_.open(path, error);
}

void WavFile::start(int rate_hz, int channels) {
  rate_ = rate_hz;
  channels_ = channels;
  // A stream cannot be gone back in: it says the largest size from the start.
  buffer_ = wav_header(rate_hz, channels, out_.can_rewrite() ? 0 : kMaxDataBytes);
}

bool WavFile::flush(std::string* error) {
  if (buffer_.empty()) return true;
  const bool ok = out_.write(buffer_, error);
  buffer_.clear();
  return ok;
}

bool WavFile::append(std::span<const int16_t> samples, std::string* error) {
  if (!out_.is_open() || !started()) return false;
  const uint64_t frame_bytes = 2 * static_cast<uint64_t>(channels_);
  // Rounded down to whole frames: in stereo a frame is 4 bytes, so 10 bytes left give room for 8,
  // or 4 samples.
  const uint64_t room = (limit_ - data_bytes_) / frame_bytes * frame_bytes;
  size_t n = samples.size();
  if (2 * static_cast<uint64_t>(n) > room) {
    n = static_cast<size_t>(room / 2);
    full_ = true;
  }
  // WAV samples are little-endian: on a little-endian host they are copied
  // as they lie.
  if constexpr (std::endian::native == std::endian::little) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
    buffer_.insert(buffer_.end(), bytes, bytes + 2 * n);
  } else {
    for (size_t i = 0; i < n; ++i) put16(buffer_, static_cast<uint16_t>(samples[i]));
  }
  data_bytes_ += 2 * static_cast<uint64_t>(n);
  // A stream gets each block at once, a file in large writes.
  return (buffer_.size() < kFlushBytes && out_.can_rewrite()) || flush(error);
}

bool WavFile::finish(std::string* error) {
  if (!out_.is_open() || !started()) {
    *error = "cannot write " + out_.name() + ": no sound format";
    return false;
  }
  // The flush must come before the rewrite, since after a short run the first header may still be
  // in the buffer. The new header has the same length and so covers the old one exactly.
  if (!flush(error)) return false;
  if (out_.can_rewrite() && !out_.rewrite(0, wav_header(rate_, channels_, data_bytes_), error)) return false;
  return out_.commit(error);
}

}  // namespace loader
