/*
 * Unpacks a whole file into memory through zlib, appending chunks until the end, a read error or
 * the size limit. The result counts only after gzclose succeeds; a later failure can leave part of
 * the data in out.
 */
#include "assets/fonts/gzip_file.h"

#include <cerrno>
#include <cstring>

#include <zlib.h>

namespace fontgen {

bool read_gzip_file(const std::string& path, std::vector<uint8_t>* out, std::string* error, size_t max_bytes) {
  out->clear();
  // gzopen can fail without setting errno, so a stale value would give the wrong message.
  errno = 0;
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) {
    *error = std::string("cannot open: ") + (errno != 0 ? std::strerror(errno) : "out of memory");
    return false;
  }
  uint8_t buf[65536];
  for (;;) {
    const int n = gzread(f, buf, sizeof buf);
    if (n < 0) {
      int code = 0;
      const char* msg = gzerror(f, &code);
      *error = std::string("cannot read: ") + (code == Z_ERRNO ? std::strerror(errno) : msg);
      gzclose(f);
      return false;
    }
    if (n == 0) break;
    // Tested before the insert, so out never exceeds the limit; exactly max_bytes passes.
    if (out->size() + n > max_bytes) {
      *error = "file is larger than " + std::to_string(max_bytes) + " bytes";
      gzclose(f);
      return false;
    }
    out->insert(out->end(), buf, buf + n);
  }
  // A gzip stream cut short reads as a clean end until gzclose checks it.
  const int rc = gzclose(f);
  if (rc != Z_OK) {
    *error = rc == Z_BUF_ERROR ? "cannot read: file ends in the middle of its gzip stream"
                               : "cannot read: damaged gzip data";
    return false;
  }
  return true;
}

}  // namespace fontgen
