#include "tools/record/wav.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace loader {

void SoundRecording::silence(int64_t ns) {
  const int64_t total = ns_left_ + ns * rate_;
  const int64_t n = total / 1'000'000'000;
  ns_left_ = total % 1'000'000'000;
  samples_.insert(samples_.end(), static_cast<size_t>(n), int16_t{0});
}

namespace {
void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
}
void put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
}  // namespace

bool SoundRecording::write(const std::string& path, std::string* error) const {
  const uint32_t data_bytes = static_cast<uint32_t>(samples_.size() * 2);
  std::string header = "RIFF";
  put32(header, 36 + data_bytes);
  header += "WAVEfmt ";
  put32(header, 16);
  put16(header, 1);  // PCM
  put16(header, 1);  // mono
  put32(header, static_cast<uint32_t>(rate_));
  put32(header, static_cast<uint32_t>(rate_) * 2);
  put16(header, 2);
  put16(header, 16);
  header += "data";
  put32(header, data_bytes);

  const std::string tmp = path + ".part";
  std::error_code ec;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    for (int16_t v : samples_) {
      const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(static_cast<uint16_t>(v) >> 8)};
      out.write(b, 2);
    }
    out.flush();
    if (!out) {
      std::filesystem::remove(tmp, ec);
      *error = "cannot write " + path;
      return false;
    }
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace loader
