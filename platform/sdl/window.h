// Runs the program in a window with sound.
#pragma once

#include <functional>

namespace pc {

// Opens the window (exit code 1 with one line on stderr when there is no
// display), runs program on its own thread with the window backend, presents
// its frames until it ends or the window is closed, and returns the exit code.
int run_in_window(const std::function<void()>& program);

}  // namespace pc
