// Where this process's own file lies, as /proc/self/exe names it.
#include "host/self.h"

#include <unistd.h>

#include <climits>

namespace host {

std::string own_program_file() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the count n, not a terminator, sets the string's length.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("/proc/self/exe");
}

std::string own_folder() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  const std::string self(buf, static_cast<size_t>(n));
  const size_t slash = self.rfind('/');
  // A slash at 0, as in /loader, would leave substr empty, so the root is named outright;
  // /opt/a/loader gives /opt/a.
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : self.substr(0, slash);
}

}  // namespace host
