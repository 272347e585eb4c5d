/*
 * Turns a recorder run's trace, frame hash and sound files into a compact Recording, stores that
 * as sectioned text, and finds where two recordings part. from_outputs reads the three files and
 * reduces the sound to one hash per second; to_text and parse write and read the text form, so a
 * change to one's layout needs the same change in the other. differences compares two recordings,
 * looking up the frame hash in force at a retrace through frame_at. Failures come back as nullopt
 * with a reason in *error, which must point to a string.
 */
#include "tests/golden/golden_file.h"

#include <xxhash.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace golden {

namespace {

// An empty file that opens gives an empty string; nullopt means only that it could not be opened.
std::optional<std::string> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The caller must make sure that four bytes exist at at. Bytes 44 AC 00 00 give 0xAC44, or 44100;
// the cast to uint8_t keeps bytes above 0x7F from sign-extending into the result.
uint32_t le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

// The PCM format and the data chunk of a RIFF WAVE file.
bool read_wav(const std::string& bytes, int* rate, int* channels, std::string_view* data) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return false;
  bool have_fmt = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const uint64_t size = le32(bytes, at + 4);
    const size_t body = at + 8;
    // Cannot wrap below zero, since the loop condition guarantees that the eight-byte chunk header
    // fits.
    const size_t avail = bytes.size() - body;
    if (id == "fmt " && size >= 16 && avail >= 16) {
      *channels = static_cast<uint8_t>(bytes[body + 2]) | static_cast<uint8_t>(bytes[body + 3]) << 8;
      *rate = static_cast<int>(le32(bytes, body + 4));
      have_fmt = true;
    } else if (id == "data") {
      *data = std::string_view(bytes).substr(body, std::min<uint64_t>(size, avail));
      // The format must come before the data: a data chunk met first makes the read fail.
      return have_fmt;
    }
    // Chunks are padded to an even length, so a size of 5 moves 6 bytes past the body. The 64-bit
    // size keeps a huge value from wrapping and looping back.
    at = body + size + (size & 1);
  }
  return false;
}

std::string hex(uint64_t v) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
  return buf;
}

}  // namespace

std::optional<Recording> from_outputs(const std::string& trace_file, const std::string& hashes_file,
                                      const std::string& wav_file, std::string* error) {
  const auto trace = slurp(trace_file), hashes = slurp(hashes_file), wav = slurp(wav_file);
  if (!trace || !hashes || !wav) {
    *error = "the recorder left no trace, frame hashes or sound file";
    return std::nullopt;
  }
  Recording r;
  r.trace = lines(*trace);
  for (const auto& l : lines(*hashes)) {
    long long retrace = 0;
    unsigned long long h = 0;
    if (std::sscanf(l.c_str(), "%lld %llx", &retrace, &h) != 2) {
      *error = "bad frame hash line '" + l + "'";
      return std::nullopt;
    }
    r.frames.emplace_back(retrace, h);
  }
  // A view into wav's bytes, so wav has to outlive the hashing below.
  std::string_view data;
  if (!read_wav(*wav, &r.rate_hz, &r.channels, &data) || r.rate_hz <= 0 || r.channels <= 0) {
    *error = "the sound file is not a PCM WAVE file";
    return std::nullopt;
  }
  // Bytes in a second at two bytes per sample: 44100 Hz with 2 channels gives 176400. The rate and
  // channel checks above keep this step from being zero, which would loop forever.
  const size_t second = static_cast<size_t>(r.rate_hz) * static_cast<size_t>(r.channels) * 2;
  for (size_t at = 0; at < data.size(); at += second)
    r.seconds.push_back(XXH3_64bits(data.data() + at, std::min(second, data.size() - at)));
  return r;
}

std::string to_text(const Recording& r, const std::string& header) {
  std::string s;
  for (const auto& l : lines(header)) s += "# " + l + "\n";
  s += "[trace]\n";
  for (const auto& l : r.trace) s += l + "\n";
  s += "[frames]\n";
  for (const auto& [retrace, h] : r.frames) s += std::to_string(retrace) + " " + hex(h) + "\n";
  s += "[sound] " + std::to_string(r.rate_hz) + " " + std::to_string(r.channels) + "\n";
  for (size_t i = 0; i < r.seconds.size(); ++i) s += std::to_string(i) + " " + hex(r.seconds[i]) + "\n";
  return s;
}

std::optional<Recording> parse(const std::string& text, std::string* error) {
  Recording r;
  enum { kNone, kTraceSection, kFramesSection, kSoundSection } section = kNone;
  int n = 0;
  for (const auto& l : lines(text)) {
    // Counted before the skip, so error messages give the line's real position in the text.
    ++n;
    if (l.empty() || l[0] == '#') continue;
    long long a = 0;
    unsigned long long h = 0;
    int rate = 0, channels = 0;
    if (l == "[trace]") {
      section = kTraceSection;
    } else if (l == "[frames]") {
      section = kFramesSection;
    } else if (std::sscanf(l.c_str(), "[sound] %d %d", &rate, &channels) == 2) {
      section = kSoundSection;
      r.rate_hz = rate;
      r.channels = channels;
    } else if (section == kTraceSection) {
      // Trace lines are taken verbatim, so this test follows the section headers, which would
      // otherwise be swallowed as trace.
      r.trace.push_back(l);
    } else if (section != kNone && std::sscanf(l.c_str(), "%lld %llx", &a, &h) == 2) {
      // A sound line's index is parsed but dropped; its order in the text decides which second it
      // is.
      if (section == kFramesSection) r.frames.emplace_back(a, h);
      else r.seconds.push_back(h);
    } else {
      *error = "line " + std::to_string(n) + " is not part of a golden recording: '" + l + "'";
      return std::nullopt;
    }
  }
  if (r.rate_hz <= 0 || r.frames.empty()) {
    *error = "no [frames] or [sound] section";
    return std::nullopt;
  }
  return r;
}

// Finds the last change at or before retrace. With changes at 0 and 5, retrace 4 gives the hash
// from 0 and retrace 5 the one from 5; before the first change the result is 0. The frames must be
// in ascending retrace order.
uint64_t frame_at(const Recording& r, int64_t retrace) {
  auto it =
      std::upper_bound(r.frames.begin(), r.frames.end(), retrace, [](int64_t v, const auto& f) { return v < f.first; });
  return it == r.frames.begin() ? 0 : std::prev(it)->second;
}

int64_t last_retrace(const Recording& r) { return r.frames.empty() ? -1 : r.frames.back().first; }

std::vector<Difference> differences(const Recording& want, const Recording& got) {
  std::vector<Difference> out;
  for (size_t i = 0; i < std::max(want.trace.size(), got.trace.size()); ++i) {
    const std::string w = i < want.trace.size() ? want.trace[i] : "(none)";
    const std::string g = i < got.trace.size() ? got.trace[i] : "(none)";
    if (w != g) {
      out.push_back({Difference::kTrace, static_cast<int64_t>(i + 1), "want '" + w + "', got '" + g + "'"});
      break;
    }
  }
  // Both change lists, walked together: a difference can start only where
  // one of them has a change.
  std::vector<int64_t> points;
  for (const auto& f : want.frames) points.push_back(f.first);
  for (const auto& f : got.frames) points.push_back(f.first);
  // Ascending order makes the first mismatch found the earliest one; a retrace present in both
  // lists is merely checked twice.
  std::sort(points.begin(), points.end());
  for (int64_t p : points) {
    if (frame_at(want, p) != frame_at(got, p)) {
      out.push_back({Difference::kFrame, p, "want " + hex(frame_at(want, p)) + ", got " + hex(frame_at(got, p))});
      break;
    }
  }
  if (want.rate_hz != got.rate_hz || want.channels != got.channels) {
    out.push_back({Difference::kSoundFormat, 0,
                   "want " + std::to_string(want.rate_hz) + " Hz x" + std::to_string(want.channels) + ", got " +
                       std::to_string(got.rate_hz) + " Hz x" + std::to_string(got.channels)});
    // With another rate or channel count a second spans different bytes, so comparing the hashes
    // would tell nothing more.
    return out;
  }
  for (size_t i = 0; i < std::max(want.seconds.size(), got.seconds.size()); ++i) {
    // A second that one side lacks counts as hash 0, so a shorter recording differs at its first
    // absent second.
    const uint64_t w = i < want.seconds.size() ? want.seconds[i] : 0;
    const uint64_t g = i < got.seconds.size() ? got.seconds[i] : 0;
    if (w != g) {
      out.push_back({Difference::kSound, static_cast<int64_t>(i), "want " + hex(w) + ", got " + hex(g)});
      break;
    }
  }
  return out;
}

}  // namespace golden
