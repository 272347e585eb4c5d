// Runs the program in a window with sound.
#pragma once

#include <functional>
#include <string>

namespace pc {

constexpr int kDisplayLost = 3;

// Opens the window under the given title (exit code 1 with one line on
// stderr when there is no display), runs program with the window backend
// (on its own thread, or where no present waits for the monitor on the
// window's), presents every retrace it hands over until it ends, and
// returns the exit code. A closed window ends the run with 0; SIGHUP, SIGINT
// and SIGTERM end it with 128 + the signal; a display that goes away (the X
// server ends) ends it the same way with kDisplayLost, the process leaving at
// once without another word to the server. When the program wrote text since
// its last mode set, the window stays on that screen until a key is pressed
// or it is closed.
int run_in_window(const std::function<void()>& program, const std::string& title);

}  // namespace pc
