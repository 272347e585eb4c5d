// The bash completion the build makes, driven as bash-completion drives it
// (its two helpers stood in for, or bash-completion's own where it is
// installed), and in a shell without bash-completion, against the real
// tools' --help.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/command.h"

namespace {

// How the completion is loaded.
enum class Helpers { kStandIns, kNone, kBashCompletion };

constexpr const char* kBashCompletion = "/usr/share/bash-completion/bash_completion";

// The words offered for `line` (the word being completed is the last,
// possibly empty), in a folder holding the one file FILES, so a file name
// asked for is offered as FILES; what the shell said on stderr after them.
std::string offered(const std::string& line, Helpers helpers = Helpers::kStandIns) {
  std::string script = "cd \"$(mktemp -d)\" && : > FILES || exit 1\n";
  if (helpers == Helpers::kStandIns)
    script +=
        "_init_completion() { words=(\"${COMP_WORDS[@]}\"); cword=$COMP_CWORD; "
        "cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}; }\n"
        "_filedir() { COMPREPLY=(FILES); }\n";
  if (helpers == Helpers::kBashCompletion) script += std::string(". ") + kBashCompletion + "\n";
  script += ". '" LOADER_COMPLETION "'\nCOMP_WORDS=(" + line + ")\n";
  script += line.ends_with(' ') ? "COMP_WORDS+=('')\n" : "";
  script +=
      "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\nCOMP_LINE=\"${COMP_WORDS[*]}\"\nCOMP_POINT=${#COMP_LINE}\n"
      "_loader_tool\necho \"${COMPREPLY[*]}\"\nrm -rf \"$PWD\"\n";
  const auto r = testing_support::run({.argv = {"bash", "-c", script}}, 30);
  std::string out = r.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out + r.err;
}

bool has_all(const std::string& words, const std::string& wanted) {
  std::istringstream want(wanted);
  std::string all = " " + words + " ";
  for (std::string w; want >> w;)
    if (all.find(" " + w + " ") == std::string::npos) return false;
  return true;
}

TEST(Completion, OffersEachToolsSubcommandsOptionsAndValues) {
  const std::string record = LOADER_RECORD, screen = LOADER_SCREEN, board = LOADER_BOARD_TOOL;
  const struct {
    std::string line, wanted;
  } cases[] = {
      {record + " --", "--program --dir --keys --shot --wav --frames --frame-hashes --trace --max-seconds --version"},
      {record + " --wav ", "FILES"},
      {record + " --keys ", ""},
      {screen + " ", "crunch decode png export-pascal export-c"},
      {screen + " cr", "crunch"},
      {screen + " crunch --", "--output --depth --rows --pad --help"},
      {screen + " crunch -o ", "FILES"},
      {screen + " crunch --depth ", "25 50"},
      {screen + " png ", "FILES"},
      {board + " ", "check new make data name package"},
      {board + " package --", "--command --recorder --under --help"},
      {board + " package --command ", ""},
      {board + " make --", "--program --speech-script --help"},
      {board + " data --", "--speech-script --quiet --help"},
      {board + " check ", "FILES"},
  };
  const bool installed = std::filesystem::exists(kBashCompletion);
  for (const Helpers helpers : {Helpers::kStandIns, Helpers::kNone, Helpers::kBashCompletion}) {
    if (helpers == Helpers::kBashCompletion && !installed) continue;
    SCOPED_TRACE(helpers == Helpers::kStandIns ? "stand-ins"
                 : helpers == Helpers::kNone   ? "no bash-completion"
                                               : "bash-completion");
    for (const auto& c : cases) {
      const std::string got = offered(c.line, helpers);
      if (c.wanted.empty()) EXPECT_EQ(got, "") << c.line;
      else EXPECT_TRUE(has_all(got, c.wanted)) << c.line << "\n offered: " << got << "\n wanted: " << c.wanted;
    }
  }
  if (!installed) GTEST_SKIP() << "bash-completion is not installed (LOADER_TEST_PACKAGES=1 scripts/setup.sh)";
}

}  // namespace
