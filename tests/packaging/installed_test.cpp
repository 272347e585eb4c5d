// The installed tree, made by `cmake --install` into a temporary DESTDIR as a
// package is staged: its commands find their files from their own folder, in
// the build tree, installed under a root, and with that root moved elsewhere
// (an unpacked package).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/command.h"
#include "tests/support/run_dir.h"
#include "tools/board/kit.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

// The board kit speaks a board's speech.txt without being told where its
// script lies.
TEST(Installed, TheBoardKitSpeaksABoardsTextWithItsOwnScript) {
  for (const std::string& tool : board::missing_speech_tools())
    GTEST_SKIP() << "speaking a board's text needs " << tool << ", which is not installed";
  ScratchDir work;
  const fs::path staged = work.path / "stage", moved = work.path / "unpacked", board = work.path / "board";
  const auto install = testing_support::run(
      {.argv = {CMAKE_COMMAND, "--install", LOADER_BUILD_DIR, "--prefix", "/usr"}, .env = {"DESTDIR=" + staged.string()},
       .stderr_to_stdout = true},
      120);
  ASSERT_EQ(install.code, 0) << install.out;
  const fs::path kit = fs::path("usr/bin/loader-board");
  ASSERT_TRUE(fs::is_regular_file(staged / kit)) << install.out;

  fs::create_directories(board);
  for (const auto& e : fs::directory_iterator(LOADER_SAMPLE_BOARD))
    if (e.path().filename() != "speech.wav") fs::copy_file(e.path(), board / e.path().filename());
  testing_support::write_file((board / "speech.txt").string(), {'C', 'A', 'L', 'L', ' ', 'U', 'S', '\n'});

  // From a folder of its own, with nothing of the tree on its PATH.
  auto speaks = [&](const fs::path& tool, const char* what) {
    const fs::path out = work.path / "out";
    fs::remove_all(out);
    const auto r = testing_support::run(
        {.argv = {tool.string(), "data", board.string(), out.string()}, .dir = work.path.string(),
         .stderr_to_stdout = true},
        120);
    EXPECT_EQ(r.code, 0) << what << ":\n" << r.out;
    EXPECT_NE(r.out.find("make_speech: "), std::string::npos) << what << ": the script did not say who spoke:\n" << r.out;
    const auto raw = testing_support::read_file((out / "speech.raw").string());
    int loud = 0;
    for (uint8_t v : raw) loud += std::abs(static_cast<int8_t>(v)) > 20;
    EXPECT_GT(loud, 1000) << what << ": the words are not in the sample";
  };
  speaks(LOADER_BOARD_TOOL, "the build tree's kit");
  speaks(staged / kit, "the kit installed under a root");
  fs::rename(staged, moved);
  speaks(moved / kit, "the kit of that root moved elsewhere");
}

}  // namespace
