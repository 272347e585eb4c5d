#include "platform/run_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/pc.h"

namespace pc {

namespace fs = std::filesystem;

namespace {
// What the program opens by name in its current folder.
constexpr const char* kReadByName[] = {"apocalyp.669"};
}  // namespace

RunFolder::~RunFolder() { remove(); }

void RunFolder::remove() {
  if (!own_) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
  own_ = false;
}

bool RunFolder::use(const std::string& dir, std::string* error) {
  if (!fs::is_directory(dir)) {
    *error = dir + " is not a folder";
    return false;
  }
  path_ = dir;
  return true;
}

bool RunFolder::make_private(const std::string& source, const std::string& parent, const std::string& name,
                             std::string* error) {
  std::string pattern = parent + "/" + name + ".XXXXXX";
  std::vector<char> made(pattern.begin(), pattern.end());
  made.push_back('\0');
  if (!mkdtemp(made.data())) {
    *error = "cannot make a private run folder in " + parent + ": " + std::strerror(errno);
    return false;
  }
  path_ = made.data();
  own_ = true;
  // Each file under the name the program would find in the source folder, so
  // it sees the same spelling there; a missing one stays missing.
  Machine m;
  m.current_dir = source;
  for (const char* wanted : kReadByName) {
    const std::string from = resolve_name(m, wanted);
    struct stat st {};
    if (stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const fs::path to = fs::path(path_) / fs::path(from).filename();
    std::error_code ec;
    fs::copy_file(from, to, ec);
    if (ec) {
      *error = "cannot copy " + from + " into the private run folder: " + ec.message();
      remove();
      return false;
    }
  }
  return true;
}

bool holds_what_the_program_reads(const std::string& dir) {
  Machine m;
  m.current_dir = dir;
  for (const char* wanted : kReadByName) {
    struct stat st {};
    if (stat(resolve_name(m, wanted).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  }
  return true;
}

std::string temp_folder() {
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  return ec ? std::string("/tmp") : tmp.string();
}

std::string runtime_folder() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  if (run && *run == '/' && fs::is_directory(run, ec)) return run;
  return temp_folder();
}

}  // namespace pc
