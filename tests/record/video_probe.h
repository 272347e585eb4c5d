// Video files the recorder wrote, looked at with Debian's ffprobe and ffmpeg
// (the ffmpeg package, for tests only): stream facts, decoded pictures and
// decoded sound.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command.h"

namespace testing_support {

// ffprobe's facts as "streams.stream.N.KEY" and "format.KEY", quotes taken
// off; nb_read_packets counts each stream's packets (a video frame each).
inline std::map<std::string, std::string> probe(const std::string& file) {
  const auto r =
      run({.argv = {"ffprobe", "-v", "error", "-count_packets", "-show_streams", "-show_format", "-of", "flat", file}},
          120);
  EXPECT_EQ(r.code, 0) << "ffprobe " << file << ": " << r.err;
  std::map<std::string, std::string> facts;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    facts[line.substr(0, eq)] = value;
  }
  return facts;
}

inline double number(const std::map<std::string, std::string>& facts, const std::string& key) {
  const auto it = facts.find(key);
  if (it == facts.end()) return NAN;
  const size_t slash = it->second.find_first_of("/:");  // a rate, or an aspect ratio
  if (slash != std::string::npos)
    return std::stod(it->second.substr(0, slash)) / std::stod(it->second.substr(slash + 1));
  try {
    return std::stod(it->second);
  } catch (const std::exception&) {
    return NAN;
  }
}

// The stream of a kind ("video", "audio"): its index, or -1.
inline int stream_of(const std::map<std::string, std::string>& facts, const std::string& kind) {
  for (int i = 0; i < 4; ++i) {
    const auto it = facts.find("streams.stream." + std::to_string(i) + ".codec_type");
    if (it != facts.end() && it->second == kind) return i;
  }
  return -1;
}

// Decoded frames number n (counted from 0, in order) as RGB at the file's size.
inline std::vector<std::vector<uint8_t>> decoded_frames(const std::string& file, const std::vector<int>& n) {
  std::string select;
  for (int i : n) {
    if (!select.empty()) select += '+';
    select.append("eq(n\\,").append(std::to_string(i)).append(")");
  }
  const auto r = run({.argv = {"ffmpeg", "-v", "error", "-i", file, "-vf", "select=" + select, "-vsync", "0", "-f",
                               "rawvideo", "-pix_fmt", "rgb24", "-"}},
                     120);
  EXPECT_EQ(r.code, 0) << r.err;
  const auto size = run({.argv = {"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                                  "stream=width,height", "-of", "csv=p=0:s=x", file}});
  int w = 0, h = 0;
  EXPECT_EQ(std::sscanf(size.out.c_str(), "%dx%d", &w, &h), 2) << size.out;
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
  std::vector<std::vector<uint8_t>> frames;
  for (size_t at = 0; bytes > 0 && at + bytes <= r.out.size(); at += bytes)
    frames.emplace_back(r.out.begin() + static_cast<long>(at), r.out.begin() + static_cast<long>(at + bytes));
  return frames;
}

// The decoded sound, mixed to one channel, 16-bit at rate.
inline std::vector<int16_t> decoded_sound(const std::string& file, int rate) {
  const auto r = run({.argv = {"ffmpeg", "-v", "error", "-i", file, "-map", "0:a", "-ac", "1", "-ar",
                               std::to_string(rate), "-f", "s16le", "-"}},
                     120);
  EXPECT_EQ(r.code, 0) << r.err;
  std::vector<int16_t> s(r.out.size() / 2);
  std::memcpy(s.data(), r.out.data(), s.size() * 2);
  return s;
}

// An RGB frame as 4:2:0 video at its best can hold it: each pixel's
// brightness its own, the colour of each 2 x 2 block the mean of its four
// (BT.601, as the recorder stores it), shown as a decoder that
// gives each pixel its block's colour does. What a lossy codec loses is
// measured against this.
inline std::vector<uint8_t> as_half_colour(const std::vector<uint8_t>& rgb, int w, int h) {
  std::vector<double> y(static_cast<size_t>(w) * h), cb(y.size()), cr(y.size());
  for (size_t i = 0; i < y.size(); ++i) {
    const double r = rgb[3 * i] / 255.0, g = rgb[3 * i + 1] / 255.0, b = rgb[3 * i + 2] / 255.0;
    const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
    y[i] = luma;
    cb[i] = (b - luma) / 1.772;
    cr[i] = (r - luma) / 1.402;
  }
  std::vector<uint8_t> out(rgb.size());
  auto byte = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  for (int by = 0; by < h; by += 2)
    for (int bx = 0; bx < w; bx += 2) {
      double u = 0, v = 0;
      for (int k = 0; k < 4; ++k) {
        const size_t i = static_cast<size_t>(by + k / 2) * w + bx + k % 2;
        u += cb[i] / 4;
        v += cr[i] / 4;
      }
      for (int k = 0; k < 4; ++k) {
        const size_t i = static_cast<size_t>(by + k / 2) * w + bx + k % 2;
        const double r = y[i] + 1.402 * v, b = y[i] + 1.772 * u;
        const double g = (y[i] - 0.299 * r - 0.114 * b) / 0.587;
        out[3 * i] = byte(r);
        out[3 * i + 1] = byte(g);
        out[3 * i + 2] = byte(b);
      }
    }
  return out;
}

// Peak signal-to-noise ratio of b against a, in dB, over all bytes.
inline double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  if (sum == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

}  // namespace testing_support
