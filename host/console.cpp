// The program's console on the host: standard output, flushed line by line.
#include "host/console.h"

#include <cstdio>

namespace host {

void console_to_stdout(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace host
