// loader-board make: a board's run folder from the built programs, with no
// compiler. The sample made so runs as the built sample, frame for frame and
// sample for sample; what the kit cannot make from is refused in one line,
// with nothing written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/support/command.h"
#include "tests/support/run_dir.h"
#include "tools/board/outputs.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::ScratchDir;

std::vector<uint8_t> last(const std::vector<uint8_t>& b, size_t n) {
  return {b.end() - static_cast<std::ptrdiff_t>(std::min(n, b.size())), b.end()};
}

testing_support::Finished kit(const std::vector<std::string>& args) {
  std::vector<std::string> argv{LOADER_BOARD_TOOL};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing_support::run({.argv = argv, .stderr_to_stdout = true});
}

// A short run with its sound and every frame's hash, by the recorder.
struct Recorded {
  int code;
  std::vector<uint8_t> hashes, wav;
};
Recorded record(const std::string& program, const ScratchDir& out, const std::string& name) {
  const std::string hashes = out.file(name + ".hashes"), wav = out.file(name + ".wav");
  const auto r = testing_support::run({.argv = {LOADER_RECORD, "--program", program, "--keys",
                                                "F10@1,ESC@16+3,ENTER@24", "--frame-hashes", hashes, "--wav", wav}});
  return {r.code, read_file(hashes), read_file(wav)};
}

TEST(RunFolder, TheSampleMadeFromTheBuiltProgramRunsAsTheBuiltSample) {
  ScratchDir out;
  const std::string folder = out.file("made");
  const auto r = kit({"make", LOADER_SAMPLE_BOARD, folder});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Run it with: " + folder + "/nightfall-loader\n"), std::string::npos) << r.out;
  // The program proper, the board's data and tail, the module: those of the build.
  const auto built = read_file(LOADER_PROGRAM_FILE), made = read_file(folder + "/loader");
  EXPECT_EQ(made, built);
  EXPECT_EQ(read_file(folder + "/apocalyp.669"),
            read_file(fs::path(LOADER_PROGRAM_FILE).parent_path() / "apocalyp.669"));
  for (const char* program : {"loader", "nightfall-loader"}) {
    struct stat st {};
    ASSERT_EQ(stat((folder + "/" + program).c_str(), &st), 0) << program;
    EXPECT_TRUE(st.st_mode & S_IXUSR) << program << " can be started";
  }
  const Recorded a = record(LOADER_PROGRAM_FILE, out, "built"), b = record(folder + "/loader", out, "made");
  ASSERT_EQ(a.code, 0);
  ASSERT_EQ(b.code, 0);
  EXPECT_FALSE(a.hashes.empty());
  EXPECT_EQ(a.hashes, b.hashes);
  EXPECT_EQ(a.wav, b.wav);
}

// Another board's folder: its start command is named after the folder and
// goes by that name; the program file ends in the board's data and tail.
TEST(RunFolder, ABoardOfItsOwnGetsAStartCommandOfItsName) {
  ScratchDir work;
  const std::string board = work.file("Rust Belt");
  ASSERT_EQ(kit({"new", board, "--name", "RUSTBELT BBS"}).code, 0);
  const auto r = kit({"make", board});
  ASSERT_EQ(r.code, 0) << r.out;
  const fs::path folder = work.path / "rust-belt-loader";  // beside the board, by default
  const auto version = testing_support::run({.argv = {(folder / "rust-belt-loader").string(), "--version"}});
  EXPECT_EQ(version.out.rfind("rust-belt-loader ", 0), 0u) << version.out << version.err;
  const auto made = read_file(folder / "loader"), built = read_file(LOADER_PROGRAM_FILE);
  EXPECT_NE(made, built);
  EXPECT_EQ(last(made, 131608), last(read_file(LOADER_PROGRAM_FILE), 131608)) << "the sample's face and voice";
  const std::string name = "RUSTBELT BBS";
  EXPECT_NE(std::search(made.begin(), made.end(), name.begin(), name.end()), made.end()) << "the board's name";
}

TEST(RunFolder, WhatTheKitCannotMakeFromIsRefusedAndNothingIsWritten) {
  ScratchDir work;
  testing_support::write_file(work.file("bare"), std::vector<uint8_t>(200000, 0x90));
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {"a program file without the board's data",
       {"--program", work.file("bare")},
       "the program file " + work.file("bare") + " carries no board data block"},
      {"no program file", {"--program", work.file("none")}, "cannot be read: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"make", LOADER_SAMPLE_BOARD, work.file("out")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = kit(args);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(work.file("out"))) << r.out;
  }
}

// The kit names a board's start command as the build names its own.
TEST(RunFolder, AStartCommandIsNamedAfterTheBoardsFolder) {
  const struct {
    const char* folder;
    const char* command;
  } cases[] = {
      {"/boards/nightfall", "nightfall-loader"},
      {"/boards/Rust Belt", "rust-belt-loader"},
      {"/boards/--Joe's  Place--", "joe-s-place-loader"},
      {"/boards/rust;belt [1] $(x)", "rust-belt-1-x-loader"},
      {"/boards/caf\xC3\xA9", "caf-loader"},
      {"/boards/...", "board-loader"},
      {"/boards/mine/", "mine-loader"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(board::command_name(c.folder), c.command) << c.folder;
    const auto cmake =
        testing_support::run({.argv = {CMAKE_COMMAND, std::string("-DBOARD=") + c.folder, "-P", BOARD_NAME_SCRIPT}});
    // CMake names a folder given with a slash at its end by nothing.
    if (std::string(c.folder).back() != '/') {
      EXPECT_EQ(cmake.out, std::string(c.command) + "\n") << c.folder;
    }
  }
}

}  // namespace
