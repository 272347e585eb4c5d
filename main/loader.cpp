// The intro in a window, titled by the board's name. It reads no arguments.
// Its board's data comes from its own program file, loaded before anything
// is shown: a file without it is refused with one line and exit code 1.
#include <cstdio>

#include "host/self.h"
#include "main/program.h"
#include "platform/sdl/window.h"

int main() {
  const std::string file = host::own_program_file();
  const std::vector<pc::DataSlot> data = loader::board_data();
  if (std::string why; !pc::load_program_data(file, data, &why)) {
    std::fprintf(stderr, "loader: the program file %s %s\n", file.c_str(), why.c_str());
    return 1;
  }
  loader::reset_program();
  return pc::run_in_window(loader::program, loader::board_name() + " loader");
}
