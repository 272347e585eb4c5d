// The tree's shell scripts: quoted() of scripts/lib.sh, which the scripts use
// to print commands for the user to copy, and shellcheck over every script.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/command.h"

namespace {

namespace fs = std::filesystem;
const fs::path kRoot = LOADER_SOURCE_DIR;

// The script path arrives as $0 and the word as $1, so the shell never parses the word itself
// before quoted() gets it.
std::string quoted(const std::string& word) {
  const auto r = testing_support::run(
      {.argv = {"/bin/sh", "-c", ". \"$0\" && quoted \"$1\"", (kRoot / "scripts/lib.sh").string(), word}});
  EXPECT_EQ(r.code, 0) << r.err;
  return r.out;
}

// What the shell makes of a printed word.
std::string read_back(const std::string& printed) {
  // The printed text is pasted in unescaped so that the shell parses it. A word left unquoted
  // would split, and printf repeats %s for each piece: my boards/rust belt would come back as
  // myboards/rust. With the format given first, -n is data and not an option.
  const auto r = testing_support::run({.argv = {"/bin/sh", "-c", "printf '%s' " + printed}});
  EXPECT_EQ(r.code, 0) << r.err;
  return r.out;
}

TEST(ShellLib, QuotedGivesAWordTheShellReadsBackAsItWas) {
  const struct {
    std::string word;
    bool plain;  // printed as it is
  } cases[] = {
      {"build/boards/Rust_Belt/dist/rust-belt-loader", true},
      {"-n", true},
      {"LOADER_JOBS=4,a+b:c@d%e", true},
      {"", false},
      {"my boards/rust belt", false},
      {"it's", false},
      {"''", false},
      {"$(id) `id` $HOME ${x}", false},
      {"*?[ab]~#!;&|<>(){}\\", false},
      {"a line\nand another", false},
      {"ends in line breaks\n\n", false},
      {"\xc3\x9cml\xc3\xa4ut", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const std::string printed = quoted(c.word);
    if (c.plain) EXPECT_EQ(printed, c.word);
    else EXPECT_EQ(printed.front(), '\'') << printed;
    // Holds for plain and quoted words alike, trailing line breaks included.
    EXPECT_EQ(read_back(printed), c.word) << printed;
  }
}

// The shell scripts of the tree: *.sh, and files that start with a shell's
// #! line; build folders and npm's packages left out.
std::vector<std::string> shell_scripts() {
  // Takes #!/bin/sh and #!/usr/bin/env bash, but not #!/usr/bin/env python3; the last group keeps
  // longer names that begin with sh from matching.
  static const std::regex shebang(R"(^#!\s*(/usr)?/bin/(env\s+)?(ba|da)?sh(\s|$))");
  std::vector<std::string> found;
  for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory()) {
      // Names starting with build are skipped only directly under the root, at depth 0; a build
      // folder deeper down is still searched.
      if (name == ".git" || name == "node_modules" || (it.depth() == 0 && name.rfind("build", 0) == 0))
        it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    // An empty file leaves the line empty, so only its extension can select it.
    std::ifstream in(it->path());
    std::string first;
    std::getline(in, first);
    if (it->path().extension() == ".sh" || std::regex_search(first, shebang))
      found.push_back(fs::relative(it->path(), kRoot).string());
  }
  // Directory iteration has no fixed order; sorting keeps the command the same between runs.
  std::sort(found.begin(), found.end());
  return found;
}

TEST(ShellCheck, EveryShellScriptOfTheTreeIsClean) {
  if (testing_support::shell("command -v shellcheck").code != 0)
    GTEST_SKIP() << "shellcheck is not installed (LOADER_TEST_PACKAGES=1 scripts/setup.sh)";
  const std::vector<std::string> scripts = shell_scripts();
  // Guards the search itself: .ci/run has no extension, so only its #! line can get it found.
  for (const char* known : {"scripts/lib.sh", "scripts/setup.sh", ".ci/run"})
    EXPECT_NE(std::find(scripts.begin(), scripts.end(), known), scripts.end()) << known << " is not among the scripts found";
  std::vector<std::string> argv = {"shellcheck", "--format=gcc", "--external-sources"};
  argv.insert(argv.end(), scripts.begin(), scripts.end());
  // The script paths are relative to the root, so shellcheck has to run there.
  const auto r = testing_support::run({.argv = argv, .dir = kRoot.string()});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
