// loader-icon: the menu's icons, cut from the board's portrait as the kit
// cuts them (tools/board/icons.h).
//
//   loader-icon PICTURE.raw PAL.bin OUT NAME SIZE...
//
// writes OUT/SIZExSIZE/apps/NAME.png for each SIZE.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/png_file.h"
#include "tools/board/icons.h"

namespace {

// Cuts one portrait picture into PNG icons, one for each size given on the command line. The
// picture and palette are read whole and their lengths checked before anything is written. Sizes
// are then handled in order, and the first that fails ends the run, leaving the icons already
// written.
std::vector<uint8_t> read_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: loader-icon PICTURE.raw PAL.bin OUT NAME SIZE...\n");
    return 2;
  }
  const std::vector<uint8_t> picture = read_bytes(argv[1]), pal = read_bytes(argv[2]);
  // A file that cannot be opened reads as empty, so it is refused here too.
  if (picture.size() != 64000 || pal.size() != 768) {
    std::fprintf(stderr, "loader-icon: %s must hold a 64000-byte picture and %s a 768-byte palette\n", argv[1],
                 argv[2]);
    return 1;
  }
  std::string error;
  for (int i = 5; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    const std::string dir = std::string(argv[3]) + "/" + argv[i] + "x" + argv[i] + "/apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // atoi gives 0 for text that does not start with a number; testing the size first keeps such a
    // value from board::icon.
    if (size <= 0 || !host::write_png(dir + "/" + argv[4] + ".png", board::icon(picture, pal, size), &error)) {
      std::fprintf(stderr, "loader-icon: cannot write the %s icon: %s\n", argv[i], error.c_str());
      return 1;
    }
  }
  return 0;
}
