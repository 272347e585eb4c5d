// The sound of a recording, written as a 16-bit mono WAV file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loader {

class SoundRecording {
 public:
  explicit SoundRecording(int rate = 16000) : rate_(rate) {}

  int rate() const { return rate_; }
  const std::vector<int16_t>& samples() const { return samples_; }

  // Adds as many silent samples as fall into ns of program time.
  void silence(int64_t ns);
  void append(const int16_t* s, size_t n) { samples_.insert(samples_.end(), s, s + n); }

  // Writes the file whole or not at all; false with a reason on failure.
  bool write(const std::string& path, std::string* error) const;

 private:
  int rate_;
  std::vector<int16_t> samples_;
  int64_t ns_left_ = 0;  // program time not yet turned into a sample
};

}  // namespace loader
