// The sound of a recording, written as a 16-bit WAV file at the rate and
// channel count of the sound output.
//
// Time is counted from the run's start. Until the program first plays, the
// format is open and time passes as silence to come; the first stream fixes
// the format, and a run that never plays gives 16000 Hz mono.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loader {

class SoundRecording {
 public:
  // Takes the format of the first stream; later calls change nothing.
  void take_format(int rate_hz, int channels);

  bool has_format() const { return rate_ > 0; }
  int rate() const { return rate_ > 0 ? rate_ : kDefaultRate; }
  int channels() const { return channels_; }
  const std::vector<int16_t>& samples() const { return samples_; }

  // Frames of the file's rate from what is recorded so far up to program
  // time t; the frames of a span are those whose start falls into it.
  int64_t frames_until(int64_t t_ns) const;
  // Records silence up to program time t.
  void silence_until(int64_t t_ns);

  // Records what the sound output plays from the time covered so far up to
  // t: the frames that begin in that span, rendered now, so the same run
  // always gives the same file. The program plays both its runs at one rate
  // and layout, which the file takes from the first.
  void record_until(int64_t t_ns);

  // Writes the file whole or not at all; false with a reason on failure.
  bool write(const std::string& path, std::string* error);

 private:
  static constexpr int kDefaultRate = 16000;
  int64_t frames_recorded() const { return static_cast<int64_t>(samples_.size()) / channels_; }

  int rate_ = 0;
  int channels_ = 1;
  int64_t until_ns_ = 0;  // program time covered so far
  std::vector<int16_t> samples_;
};

// Frames that begin in [0, t) at a rate.
int64_t frames_by(int64_t t_ns, int rate_hz);

}  // namespace loader
