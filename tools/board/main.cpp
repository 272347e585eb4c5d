// loader-board: the board kit's command.
//
//   loader-board check DIR         checks every file of the board folder DIR
//   loader-board make DIR OUT      checks, then writes the build's data into OUT
//
// Every problem is reported, each as FILE:LINE:COLUMN: what is wrong (screen
// rules name the screen's row and column), and the exit code is 1. Files in
// OUT are rewritten only when their content changes, each one whole.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>

#include "host/whole_file.h"
#include "tools/board/kit.h"
#include "tools/screen/screen_codec.h"

namespace {

std::optional<board::Board> checked(const std::string& dir) {
  board::Problems problems;
  auto b = board::read_board(dir, &problems);
  for (const auto& p : problems) std::fprintf(stderr, "%s\n", board::format(p).c_str());
  if (!b)
    std::fprintf(stderr, "loader-board: %zu problem%s in %s\n", problems.size(), problems.size() == 1 ? "" : "s",
                 dir.c_str());
  return b;
}

int make(const std::string& dir, const std::string& out, const std::string& speech_script) {
  const auto b = checked(dir);
  if (!b) return 1;
  std::string error;
  const auto files = board::make_data(*b, speech_script, &error);
  if (!files) {
    std::fprintf(stderr, "loader-board: %s\n", error.c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  for (const auto& [name, bytes] : *files) {
    const std::string path = out + "/" + name;
    std::string ignored;
    if (auto have = screen::read_file(path, &ignored); have && *have == bytes) continue;
    if (!pc::write_whole_file(path, bytes, &error)) {
      std::fprintf(stderr, "loader-board: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"The board kit: checks a board folder and makes the intro's data from it."};
  app.require_subcommand(1);
  std::string dir, out, speech_script;
  auto* check = app.add_subcommand("check", "check every file of the board folder DIR");
  check->add_option("DIR", dir, "board folder")->required();
  auto* mk = app.add_subcommand("make", "check DIR, then write the build's data into OUT");
  mk->add_option("DIR", dir, "board folder")->required();
  mk->add_option("OUT", out, "folder for the data")->required();
  mk->add_option("--speech-script", speech_script, "the script that speaks speech.txt");
  CLI11_PARSE(app, argc, argv);
  try {
    if (check->parsed()) return checked(dir) ? 0 : 1;
    return make(dir, out, speech_script);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "loader-board: %s\n", e.what());
    return 1;
  }
}
