#include "platform/run_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/pc/pc.h"

namespace pc {

namespace fs = std::filesystem;

namespace {
// What the program opens by name in its current folder.
constexpr const char* kReadByName[] = {"apocalyp.669"};
// In each private folder: a file locked for as long as the process that made
// the folder lives. The lock goes with the process however it ends (kill -9
// too), so an unlocked one marks a folder nobody will remove.
constexpr const char* kOwner = ".owner";

// Removes the private folders NAME.XXXXXX in parent that their processes
// left behind: the user's own, holding an owner file nobody locks.
void remove_left_behind(const std::string& parent, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(parent, ec)) {
    const std::string file = entry.path().filename().string();
    if (file.size() != name.size() + 7 || file.compare(0, name.size() + 1, name + ".") != 0) continue;
    struct stat st {};
    if (lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
    const int fd = ::open((entry.path() / kOwner).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;  // being made, or not one of ours
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) fs::remove_all(entry.path(), ec);
    ::close(fd);
  }
}

// The owner file of a new private folder, locked before it takes its name so
// no one ever finds it unlocked while its process lives; its descriptor, or -1.
int take_ownership(const std::string& folder) {
  const std::string fresh = folder + "/" + kOwner + ".new";
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX) != 0 || std::rename(fresh.c_str(), (folder + "/" + kOwner).c_str()) != 0) {
    ::close(fd);
    ::unlink(fresh.c_str());
    return -1;
  }
  return fd;
}
}  // namespace

RunFolder::~RunFolder() { remove(); }

void RunFolder::remove() {
  if (!own_) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
  own_ = false;
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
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
  remove_left_behind(parent, name);
  std::string pattern = parent + "/" + name + ".XXXXXX";
  std::vector<char> made(pattern.begin(), pattern.end());
  made.push_back('\0');
  if (!mkdtemp(made.data())) {
    *error = "cannot make a private run folder in " + parent + ": " + std::strerror(errno);
    return false;
  }
  path_ = made.data();
  own_ = true;
  lock_ = take_ownership(path_);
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
  if (run && *run == '/' && fs::is_directory(run, ec) && access(run, W_OK | X_OK) == 0) return run;
  return temp_folder();
}

}  // namespace pc
