#include "tools/record/run_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/pc.h"

namespace loader {

namespace fs = std::filesystem;

namespace {
// What the program opens by name in its current folder.
constexpr const char* kReadByName[] = {"apocalyp.669"};
}  // namespace

RunFolder::~RunFolder() {
  if (!own_) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

bool RunFolder::use(const std::string& dir, std::string* error) {
  if (!fs::is_directory(dir)) {
    *error = "--dir " + dir + " is not a folder";
    return false;
  }
  path_ = dir;
  return true;
}

bool RunFolder::make_private(const std::string& source, std::string* error) {
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  std::string pattern = (ec ? fs::path("/tmp") : tmp).string() + "/loader-record.XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) {
    *error = "cannot make a private run folder in " + pattern.substr(0, pattern.rfind('/')) + ": " +
             std::strerror(errno);
    return false;
  }
  path_ = name.data();
  own_ = true;
  // Each file under the name the program would find in the source folder, so
  // it sees the same spelling there; a missing one stays missing.
  pc::Machine m;
  m.current_dir = source;
  for (const char* wanted : kReadByName) {
    const std::string from = pc::resolve_name(m, wanted);
    struct stat st {};
    if (stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const fs::path to = fs::path(path_) / fs::path(from).filename();
    fs::copy_file(from, to, ec);
    if (ec) {
      *error = "cannot copy " + from + " into the private run folder: " + ec.message();
      return false;
    }
  }
  return true;
}

}  // namespace loader
