/*
 * Claims an unused temporary name by exclusive creation, writes until no bytes remain, closes,
 * then renames. Failures leave through one lambda that cleans up.
 */
#include "platform/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pc {

bool write_whole_file(const std::string& path, std::span<const uint8_t> data, std::string* error) {
  std::string tmp;
  int fd = -1;
  for (int n = 0; n < 100 && fd < 0; ++n) {
    tmp = path + ".tmp" + std::to_string(getpid()) + "." + std::to_string(n);
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  // The error code comes by value, since close and unlink may change errno.
  auto fail = [&](int err) {
    *error = "cannot write " + path + ": " + std::strerror(err);
    if (fd >= 0) close(fd);
    if (!tmp.empty()) unlink(tmp.c_str());
    return false;
  };
  if (fd < 0) {
    const int err = errno;
    // With the name cleared, fail cannot unlink a file this call did not create.
    tmp.clear();
    return fail(err);
  }
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<size_t>(w);
  }
  if (close(fd) != 0) {
    // The descriptor must not be closed a second time in fail.
    fd = -1;
    return fail(errno);
  }
  fd = -1;
  if (std::rename(tmp.c_str(), path.c_str()) != 0) return fail(errno);
  return true;
}

}  // namespace pc
