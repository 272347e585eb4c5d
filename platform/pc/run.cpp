// The runner: the one place that catches the program's end.
#include "platform/pc/run.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

namespace pc {

namespace {
// Runs a program body on a bound machine, turns a thrown Exit or standard exception into an exit
// code, and then shuts the machine down.
void remove_leftovers(Machine& m) {
  for (const std::string& path : m.created_files) remove_plain_file(path);
  m.created_files.clear();
}
}  // namespace

int run_program(Machine& m, const std::function<void()>& body) {
  Bind bind(m);
  int code = 0;
  try {
    body();
  } catch (const Exit& e) {
    code = e.code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "loader: %s\n", e.what());
    code = 1;
  }
  end_program_at_once(m, code);
  return code;
}

void end_program_at_once(Machine& m, int code) {
  for (auto& hook : m.exit_hooks) hook();
  m.exit_hooks.clear();
  // Descriptors are closed before the leftover files are deleted, and the exit line follows the
  // deletions in the recording.
  for (auto& [handle, fd] : m.handles) ::close(fd);
  m.handles.clear();
  remove_leftovers(m);
  trace("exit " + std::to_string(code));
}

}  // namespace pc
