// The sound of a recording, as a 16-bit WAV file at the rate and channel
// count of the sound output, streamed to its file as it is made.
//
// Time is counted from the run's start. Until the program first plays, the
// format is open and time passes as silence to come; the first stream fixes
// the format, and a run that never plays gives 16000 Hz mono.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host/whole_file.h"

namespace loader {

// The samples of a run, made span by span as the virtual clock passes.
class SoundRecording {
 public:
  // Receives interleaved whole frames in order, once the format is known.
  using Sink = std::function<void(std::span<const int16_t> samples)>;
  explicit SoundRecording(Sink sink) : sink_(std::move(sink)) {}

  // Takes the format of the first stream; later calls change nothing. The
  // silence of the time covered so far goes to the sink at once.
  void take_format(int rate_hz, int channels);

  bool has_format() const { return rate_ > 0; }
  int rate() const { return rate_ > 0 ? rate_ : kDefaultRate; }
  int channels() const { return channels_; }
  int64_t frames_recorded() const { return frames_; }
  // Program time up to which the sound is recorded.
  int64_t covered_ns() const { return until_ns_; }

  // Frames of the file's rate from what is recorded so far up to program
  // time t; the frames of a span are those whose start falls into it.
  int64_t frames_until(int64_t t_ns) const;
  // Records silence up to program time t.
  void silence_until(int64_t t_ns);

  // Records what the sound output plays from the time covered so far up to
  // t: the frames that begin in that span, rendered now, so the same run
  // always gives the same file. The program plays both its runs at one rate
  // and layout, which the file takes from the first. When stop says so
  // between blocks, it returns early with the span unfinished.
  void record_until(int64_t t_ns, const std::function<bool()>& stop = {});

  // Fixes the format if no stream did: 16000 Hz mono.
  void finish_format() { take_format(kDefaultRate, 1); }

 private:
  static constexpr int kDefaultRate = 16000;
  void emit_silence(int64_t frames);

  Sink sink_;
  int rate_ = 0;
  int channels_ = 1;
  int64_t until_ns_ = 0;        // program time covered so far
  int64_t frames_ = 0;          // frames given to the sink (or owed, before the format)
  std::vector<int16_t> block_;  // the samples handed to the sink last
};

// A WAV file written as its samples come. On a file that can be gone back in
// the sizes are written at the end; on a stream (a pipe, a terminal) they say
// "as long as the format allows" from the start. A RIFF WAV holds at most
// 4 GiB: past that the file ends at the last whole frame that fits, and
// full() says so.
class WavFile {
 public:
  static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFu - 36;  // the RIFF size field's limit

  // Opens path ("-": standard output); false with a reason.
  bool open(const std::string& path, std::string* error);
  void stop_on(const std::atomic<int>* flag) { out_.stop_on(flag); }
  // A smaller limit than the format's, for tests.
  void set_limit(uint64_t data_bytes) { limit_ = data_bytes; }

  // Takes the format and puts the header first; once, before the samples.
  void start(int rate_hz, int channels);
  bool started() const { return rate_ > 0; }
  // Appends samples up to the limit; false with a reason when writing fails
  // (then the file is given up).
  bool append(std::span<const int16_t> samples, std::string* error);
  // Writes what is buffered and the sizes, and puts the file in place.
  bool finish(std::string* error);
  void discard() { out_.discard(); }

  bool is_open() const { return out_.is_open(); }
  bool full() const { return full_; }
  bool interrupted() const { return out_.interrupted(); }
  uint64_t data_bytes() const { return data_bytes_; }
  int rate() const { return rate_; }
  int channels() const { return channels_; }
  const std::string& name() const { return out_.name(); }

 private:
  bool flush(std::string* error);

  host::OutputFile out_;
  std::vector<uint8_t> buffer_;
  uint64_t limit_ = kMaxDataBytes;
  uint64_t data_bytes_ = 0;
  int rate_ = 0, channels_ = 1;
  bool full_ = false;
};

// The 44-byte header of a 16-bit PCM WAV file holding data_bytes of samples.
std::vector<uint8_t> wav_header(int rate_hz, int channels, uint64_t data_bytes);

// Frames that begin in [0, t) at a rate.
int64_t frames_by(int64_t t_ns, int rate_hz);

}  // namespace loader
