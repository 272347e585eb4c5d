// The intro's start command. The program works in its current folder, as it
// did on the PC; this gives it one. Beside a run folder (the program file and
// its main module, as a build's dist/ or a copy of it) that is writable and
// no other start is using, the program runs there; else, as when installed,
// in a private run folder under $XDG_RUNTIME_DIR (or the temporary folder)
// holding a copy of the main module, removed when the run ends, also after a
// signal. The program holds the folder's lock with this command and ends
// with it (SIGHUP when it is killed outright), so no other start uses or
// removes a folder while a program runs in it. Ctrl+F5 screenshots go to the
// folder it was started from, or with --from-menu to the user's pictures
// folder. The exit code is the program's.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/intro_files.h"
#include "platform/run_folder.h"
#include "host/self.h"

namespace {

namespace fs = std::filesystem;

// The start command goes by its file's name, and starts the intro installed
// under it: a copy named after another board starts that board.
const std::string& own_name() {
  static const std::string name = fs::path(host::own_program_file()).filename().string();
  return name;
}

int fail(const std::string& why, int code = 1) {
  std::fprintf(stderr, "%s: %s\n", own_name().c_str(), why.c_str());
  return code;
}

std::string home_folder() {
  const char* home = std::getenv("HOME");
  return home && *home == '/' ? home : "/";
}

// The user's pictures folder: XDG_PICTURES_DIR of user-dirs.dirs when it is
// a folder, else the home folder (as xdg-user-dir answers).
std::string pictures_folder() {
  const std::string home = home_folder();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string dirs = (config && *config == '/' ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(dirs);
  std::string line, found;
  const std::string key = "XDG_PICTURES_DIR=\"";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (!value.empty() && value[0] == '/') found = value;
  }
  std::error_code ec;
  return !found.empty() && fs::is_directory(found, ec) ? found : home;
}

// The run folder beside the program when it holds the main module, can be
// written and no other start holds it (a lock on the folder, kept until this
// process and the program end: *lock is its descriptor); else a private one,
// under $XDG_RUNTIME_DIR or, where no folder can be made there, in the
// temporary folder.
bool choose_run_folder(const host::IntroFiles& files, pc::RunFolder* folder, int* lock, std::string* error) {
  const std::string& own = files.module_folder;
  if (files.run_folder && pc::holds_what_the_program_reads(own) && access(own.c_str(), W_OK | X_OK) == 0) {
    const int fd = open(own.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      *lock = fd;
      if (folder->use(own, error)) return true;
      *error = "the program's folder " + *error;
      return false;
    }
    if (fd >= 0) close(fd);
  }
  const std::string runtime = pc::runtime_folder(), temp = pc::temp_folder();
  if (folder->make_private(own, runtime, own_name(), error)) {
    *lock = folder->lock();
    return true;
  }
  if (runtime == temp || !folder->make_private(own, temp, own_name(), error)) return false;
  *lock = folder->lock();
  return true;
}

// Runs the program file in folder with the signals that end a run passed on
// to it; its exit code, or 128 + the signal that ended it. The program keeps
// the folder's lock (descriptor lock) open as long as it runs, and gets
// SIGHUP should this process die first.
int run_program(const std::string& program, const std::string& folder, const std::string& shots, int lock) {
  sigset_t ends, old;
  sigemptyset(&ends);
  for (const int sig : {SIGCHLD, SIGHUP, SIGINT, SIGTERM}) sigaddset(&ends, sig);
  signal(SIGCHLD, SIG_DFL);  // an ignored SIGCHLD would reap the child unseen
  sigprocmask(SIG_BLOCK, &ends, &old);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) return fail(std::string("cannot start the program: ") + std::strerror(errno));
  if (child == 0) {
    // Ends with this process, also when that was killed before this line.
    if (prctl(PR_SET_PDEATHSIG, SIGHUP) != 0 || getppid() != parent) _exit(128 + SIGHUP);
    if (lock >= 0) fcntl(lock, F_SETFD, 0);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (chdir(folder.c_str()) != 0) _exit(fail("cannot enter the run folder " + folder + ": " + std::strerror(errno)));
    setenv("LOADER_SHOT_DIR", shots.c_str(), 1);
    // The window's class is the menu entry's name, so a desktop matches them.
    setenv("SDL_VIDEO_X11_WMCLASS", own_name().c_str(), 1);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", own_name().c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(fail("cannot run " + program + ": " + std::strerror(errno)));
  }
  for (;;) {
    siginfo_t info{};
    if (sigwaitinfo(&ends, &info) < 0) continue;
    if (info.si_signo != SIGCHLD) {
      kill(child, info.si_signo);
      continue;
    }
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child && WIFEXITED(status)) return WEXITSTATUS(status);
    if (done == child && WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool from_menu = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--from-menu") {
      from_menu = true;
    } else if (a == "--version") {
      std::printf("%s %s\n", own_name().c_str(), LOADER_VERSION);
      return 0;
    } else if (a == "--help") {
      std::printf(
          "usage: %s [--from-menu]\nRuns the intro in a window. --from-menu: Ctrl+F5 screenshots go to the "
          "pictures folder instead of the current one.\n",
          own_name().c_str());
      return 0;
    } else {
      return fail("unknown argument " + a + " (usage: " + own_name() + " [--from-menu])", 2);
    }
  }
  std::error_code ec;
  const std::string here = fs::current_path(ec).string();
  const std::string shots = from_menu || ec ? pictures_folder() : here;
  const host::IntroFiles files = host::find_intro_files(host::own_folder(), own_name());
  if (!fs::is_regular_file(files.program_file, ec))
    return fail("the program file " + files.program_file + " is missing");
  pc::RunFolder folder;
  std::string error;
  int lock = -1;
  if (!choose_run_folder(files, &folder, &lock, &error)) return fail(error);
  const int code = run_program(files.program_file, folder.path(), shots, lock);
  folder.remove();
  return code;
}
