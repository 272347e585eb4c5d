// Writes the sample board's two text screens as .ans files:
//
//   screen_design OUTDIR      OUTDIR/start.ans (80x25) and OUTDIR/end.ans (80x50)
#include <cstdio>
#include <string>

#include "assets/screens/design.h"
#include "host/whole_file.h"

namespace {

// Writes the screen, and says how long it crunches over its first `rows`
// rows, as the build crunches it.
bool save(const std::string& path, const screen::Cells& cells, int rows) {
  std::string error;
  const std::vector<uint8_t> ans = screens::ans_of(cells);
  if (!pc::write_whole_file(path, ans, &error)) {
    std::fprintf(stderr, "screen_design: %s\n", error.c_str());
    return false;
  }
  std::string ignored;
  const auto shown = screen::parse_ans(ans, cells.depth, &ignored);
  std::printf("%s: %zu bytes crunched\n", path.c_str(), shown ? screen::crunch(*shown, rows).size() : 0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screen_design OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const auto start = screens::start_screen(screens::sample_start());
  const bool ok = start && save(dir + "/start.ans", *start, 23) &&
                  save(dir + "/end.ans", screens::end_screen(screens::sample_end()), 50);
  return ok ? 0 : 1;
}
