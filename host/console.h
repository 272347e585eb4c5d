// The program's console on the host: each text line goes to standard output
// at once, so a watcher sees it when the program prints it.
#pragma once

#include <string_view>

namespace host {

// Writes line and a newline to standard output and flushes it.
void console_to_stdout(std::string_view line);

}  // namespace host
