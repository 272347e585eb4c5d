/*
 * Runs a command as a child process in a group of its own and gathers its output and exit code.
 * The constructor forks and starts one reader thread for each stream that is not sent elsewhere;
 * the threads append to strings guarded by mu_, so output can be read while the child runs.
 * Waiting reaps the child, joins the readers and settles the result in done_ and code_, after
 * which the collected output is complete. The helpers at the end do all this in one call.
 */
#include "tests/support/command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

extern char** environ;

namespace testing_support {

namespace {

// The program file argv[0] names: as given when it holds a slash, else the
// first executable of that name on PATH.
std::string program_of(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // The <= lets an empty last entry count as the current folder. For "/bin:" the second round has
  // at = 5 and end = 5, which gives ".".
  for (size_t at = 0; at <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string dir = end > at ? dirs.substr(at, end - at) : ".";
    const std::string file = dir + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return file;
    at = end + 1;
  }
  return name;
}

// The test's environment with the command's NAME=VALUE entries put in.
std::vector<std::string> environment_of(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& e : extra) {
    // The name keeps its '=', so replacing PATH= leaves a variable such as PATHEXT= alone.
    const std::string name = e.substr(0, e.find('=') + 1);
    std::erase_if(env, [&](const std::string& old) { return old.compare(0, name.size(), name) == 0; });
    env.push_back(e);
  }
  return env;
}

}  // namespace

// Starts the child at once. argv and envp only point into c and env, so both must stay unchanged
// until the fork has copied them.
Process::Process(const Command& c) {
  // Everything the child needs is made before the fork: between fork and exec
  // it only makes system calls.
  const std::string program = program_of(c.argv.empty() ? std::string() : c.argv[0]);
  std::vector<std::string> env = environment_of(c.env);
  std::vector<char*> argv, envp;
  for (const auto& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // A pipe is made only for a stream with no file, descriptor or merge given for it.
  const bool collect_out = c.stdout_file.empty() && c.stdout_fd < 0;
  const bool collect_err = !c.stderr_to_stdout && c.stderr_file.empty() && c.stderr_fd < 0;
  int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  const pid_t parent = getpid();
  // Close-on-exec keeps the pipe ends out of other programs, where a stray write end would hold
  // back end-of-file. The copies made by dup2 do not inherit the flag and survive the exec.
  if ((!collect_out || pipe2(out_pipe, O_CLOEXEC) == 0) && (!collect_err || pipe2(err_pipe, O_CLOEXEC) == 0))
    pid = fork();
  if (pid == 0) {
    setpgid(0, 0);  // its own group, so a time-out ends all it started
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would come, so a changed parent
    // ends the child here.
    if (getppid() != parent) _exit(127);
    // A file name wins over a descriptor, and a descriptor over the pipe.
    auto open_out = [](const std::string& file, int fd, int pipe_end) {
      if (!file.empty()) return ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      return fd >= 0 ? fd : pipe_end;
    };
    const int out = open_out(c.stdout_file, c.stdout_fd, out_pipe[1]);
    const int err = c.stderr_to_stdout ? out : open_out(c.stderr_file, c.stderr_fd, err_pipe[1]);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || err < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    // The folder changes after the output files are opened, so their relative names count from the
    // test's folder, while a relative program path counts from c.dir.
    if (!c.dir.empty() && chdir(c.dir.c_str()) != 0) _exit(126);
    // The test runner may ignore or block signals; the child starts clean.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // Parent and child both set the group, so it exists whichever of them runs first.
  if (pid > 0) setpgid(pid, pid);
  // The parent must drop its write ends, or the readers would never see end-of-file.
  for (int fd : {out_pipe[1], err_pipe[1]})
    if (fd >= 0) close(fd);
  if (pid <= 0) {  // no pipe or no fork: nothing runs
    for (int fd : {out_pipe[0], err_pipe[0]})
      if (fd >= 0) close(fd);
    done_ = true;
    return;
  }
  // Reading starts right away so that a child with much output does not block on a full pipe.
  if (collect_out) readers_.emplace_back([this, fd = out_pipe[0]] { collect(fd, &out_); });
  if (collect_err) readers_.emplace_back([this, fd = err_pipe[0]] { collect(fd, &err_); });
}

// Reads until end-of-file, which comes once the last holder of the write end has closed it, and
// then closes fd. The lock is held only while appending, not during a blocking read.
void Process::collect(int fd, std::string* into) {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::lock_guard lock(mu_);
    into->append(buf, static_cast<size_t>(n));
  }
  close(fd);
}

// A child still running gets SIGTERM and ten seconds before wait kills it. The readers must be
// joined before the members they write to go away.
Process::~Process() {
  if (pid > 0 && !done_) {
    kill_group(SIGTERM);
    wait(10);
  }
  for (auto& t : readers_)
    if (t.joinable()) t.join();
}

// A negative pid addresses the whole group; the child alone is tried if that fails.
void Process::kill_group(int sig) const {
  if (kill(-pid, sig) != 0) kill(pid, sig);
}

int Process::wait(double seconds) {
  // A reaped child cannot be waited for again, so later calls return the stored code.
  if (done_) return code_;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) {
      done_ = true;
      return code_;
    }
    if (std::chrono::steady_clock::now() > until) {
      // Killing the whole group also closes pipe ends held by the child's own children, which lets
      // the joins below finish.
      kill_group(SIGKILL);
      waitpid(pid, &status, 0);
      done_ = true;
      for (auto& t : readers_) t.join();
      code_ = -1;
      return code_;
    }
    usleep(2000);
  }
  done_ = true;
  for (auto& t : readers_) t.join();
  if (WIFEXITED(status)) {
    code_ = WEXITSTATUS(status);
  } else {
    killed_by_ = WTERMSIG(status);
    // Death by a signal is reported as a shell does it: SIGKILL, 9, gives 137.
    code_ = 128 + killed_by_;
  }
  return code_;
}

void Process::signal(int sig) const {
  if (pid > 0 && !done_) kill(pid, sig);
}

bool Process::running() const {
  if (pid <= 0 || done_) return false;
  siginfo_t info{};
  // WNOWAIT leaves an ended child to be reaped by wait. With WNOHANG, si_pid stays 0 while the
  // child is still running.
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

std::string Process::out() const {
  std::lock_guard lock(mu_);
  return out_;
}

std::string Process::err() const {
  std::lock_guard lock(mu_);
  return err_;
}

Finished run(const Command& command, double seconds) {
  Process p(command);
  const int code = p.wait(seconds);
  return {code, p.out(), p.err()};
}

Finished shell(const std::string& line, double seconds) {
  // Both streams end up in the output string in the order they were written, and the error string
  // stays empty.
  return run({.argv = {"/bin/sh", "-c", line}, .stderr_to_stdout = true}, seconds);
}

}  // namespace testing_support
