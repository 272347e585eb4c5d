// The runner: the one place that catches the program's end.
#include "platform/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

namespace pc {

namespace {
void remove_leftovers(Machine& m) {
  for (const std::string& path : m.created_files) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link at the path stays; a file the program
    // already deleted fails here and gets no trace line.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) {
      const auto slash = path.rfind('/');
      trace("delete " + (slash == std::string::npos ? path : path.substr(slash + 1)));
    }
  }
  m.created_files.clear();
}
}  // namespace

int run_program(Machine& m, const std::function<void()>& body) {
  Bind bind(m);
  int code = 0;
  try {
    body();
  } catch (const Exit& e) {
    // The clock's time limit arrives here as Exit{124}, so the run returns 124.
    code = e.code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "loader: %s\n", e.what());
    code = 1;
  }
  // Hooks run while the handles are still open, so they can still use them.
  for (auto& hook : m.exit_hooks) hook();
  m.exit_hooks.clear();
  // The table holds bare descriptors, which clearing it would not close.
  for (auto& [handle, fd] : m.handles) ::close(fd);
  m.handles.clear();
  remove_leftovers(m);
  trace("exit " + std::to_string(code));
  return code;
}

}  // namespace pc
