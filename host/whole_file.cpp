// Writing outputs safely: a fresh file renamed over the target, or a device
// or FIFO written in place.
#include "host/whole_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace host {

namespace {

std::string message(const std::string& name, const std::string& why) { return "cannot write " + name + ": " + why; }

// Whether a link may be followed where it lies, as the kernel's
// fs.protected_symlinks decides for the links it follows: in a sticky folder
// anyone may write to, only a link of the caller's own or of the folder's
// owner. Else a link planted there by another user could have this process
// replace a file of its own elsewhere. False with the reason.
bool may_follow(const std::string& link, const struct stat& link_st, std::string* why) {
  const size_t slash = link.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : link.substr(0, slash);
  struct stat dir {};
  if (stat(folder.c_str(), &dir) != 0) return true;
  const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  if (!shared || link_st.st_uid == geteuid() || link_st.st_uid == dir.st_uid) return true;
  *why = "the symbolic link " + link + " is another user's (uid " + std::to_string(link_st.st_uid) +
         ") in the sticky folder " + folder + " that anyone may write to: it is not followed there, as the " +
         "kernel's fs.protected_symlinks would not follow it";
  return false;
}

// A target that is a symbolic link keeps its link: the file it names is the
// one written, made where it points when it does not exist yet. False with
// the reason for links that go round or may not be followed.
bool through_links(const std::string& path, std::string* target, std::string* why) {
  *target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(target->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (!may_follow(*target, st, why)) return false;
    std::vector<char> to(PATH_MAX + 1);
    const ssize_t n = readlink(target->c_str(), to.data(), PATH_MAX);
    if (n < 0) return true;
    const std::string link(to.data(), static_cast<size_t>(n));
    const size_t slash = target->rfind('/');
    *target = link.front() == '/' || slash == std::string::npos ? link : target->substr(0, slash + 1) + link;
  }
  *why = std::strerror(ELOOP);
  return false;
}

// Whether the stream can take more bytes without waiting.
bool ready_for_more(int fd, int wait_ms = 0) {
  pollfd p{fd, POLLOUT, 0};
  return poll(&p, 1, wait_ms) == 1 && (p.revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
}

bool stopping(const std::atomic<int>* stop) { return stop && stop->load() != 0; }

// How long a wait in place sleeps between looks at the stop flag: a signal
// that comes just before a wait begins is seen after this at the latest.
constexpr int kLookMs = 50;

// Where an output to path goes, and how it is written.
struct Destination {
  std::string target;     // path, or through a link the file it names
  bool in_place = false;  // a device or FIFO: written as it stands
};

// A regular file or a new name is replaced by a fresh file; a device or FIFO
// is written in place. False with the reason for a folder or any other kind.
bool destination(const std::string& path, Destination* d, std::string* error) {
  d->in_place = false;
  std::string why;
  if (!through_links(path, &d->target, &why)) {
    *error = message(path, why);
    return false;
  }
  // What the path leads to as the kernel sees it: a name for a descriptor
  // (/dev/stdout, /proc/self/fd/N) leads to the pipe or terminal it has
  // open, which only the name itself opens.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
  if (S_ISDIR(st.st_mode)) {
    *error = message(path, "it is a folder");
    return false;
  }
  if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    *error = message(path, "not a regular file, device or FIFO");
    return false;
  }
  d->in_place = true;
  d->target = path;
  return true;
}

// Creates a fresh file beside target; its name in *fresh.
int open_fresh(const std::string& target, std::string* fresh) {
  int fd = -1;
  for (int n = 0; n < 100 && fd < 0; ++n) {
    *fresh = target + ".tmp" + std::to_string(getpid()) + "." + std::to_string(n);
    fd = ::open(fresh->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) fresh->clear();
  return fd;
}

}  // namespace

bool OutputFile::fail(int err, std::string* error) {
  *error = message(name_, std::strerror(err));
  discard();
  return false;
}

bool OutputFile::open(const std::string& path, std::string* error) {
  discard();
  name_ = path;
  interrupted_ = false;
  Destination d;
  if (!destination(path, &d, error)) return false;
  target_ = d.target;
  if (d.in_place) {
    // A FIFO without a reader gives ENXIO without blocking: wait for one,
    // looking at the stop flag, and give up once stopping.
    for (;;) {
      fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
      if (fd_ >= 0 || (errno != ENXIO && errno != EINTR)) break;
      if (stopping(stop_)) {
        interrupted_ = true;
        return fail(EINTR, error);
      }
      poll(nullptr, 0, kLookMs);
    }
    if (fd_ < 0) return fail(errno, error);
    // It stays non-blocking: a write that cannot go on at once says so, and
    // the wait for room looks at the stop flag.
    own_fd_ = true;
    note_kind();
    return true;
  }
  fd_ = open_fresh(target_, &fresh_);
  if (fd_ < 0) return fail(errno, error);
  own_fd_ = true;
  rewrite_base_ = 0;
  return true;
}

void OutputFile::open_stdout() {
  discard();
  name_ = "standard output";
  interrupted_ = false;
  fd_ = STDOUT_FILENO;
  own_fd_ = false;
  struct stat st {};
  if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && lseek(fd_, 0, SEEK_CUR) == 0) rewrite_base_ = 0;
  note_kind();
}

void OutputFile::note_kind() {
  struct stat st {};
  pipe_ = fstat(fd_, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

bool OutputFile::write(std::span<const uint8_t> data, std::string* error) {
  if (fd_ < 0) {
    *error = message(name_, "not open");
    return false;
  }
  size_t done = 0;
  while (done < data.size()) {
    size_t n = data.size() - done;
    // Standard output is not ours to make non-blocking: wait until it takes
    // more, and then give a pipe no more than it takes without blocking.
    if (fresh_.empty() && !own_fd_) {
      if (!wait_for_room(error)) return false;
      if (pipe_) n = std::min<size_t>(n, PIPE_BUF);
    }
    const ssize_t w = ::write(fd_, data.data() + done, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && own_fd_) {
        if (!wait_for_room(error)) return false;
        continue;
      }
      return fail(errno, error);
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

bool OutputFile::wait_for_room(std::string* error) {
  // Once the program is stopping, a stream that cannot take more at once (a
  // FIFO or pipe nobody reads) is given up rather than waited on.
  while (!ready_for_more(fd_, stopping(stop_) ? 0 : kLookMs)) {
    if (stopping(stop_)) {
      interrupted_ = true;
      return fail(EINTR, error);
    }
  }
  return true;
}

bool OutputFile::rewrite(uint64_t offset, std::span<const uint8_t> data, std::string* error) {
  if (fd_ < 0 || rewrite_base_ < 0) {
    *error = message(name_, "cannot go back in it");
    return false;
  }
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t w =
        ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(rewrite_base_ + offset + done));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return fail(errno, error);
    done += static_cast<size_t>(w);
  }
  return true;
}

bool OutputFile::commit(std::string* error) {
  if (fd_ < 0) {
    *error = message(name_, "not open");
    return false;
  }
  if (!own_fd_) {
    fd_ = -1;
    return true;
  }
  // Linux closes the descriptor even when close reports EINTR.
  if (::close(fd_) != 0 && errno != EINTR) {
    fd_ = -1;
    return fail(errno, error);
  }
  fd_ = -1;
  if (!fresh_.empty()) {
    if (std::rename(fresh_.c_str(), target_.c_str()) != 0) return fail(errno, error);
    fresh_.clear();
  }
  return true;
}

void OutputFile::discard() {
  if (fd_ >= 0 && own_fd_) ::close(fd_);
  fd_ = -1;
  own_fd_ = false;
  rewrite_base_ = -1;
  if (!fresh_.empty()) ::unlink(fresh_.c_str());
  fresh_.clear();
}

bool check_output(const std::string& path, std::string* error) {
  Destination d;
  if (!destination(path, &d, error)) return false;
  if (d.in_place) {
    if (access(d.target.c_str(), W_OK) != 0) {
      *error = message(path, std::strerror(errno));
      return false;
    }
    return true;
  }
  std::string fresh;
  const int fd = open_fresh(d.target, &fresh);
  if (fd < 0) {
    *error = message(path, std::strerror(errno));
    return false;
  }
  ::close(fd);
  ::unlink(fresh.c_str());
  return true;
}

std::string output_target(const std::string& path) {
  std::string target, why;
  return through_links(path, &target, &why) ? target : path;
}

bool write_whole_file(const std::string& path, std::span<const uint8_t> data, std::string* error,
                      const std::atomic<int>* stop) {
  OutputFile out;
  out.stop_on(stop);
  return out.open(path, error) && out.write(data, error) && out.commit(error);
}

}  // namespace host
