// A golden recording: what one key script made, kept as text that is small
// enough to commit (the trace, one hash per changed retrace, one per second of
// sound), and the comparison that names the first place two of them differ.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace golden {

struct Recording {
  std::vector<std::string> trace;
  std::vector<std::pair<int64_t, uint64_t>> frames;  // (retrace, hash) where the hash changes
  int rate_hz = 0, channels = 0;
  std::vector<uint64_t> seconds;  // hash of each second of sound, the last one maybe partial
};

// Builds one from the recorder's outputs; nullopt with a reason when a file is
// missing or not what the recorder writes.
std::optional<Recording> from_outputs(const std::string& trace_file, const std::string& hashes_file,
                                      const std::string& wav_file, std::string* error);

std::string to_text(const Recording& r, const std::string& header);
std::optional<Recording> parse(const std::string& text, std::string* error);

// The hash a retrace shows, by the change list.
uint64_t frame_at(const Recording& r, int64_t retrace);
int64_t last_retrace(const Recording& r);

struct Difference {
  enum Kind { kTrace, kFrame, kSoundFormat, kSound } kind;
  int64_t where;  // trace line (from 1), retrace, or second
  std::string detail;
};

// The first difference of each kind (the trace, the display, the sound's
// format, the sound), in that order; empty when the two agree.
std::vector<Difference> differences(const Recording& want, const Recording& got);

}  // namespace golden
