// Runs the program on a machine and turns however it ends into an exit code.
#pragma once

#include <functional>

#include "platform/pc.h"

namespace pc {

// Binds m, runs body, and on every way out (normal end, halt, a closed window,
// the recorder's time limit) runs the exit hooks, removes the files this run
// created and did not delete, and reports the exit. Returns the exit code.
int run_program(Machine& m, const std::function<void()>& body);

}  // namespace pc
