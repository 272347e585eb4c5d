// Programs the tests start: a child with its own arguments, environment,
// folder and streams, its output collected on threads and its end awaited
// with a time limit, so a hang fails the test instead of stalling it.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct Command {
  std::vector<std::string> argv = {};  // argv[0]: a path, or a name looked up in PATH
  std::vector<std::string> env = {};   // NAME=VALUE, on top of the test's own environment
  std::string dir = {};                // the child's working folder; empty: the test's
  // Where the child's standard output and error go: a file written anew,
  // else a descriptor of the test's, else (neither given) collected.
  std::string stdout_file = {}, stderr_file = {};
  int stdout_fd = -1, stderr_fd = -1;
  bool stderr_to_stdout = false;  // both streams into one, in the order written
};

// A running child. Its standard input is /dev/null; it dies with the test.
class Process {
 public:
  explicit Process(const Command& command);
  ~Process();  // ends a child still running: SIGTERM, then SIGKILL
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The exit code, 128 + n when killed by signal n (then killed_by() is n),
  // or -1 when it did not end within seconds (it is then killed, with all it
  // started). A child that could not be started ends with 127.
  int wait(double seconds = 120);
  void signal(int sig) const;
  bool running() const;
  int killed_by() const { return killed_by_; }

  std::string out() const;
  std::string err() const;

  pid_t pid = -1;

 private:
  void collect(int fd, std::string* into);
  void kill_group(int sig) const;
  mutable std::mutex mu_;
  std::string out_, err_;
  std::vector<std::thread> readers_;
  bool done_ = false;
  int code_ = -1;
  int killed_by_ = 0;
};

// A command run to its end: the exit code (as Process::wait gives it) and
// what it wrote.
struct Finished {
  int code = -1;
  std::string out, err;
};
Finished run(const Command& command, double seconds = 600);

// A line for /bin/sh, its standard error in out with its standard output.
Finished shell(const std::string& line, double seconds = 600);

}  // namespace testing_support
