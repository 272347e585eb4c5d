/*
 * Starts the recorder with fork and execve, gathers its output and waits for its end with a time
 * limit. Each collected stream has a thread that drains its pipe, so the child can't stall on a
 * full one. wait() reaps the child and joins these threads, so after it returns out() and err()
 * are complete; before that they give what has arrived so far, under the mutex. Once done_ is set,
 * the process number is no longer used.
 */
#include "tests/record/recorder_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace testing_support {

RecorderProcess::RecorderProcess(const std::vector<std::string>& args, const std::vector<std::string>& extra_env,
                                 int stdout_fd, int stderr_fd) {
  int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  // The close-on-exec flag drops the pipe's own descriptors at execve, while the copies dup2 makes
  // on 1 and 2 stay open.
  if (stdout_fd < 0 && pipe2(out_pipe, O_CLOEXEC) != 0) return;
  if (stderr_fd < 0 && pipe2(err_pipe, O_CLOEXEC) != 0) return;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const auto& e : extra_env) env.push_back(e);
  std::vector<char*> argv{const_cast<char*>(LOADER_RECORD)}, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Pointers are taken only once env is full, since growing it could move the strings.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid = fork();
  if (pid == 0) {
    dup2(stdout_fd >= 0 ? stdout_fd : out_pipe[1], 1);
    dup2(stderr_fd >= 0 ? stderr_fd : err_pipe[1], 2);
    // The test runner may ignore or block signals; the recorder starts clean.
    sigset_t none;
    // A signal mask and ignored signals would otherwise survive execve.
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : {SIGHUP, SIGINT, SIGTERM, SIGPIPE}) ::signal(s, SIG_DFL);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails; _exit leaves the parent's copied buffers unflushed.
    _exit(127);
  }
  if (stdout_fd < 0) {
    // The reader sees the end of the stream only when no write end is left open, this one
    // included.
    close(out_pipe[1]);
    readers_.emplace_back([this, fd = out_pipe[0]] { collect(fd, &out_); });
  }
  if (stderr_fd < 0) {
    close(err_pipe[1]);
    readers_.emplace_back([this, fd = err_pipe[0]] { collect(fd, &err_); });
  }
}

void RecorderProcess::collect(int fd, std::string* into) {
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

RecorderProcess::~RecorderProcess() {
  if (pid > 0 && !done_) {
    kill(pid, SIGKILL);
    wait(10);
  }
  for (auto& t : readers_)
    if (t.joinable()) t.join();
}

int RecorderProcess::wait(double seconds) {
  if (done_) return code_;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      // SIGKILL can't be caught, so this wait without a limit only reaps the child.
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
    // SIGINT is 2 and gives 130. A recorder that exits with 130 by itself leaves killed_by_ at 0.
    code_ = 128 + killed_by_;
  }
  return code_;
}

void RecorderProcess::signal(int sig) const {
  if (pid > 0 && !done_) kill(pid, sig);
}

bool RecorderProcess::running() const {
  if (pid <= 0 || done_) return false;
  siginfo_t info{};
  // WNOWAIT leaves the exit status for wait() to fetch; si_pid stays 0 while the child runs.
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

std::string RecorderProcess::out() const {
  std::lock_guard lock(mu_);
  return out_;
}

std::string RecorderProcess::err() const {
  std::lock_guard lock(mu_);
  return err_;
}

Finished run_recorder(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
  RecorderProcess p(args, extra_env);
  const int code = p.wait();
  return {code, p.out(), p.err()};
}

}  // namespace testing_support
