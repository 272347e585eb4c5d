// Writing a file whole or not at all: the bytes go to a fresh file beside the
// target, which is renamed over it only when every byte is written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pc {

// False with "cannot write PATH: reason" in *error on failure; the target is
// then untouched and no temporary file is left.
bool write_whole_file(const std::string& path, std::span<const uint8_t> data, std::string* error);

inline bool write_whole_file(const std::string& path, std::string_view text, std::string* error) {
  return write_whole_file(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error);
}

}  // namespace pc
