// loader-record as a child process the test can signal and watch: its
// output collected on threads, its end awaited with a time limit so a hang
// fails the test instead of stalling it.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct RecorderProcess {
  // Starts the recorder with args. stdout_fd / stderr_fd: where the child's
  // streams go; -1 collects them (see out(), err()). extra_env: NAME=VALUE.
  explicit RecorderProcess(const std::vector<std::string>& args, const std::vector<std::string>& extra_env = {},
                           int stdout_fd = -1, int stderr_fd = -1);
  ~RecorderProcess();  // kills a child still running

  // The exit code, 128 + n when killed by signal n (then killed_by() is n),
  // or -1 when it did not end within seconds (it is then killed).
  int wait(double seconds = 120);
  void signal(int sig) const;
  bool running() const;
  int killed_by() const { return killed_by_; }

  std::string out() const;
  std::string err() const;

  pid_t pid = -1;

 private:
  void collect(int fd, std::string* into);
  mutable std::mutex mu_;
  std::string out_, err_;
  std::vector<std::thread> readers_;
  bool done_ = false;
  int code_ = -1;
  int killed_by_ = 0;
};

// Runs the recorder to its end; exit code and stdout+stderr.
struct Finished {
  int code;
  std::string out, err;
};
Finished run_recorder(const std::vector<std::string>& args, const std::vector<std::string>& extra_env = {});

}  // namespace testing_support
