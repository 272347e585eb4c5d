// Window backend: files saved under the first free name.
#include "platform/sdl/saved_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace pc {

// Writes the content once under a private name, then tries numbered hard links to it until one
// succeeds. link fails when its target exists, so testing a name and taking it are one step, and
// two processes saving at once get different numbers.
std::string saved_files_folder() {
  const char* dir = std::getenv("LOADER_SHOT_DIR");
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(dir && *dir ? dir : ".", ec);
  return ec ? std::string(".") : folder.lexically_normal().string();
}

bool save_new_file(const std::string& stem, const std::string& ext,
                   const std::function<bool(const std::string& path, std::string* why)>& write, std::string* name,
                   std::string* why) {
  const std::string folder = saved_files_folder();
  const std::string base = folder + (folder.ends_with('/') ? "" : "/") + stem;
  // In the target folder because a hard link cannot cross file systems; the process id keeps two
  // running programs apart.
  const std::string tmp = base + "." + std::to_string(getpid()) + ".part." + ext;
  if (!write(tmp, why)) {
    ::unlink(tmp.c_str());
    return false;
  }
  bool ok = false;
  for (int n = 1; n < 10000 && !ok; ++n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "-%03d.", n);
    *name = base + buf + ext;
    if (::link(tmp.c_str(), name->c_str()) == 0) ok = true;
    else if (errno != EEXIST) break;
  }
  // Built before the unlink below, which may change errno.
  if (!ok) *why = "cannot save it as " + *name + ": " + std::strerror(errno);
  ::unlink(tmp.c_str());
  return ok;
}

}  // namespace pc
