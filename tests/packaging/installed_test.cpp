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
  const auto install = testing_support::run({.argv = {CMAKE_COMMAND, "--install", LOADER_BUILD_DIR, "--prefix", "/usr"},
                                             .env = {"DESTDIR=" + staged.string()},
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
    const auto r = testing_support::run({.argv = {tool.string(), "data", board.string(), out.string()},
                                         .dir = work.path.string(),
                                         .stderr_to_stdout = true},
                                        120);
    EXPECT_EQ(r.code, 0) << what << ":\n" << r.out;
    EXPECT_NE(r.out.find("make_speech: "), std::string::npos) << what << ": the script did not say who spoke:\n"
                                                              << r.out;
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

// Installed under a root and that root moved elsewhere (an unpacked
// package), the kit starts a new board from the sample installed with it and
// fills the templates installed with it for the board's package: nothing
// comes from the tree it was built from. Both are marked here to tell.
TEST(Installed, TheKitMakesABoardAndItsPackageFromWhatIsInstalledWithIt) {
  for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "strip"})
    if (testing_support::shell(std::string("command -v ") + tool).code != 0)
      GTEST_SKIP() << tool << " is not installed";
  ScratchDir work;
  const fs::path staged = work.path / "stage", moved = work.path / "unpacked", board = work.path / "boards/rustbelt";
  const auto install = testing_support::run({.argv = {CMAKE_COMMAND, "--install", LOADER_BUILD_DIR, "--prefix", "/usr"},
                                             .env = {"DESTDIR=" + staged.string()},
                                             .stderr_to_stdout = true},
                                            120);
  ASSERT_EQ(install.code, 0) << install.out;
  const fs::path data = staged / "usr/share" / LOADER_NAME;
  for (const char* name : {"desktop.in", "metainfo.xml.in", "intro.6.in"})
    EXPECT_TRUE(fs::is_regular_file(data / "templates" / name)) << name;
  for (const auto& e : fs::directory_iterator(LOADER_SAMPLE_BOARD))
    EXPECT_EQ(testing_support::read_file((data / "sample" / e.path().filename()).string()),
              testing_support::read_file(e.path().string()))
        << e.path().filename();
  auto replace = [](const fs::path& file, const std::string& from, const std::string& to) {
    auto bytes = testing_support::read_file(file.string());
    std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << file << " lacks " << from;
    text.replace(at, from.size(), to);
    testing_support::write_file(file.string(), {text.begin(), text.end()});
  };
  replace(data / "sample/board.toml", "music = \"2026 The loader authors\"", "music = \"2026 The installed sample\"");
  replace(data / "templates/desktop.in", "Terminal=false\n", "Terminal=false\n# from the installed template\n");
  fs::rename(staged, moved);
  const fs::path kit = moved / "usr/bin/loader-board";

  const auto made = testing_support::run(
      {.argv = {kit.string(), "new", board.string()}, .dir = work.path.string(), .stderr_to_stdout = true});
  ASSERT_EQ(made.code, 0) << made.out;
  const auto toml_bytes = testing_support::read_file((board / "board.toml").string());
  const std::string toml(toml_bytes.begin(), toml_bytes.end());
  EXPECT_NE(toml.find("music = \"2026 The installed sample\""), std::string::npos) << toml;
  for (const char* part : {"pages", "screens"})
    replace(board / "board.toml", std::string("# ") + part + " = \"YEAR NAME\"\n# " + part + "-licence = \"LICENCE\"",
            std::string(part) + " = \"2026 Rusty\"\n" + part + "-licence = \"CC0-1.0\"");

  const auto deb = testing_support::run({.argv = {kit.string(), "deb", board.string(), work.path.string()},
                                         .dir = work.path.string(),
                                         .stderr_to_stdout = true},
                                        300);
  ASSERT_EQ(deb.code, 0) << deb.out;
  const auto entry = testing_support::run({.argv = {"sh", "-c",
                                                    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one text
                                                    "dpkg-deb --fsys-tarfile \"$1\"/rustbelt-loader_*.deb | tar -xOf - "
                                                    "./usr/share/applications/rustbelt-loader.desktop",
                                                    "sh", work.path.string()}});
  EXPECT_NE(entry.out.find("\n# from the installed template\n"), std::string::npos) << entry.out << entry.err;
}

}  // namespace
