// Whole-file reads through zlib (gzip files, and plain files as they are).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fontgen {

// Reads and unpacks a file of at most max_bytes unpacked bytes.
bool read_gzip_file(const std::string& path, std::vector<uint8_t>* out, std::string* error,
                    size_t max_bytes = 16 << 20);

}  // namespace fontgen
