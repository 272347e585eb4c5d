// The bash completion the build makes, driven as bash-completion drives it
// (its two helpers stood in for), against the real tools' --help.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/command.h"

namespace {

// The words offered for `line` (the word being completed is the last,
// possibly empty); "FILES" when a file name is asked for.
std::string offered(const std::string& line) {
  std::string script = "_init_completion() { words=(\"${COMP_WORDS[@]}\"); cword=$COMP_CWORD; "
                       "cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}; }\n"
                       "_filedir() { COMPREPLY=(FILES); }\n"
                       ". '" LOADER_COMPLETION "'\n"
                       "COMP_WORDS=(" + line + ")\n";
  script += line.ends_with(' ') ? "COMP_WORDS+=('')\n" : "";
  script += "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_loader_tool\necho \"${COMPREPLY[*]}\"\n";
  std::string out = testing_support::run({.argv = {"bash", "-c", script}}, 30).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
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
      {board + " ", "check make"},
      {board + " make --", "--speech-script --help"},
      {board + " check ", "FILES"},
  };
  for (const auto& c : cases) {
    const std::string got = offered(c.line);
    if (c.wanted.empty())
      EXPECT_EQ(got, "") << c.line;
    else
      EXPECT_TRUE(has_all(got, c.wanted)) << c.line << "\n offered: " << got << "\n wanted: " << c.wanted;
  }
}

}  // namespace
