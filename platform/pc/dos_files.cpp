// DOS files (interrupt 0x21): the program's own path, names resolved in the
// current directory, handles for reading and writing, and the rule that only
// a plain file is emptied or deleted.
#include "platform/pc/pc.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pc {

namespace {
std::string base_name(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

std::string program_path() { return machine().program_file; }

std::string resolve_name(const Machine& m, std::string_view name) {
  const std::string wanted(name);
  const std::string dir = m.current_dir.empty() ? "." : m.current_dir;
  if (wanted.find('/') == std::string::npos) {
    // The file this run created under any spelling of the name.
    for (const std::string& path : m.created_files)
      if (path.size() > dir.size() && path.compare(0, dir.size() + 1, dir + "/") == 0 &&
          strcasecmp(path.c_str() + dir.size() + 1, wanted.c_str()) == 0)
        return path;
    // Else the exact spelling, else the byte-wise smallest of the other
    // spellings: the same file whatever order the folder lists them in.
    if (DIR* d = opendir(dir.c_str())) {
      std::string found;
      while (const dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, wanted.c_str()) != 0) continue;
        if (wanted == e->d_name) {
          found = e->d_name;
          break;
        }
        if (found.empty() || std::strcmp(e->d_name, found.c_str()) < 0) found = e->d_name;
      }
      closedir(d);
      if (!found.empty()) return dir + "/" + found;
    }
  }
  return wanted.starts_with('/') ? wanted : dir + "/" + wanted;
}

namespace {
// A file the program may empty, overwrite or delete: a regular file with one
// name and its write permission; a link of either kind, a read-only file,
// a device, FIFO or folder is left alone.
bool is_plain_file(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_nlink == 1 && (st.st_mode & S_IWUSR) != 0;
}
}  // namespace

bool remove_plain_file(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !is_plain_file(st) || ::unlink(path.c_str()) != 0) return false;
  trace("delete " + base_name(path));
  return true;
}

namespace {
int add_handle(Machine& m, int fd) {
  const int h = m.next_handle++;
  m.handles[h] = fd;
  return h;
}

int host_fd(int handle) {
  auto& hs = machine().handles;
  const auto it = hs.find(handle);
  return it == hs.end() ? -1 : it->second;
}
}  // namespace

int dos_open_read(std::string_view name) {
  Machine& m = machine();
  if (m.backend) m.backend->await_file(name);
  const std::string path = name == m.program_file ? m.program_file : resolve_name(m, name);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return add_handle(m, fd);
}

int dos_create(std::string_view name) {
  Machine& m = machine();
  const std::string path = resolve_name(m, name);
  // Never through a link, never onto a device or pipe, never over a file
  // with other names or a read-only one: only a plain file is emptied.
  struct stat before {};
  if (lstat(path.c_str(), &before) == 0 && !is_plain_file(before)) return -1;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || ftruncate(fd, 0) != 0) {
    ::close(fd);
    return -1;
  }
  if (std::find(m.created_files.begin(), m.created_files.end(), path) == m.created_files.end())
    m.created_files.push_back(path);
  trace("create " + base_name(path));
  return add_handle(m, fd);
}

int64_t dos_file_size(int handle) {
  struct stat st {};
  const int fd = host_fd(handle);
  return fd >= 0 && fstat(fd, &st) == 0 ? st.st_size : -1;
}

bool dos_seek(int handle, int64_t pos) {
  const int fd = host_fd(handle);
  return fd >= 0 && pos >= 0 && lseek(fd, pos, SEEK_SET) == pos;
}

int dos_read(int handle, void* buf, int n) {
  const int fd = host_fd(handle);
  if (fd < 0 || n <= 0) return 0;
  int done = 0;
  while (done < n) {
    const ssize_t r = ::read(fd, static_cast<char*>(buf) + done, static_cast<size_t>(n - done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<int>(r);
  }
  return done;
}

int dos_write(int handle, const void* buf, int n) {
  const int fd = host_fd(handle);
  if (fd < 0 || n <= 0) return 0;
  int done = 0;
  while (done < n) {
    const ssize_t r = ::write(fd, static_cast<const char*>(buf) + done, static_cast<size_t>(n - done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<int>(r);
  }
  return done;
}

void dos_close(int handle) {
  auto& hs = machine().handles;
  const auto it = hs.find(handle);
  if (it == hs.end()) return;
  ::close(it->second);
  hs.erase(it);
}

bool dos_delete(std::string_view name) {
  Machine& m = machine();
  const std::string path = resolve_name(m, name);
  if (!remove_plain_file(path)) return false;
  std::erase(m.created_files, path);
  return true;
}

}  // namespace pc
