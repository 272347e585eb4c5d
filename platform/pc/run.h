// Runs the program on a machine and turns however it ends into an exit code.
#pragma once

#include <functional>

#include "platform/pc/pc.h"

namespace pc {

// Binds m, runs body, and on every way out (normal end, halt, a closed window,
// the recorder's time limit) runs the exit hooks, removes the files this run
// created and did not delete, and reports the exit. Returns the exit code.
int run_program(Machine& m, const std::function<void()>& body);

// The same end for a program that cannot be unwound, called from within one
// of its calls into the PC when the process must leave at once (the window
// system went away under the thread it runs on): hooks, files, report.
void end_program_at_once(Machine& m, int code);

}  // namespace pc
