/*
 * Turns a WAV recording into the 8-bit samples of the voice. The file's chunks are parsed into a
 * view of its sound, the channels are mixed to one float track, and the loud stretch is found at
 * the recording's own rate. That stretch is then resampled with some margin, trimmed again at the
 * new rate and rounded to signed bytes. Each refusal adds one problem and returns an empty vector.
 */
#include "tools/board/voice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace board {
namespace {

// Reads up to 4 bytes, lowest first: 44 AC 00 00 gives 0xAC44, or 44100. There is no bounds check,
// so callers make sure that at + bytes lies within b.
uint32_t le(std::span<const uint8_t> b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}

// `data` is a view into the file's bytes, which must outlive it.
struct Wav {
  int format = 0, channels = 0, rate = 0, bits = 0;
  std::span<const uint8_t> data;
};

bool parse_wav(std::span<const uint8_t> b, Wav* w, std::string* error) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    *error = "not a WAV file (no RIFF WAVE header)";
    return false;
  }
  bool have_fmt = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = le(b, at + 4, 4);
    // A chunk that claims more than the file holds is cut to what is there, so a recording cut
    // short still gives its samples.
    const size_t body = at + 8, len = std::min<size_t>(size, b.size() - body);
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && len >= 16) {
      w->format = static_cast<int>(le(b, body, 2));
      w->channels = static_cast<int>(le(b, body + 2, 2));
      w->rate = static_cast<int>(le(b, body + 4, 4));
      w->bits = static_cast<int>(le(b, body + 14, 2));
      // 0xFFFE marks the extensible header, where the real format code is the first two bytes of
      // the sub-format at offset 24; hence at least 26 bytes.
      if (w->format == 0xFFFE && len >= 26) w->format = static_cast<int>(le(b, body + 24, 2));
      have_fmt = true;
    } else if (std::memcmp(b.data() + at, "data", 4) == 0 && have_fmt) {
      w->data = b.subspan(body, len);
      break;
    }
    // RIFF chunks are padded to an even length: one of 5 bytes takes 6.
    at = body + size + (size & 1);
  }
  // An empty data chunk still has a non-null pointer and passes; speech_from_wav then calls it
  // silent.
  if (!have_fmt || w->data.data() == nullptr) {
    *error = "no sound in the WAV file (no fmt or data chunk)";
    return false;
  }
  const bool pcm = w->format == 1 && (w->bits == 8 || w->bits == 16 || w->bits == 24 || w->bits == 32);
  const bool flt = w->format == 3 && w->bits == 32;
  if (!pcm && !flt) {
    *error = "WAV of format " + std::to_string(w->format) + " with " + std::to_string(w->bits) +
             "-bit samples; save it as PCM (8, 16, 24 or 32 bits) or 32-bit float";
    return false;
  }
  // These limits also keep the divisors in mono and speech_from_wav from being zero.
  if (w->channels < 1 || w->channels > 8 || w->rate < 1000 || w->rate > 384000) {
    *error = "WAV with " + std::to_string(w->channels) + " channels at " + std::to_string(w->rate) +
             " Hz; 1 to 8 channels at 1000 to 384000 Hz are read";
    return false;
  }
  return true;
}

std::string too_long(double seconds) {
  const double fit = static_cast<double>(kSpeechSamples) / kSpeechRate;
  char buf[200];
  std::snprintf(buf, sizeof buf,
                "the words last %.2f s (from the lead-in to the last sound); %.2f s fit, so %.2f s too long", seconds,
                fit, seconds - fit);
  return buf;
}

// All channels mixed to one, full scale at +-1.
std::vector<float> mono(const Wav& w) {
  const int bytes = w.bits / 8, frame = bytes * w.channels;
  // The division drops an incomplete last frame: 10 bytes of 16-bit stereo, 4 to a frame, give 2.
  const size_t n = w.data.size() / frame;
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) {
    double sum = 0;
    for (int c = 0; c < w.channels; ++c) {
      const size_t at = i * frame + c * bytes;
      const uint32_t v = le(w.data, at, bytes);
      double s;
      // NaN and infinity become 0, since one such sample would spread through every output sample
      // the filter reaches from it.
      if (w.format == 3) {
        float f;
        std::memcpy(&f, &v, 4);
        s = std::isfinite(f) ? f : 0.0;
      } else if (bytes == 1) {
        s = (static_cast<int>(v) - 128) / 128.0;  // 8-bit WAV samples are unsigned
      } else {
        // Moves the sample's sign bit to bit 31, so one division serves 16, 24 and 32 bits: 24-bit
        // 0x800000 becomes 0x80000000, or -1.0.
        const int shift = 32 - w.bits;
        s = static_cast<int32_t>(v << shift) / 2147483648.0;
      }
      sum += s;
    }
    out[i] = static_cast<float>(sum / w.channels);
  }
  return out;
}

}  // namespace

namespace {

constexpr int kTaps = 24;  // zero crossings either side

// Input samples either side of an output sample's centre that reach it.
double reach_of(double step) { return kTaps / (std::min(1.0, 1.0 / step) * 0.95); }

// Output samples k0 .. k1 - 1 of resampling all of `in`.
std::vector<float> resample_range(const std::vector<float>& in, double step, size_t k0, size_t k1) {
  // Going down in rate narrows the filter and widens its reach: a step of 4 gives a cutoff of
  // 0.2375 and a reach of about 101 input samples.
  const double cutoff = std::min(1.0, 1.0 / step) * 0.95;  // of the input's half rate
  const double reach = reach_of(step);
  std::vector<float> out(k1 > k0 ? k1 - k0 : 0);
  for (size_t k = k0; k < k1; ++k) {
    // Counted from the start of `in`, not from k0, so a part comes out as it would in a full
    // resampling.
    const double centre = k * step;
    const long lo = static_cast<long>(std::ceil(centre - reach)), hi = static_cast<long>(std::floor(centre + reach));
    double acc = 0, wsum = 0;
    for (long i = std::max(0L, lo); i <= std::min<long>(hi, static_cast<long>(in.size()) - 1); ++i) {
      const double x = (i - centre) * cutoff;
      const double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
      const double win = 0.5 + 0.5 * std::cos(std::numbers::pi * (i - centre) / reach);  // Hann
      acc += in[i] * sinc * win;
      // Dividing by the summed weights keeps the level even where the window is cut off at an end
      // of the input.
      wsum += sinc * win;
    }
    out[k - k0] = static_cast<float>(wsum != 0 ? acc / wsum : 0);
  }
  return out;
}

// How many output samples resampling n input samples gives.
size_t resampled_size(size_t n, double step) {
  // The last centre must not pass input sample n - 1: 10 samples at a step of 4 give 3, centred on
  // 0, 4 and 8. Zero is handled apart because n - 1 would wrap.
  return n == 0 ? 0 : static_cast<size_t>(std::floor((n - 1) / step)) + 1;
}

}  // namespace

std::vector<float> resample(const std::vector<float>& in, int from, int to) {
  if (from == to) return in;
  const double step = static_cast<double>(from) / to;  // input samples per output sample
  return resample_range(in, step, 0, resampled_size(in.size(), step));
}

std::vector<int8_t> speech_from_wav(std::span<const uint8_t> bytes, const std::string& file, Problems* problems) {
  Wav w;
  std::string error;
  if (!parse_wav(bytes, &w, &error)) {
    problems->push_back({file, 0, 0, error});
    return {};
  }
  // Where the sound is, found first at the recording's own rate: a recording
  // far too long is refused before it is resampled, and only the stretch with
  // the words is resampled at all.
  const std::vector<float> in = mono(w);
  size_t loud = 0, quiet = in.size();
  while (loud < quiet && std::fabs(in[loud]) < kSilence) ++loud;
  while (quiet > loud && std::fabs(in[quiet - 1]) < kSilence) --quiet;
  if (loud == quiet) {
    problems->push_back({file, 0, 0, "the recording is silent"});
    return {};
  }
  const double in_words = (quiet - loud + std::min<double>(loud, kLeadInSeconds * w.rate)) / w.rate;
  // The 0.1 s of slack leaves borderline recordings to the exact count after resampling, which can
  // move the edges a little.
  if (in_words > kSpeechSamples / static_cast<double>(kSpeechRate) + 0.1) {
    problems->push_back({file, 0, 0, too_long(in_words)});
    return {};
  }
  const bool same_rate = w.rate == kSpeechRate;
  const double step = static_cast<double>(w.rate) / kSpeechRate;
  // In output samples: the filter's reach, the lead-in and tail, and 2 for rounding.
  const double margin = reach_of(step) / step + (kLeadInSeconds + kTailSeconds) * kSpeechRate + 2;
  const size_t k0 = static_cast<size_t>(std::max(0.0, std::floor(loud / step - margin)));
  const size_t k1 = std::min(same_rate ? in.size() : resampled_size(in.size(), step),
                             static_cast<size_t>(std::ceil(quiet / step + margin)));
  const std::vector<float> s = same_rate ? std::vector<float>(in.begin() + static_cast<std::ptrdiff_t>(k0),
                                                              in.begin() + static_cast<std::ptrdiff_t>(k1))
                                         : resample_range(in, step, k0, k1);
  // Silence off both ends, down to a short lead-in and tail.
  size_t first = 0, last = s.size();
  while (first < s.size() && std::fabs(s[first]) < kSilence) ++first;
  while (last > first && std::fabs(s[last - 1]) < kSilence) --last;
  // Sound above the new rate's half is filtered out, so a recording that passed the first test can
  // be silent here.
  if (first == last) {
    problems->push_back({file, 0, 0, "the recording is silent"});
    return {};
  }
  const size_t lead = static_cast<size_t>(kLeadInSeconds * kSpeechRate),
               tail = static_cast<size_t>(kTailSeconds * kSpeechRate);
  const size_t begin = first > lead ? first - lead : 0, end = std::min(s.size(), last + tail);
  // The tail is not counted, so it alone never makes a recording too long; the loop below cuts it
  // to what still fits.
  const size_t words = last - begin;
  if (words > static_cast<size_t>(kSpeechSamples)) {
    problems->push_back({file, 0, 0, too_long(static_cast<double>(words) / kSpeechRate)});
    return {};
  }
  std::vector<int8_t> out;
  // Full scale, 1.0, rounds to 128, which a signed byte cannot hold, so it is clamped to 127.
  for (size_t i = begin; i < std::min(end, begin + kSpeechSamples); ++i)
    out.push_back(static_cast<int8_t>(std::clamp(std::lround(s[i] * 128.0), -128L, 127L)));
  return out;
}

}  // namespace board
