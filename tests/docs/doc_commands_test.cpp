// The commands of the README and the docs/ pages, checked against the tree and
// run; and the checker itself, on pages broken one way each.
#include "tests/docs/doc_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace fs = std::filesystem;
using doc_commands::Checker;
using doc_commands::read_page;

namespace {

// Both paths come from macros the build must define. pages() reads this value while the parameter
// list is made, before any test body runs.
const doc_commands::Tree kTree{LOADER_SOURCE_DIR, LOADER_BUILD_DIR};

// Puts one problem on each line of a failure message; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// README.md and every page in docs/.
std::vector<std::string> pages() {
  // README.md is put in by hand, so it stays in the list even if it is missing on disk, and its
  // test then has to deal with that.
  std::vector<std::string> names = {"README.md"};
  // The iterator does not go into subfolders, so a page in a folder below docs/ gets no test. It
  // throws if docs/ itself cannot be opened.
  for (const auto& e : fs::directory_iterator(kTree.source / "docs"))
    if (e.path().extension() == ".md") names.push_back("docs/" + e.path().filename().string());
  // Directory order is unspecified, so the names are sorted to keep the test order stable.
  // Starting at begin() + 1 leaves README.md first.
  std::sort(names.begin() + 1, names.end());
  return names;
}

// The parameter is a page's path from the top of the tree, as pages() returns it.
class DocCommands : public testing::TestWithParam<std::string> {};

// Looks at the page without running its blocks. The Checker is made anew for each page, so nothing
// it keeps in help_ passes from one test to the next.
TEST_P(DocCommands, NameOnlyWhatExistsWithOptionsTheProgramsTake) {
  const auto page = doc_commands::read_page_of(kTree, GetParam());
  Checker checker(kTree);
  const auto problems = checker.check(page);
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

// Uses the default limit of 300 seconds. Blocks marked options-only are left to the check above.
TEST_P(DocCommands, CheapBlocksRunAndWriteOutsideTheTree) {
  const auto page = doc_commands::read_page_of(kTree, GetParam());
  const auto problems = doc_commands::run_cheap_blocks(page, kTree);
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

INSTANTIATE_TEST_SUITE_P(Pages, DocCommands, testing::ValuesIn(pages()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // GoogleTest accepts only letters, digits and underscores here, and no
                           // name twice. The stem drops folder and extension, so docs/a-b.md
                           // becomes a_b; two pages with the same stem in different folders would
                           // clash, as would stems differing only in '-' and '_'.
                           std::string name = fs::path(info.param).stem().string();
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A README broken one way: the problem the checker must report.
struct Broken {
  // Serves both as the failure text and, with its punctuation replaced, as the test's name, so it
  // must differ from row to row.
  const char* what;
  const char* page;
  // A part of the expected line, not the whole of it; rows that care about the position include
  // the "README.md:LINE:" prefix.
  const char* problem;
};

const Broken kBroken[] = {
    {"a missing script", "```sh\nscripts/no-such-script.sh\n```\n", "scripts/no-such-script.sh: no such script"},
    {"a missing script in the text", "Run `scripts/gone.sh` first.\n", "scripts/gone.sh: not in the tree"},
    {"a program the build does not make", "```sh\nbuild/dist/loader-play --keys F10@1\n```\n",
     "build/dist/loader-play: not built"},
    {"an option the recorder does not take",
     "<!-- commands: options-only -->\n```sh\nbuild/dist/loader-record --keys F10@1 \\\n    --gif out.gif\n```\n",
     "README.md:3: build/dist/loader-record: no option --gif"},
    {"an option of another command", "```sh\nbuild/tools/screen/loader-screen decode a.crn -o a.bin --rows 23\n```\n",
     "no option --rows"},
    {"a command the screen tool does not have", "```sh\nbuild/tools/screen/loader-screen squash a.ans -o a.crn\n```\n",
     "no command 'squash'"},
    {"a command the kit does not have", "```sh\nbuild/tools/board/loader-board build ~/boards/x\n```\n",
     "no command 'build'"},
    {"an argument to the intro", "```sh\ncd build/dist && ./loader --fullscreen\n```\n",
     "the intro reads no arguments"},
    {"a variable the script does not read",
     "<!-- commands: options-only -->\n```sh\nLOADER_TURBO=1 scripts/run-tests.sh\n```\n",
     "scripts/run-tests.sh reads no LOADER_TURBO"},
    {"an option the script does not take",
     "<!-- commands: options-only -->\n```sh\nscripts/run-tests.sh --quick\n```\n", "takes no option --quick"},
    {"one of ours named bare", "```sh\nloader-screen png a.crn -o a.png\n```\n", "loader-screen: not on PATH"},
    {"a tool with no install hint", "```sh\nfrobnicate-video intro.mp4\n```\n", "frobnicate-video: not installed here"},
    {"a file of the tree that is not there",
     "```sh\nbuild/tools/screen/loader-screen png boards/nightfall/gone.ans -o ~/a.png\n```\n",
     "boards/nightfall/gone.ans: not in the tree"},
    {"a folder that is not there", "```sh\ncd build/nowhere\n```\n", "cd build/nowhere: no such folder"},
    {"a fence without a language", "```\nscripts/run-intro.sh\n```\n", "a fence without a language"},
    {"a shell fence by another name", "```bash\nscripts/run-intro.sh\n```\n", "write ```sh"},
    {"an indented block", "Run it:\n\n    scripts/run-intro.sh\n", "README.md:3: an indented code block"},
    {"an unknown marker", "<!-- commands: skip -->\n```sh\ntrue\n```\n", "unknown marker 'skip'"},
    {"a marker before no block", "<!-- commands: options-only -->\nText.\n", "not followed by a ``` block"},
    {"a link to no file", "See [the kit](docs/kit.md).\n", "link to docs/kit.md: no such file"},
    {"a link to no heading", "See [options](docs/recording.md#no-such-heading).\n", "no such heading"},
    {"a link to no heading of its own", "# Top\n\nSee [below](#below).\n", "link to #below: no such heading"},
    {"a package install the test would run", "Voices:\n\n```sh\nsudo apt-get install festival sox\n```\n",
     "README.md:4: 'sudo apt-get install festival sox' installs packages or runs as root, which the test never does: "
     "mark the block <!-- commands: options-only -->"},
    {"a package installed after another command", "```sh\nscripts/build-deb.sh ~/deb && dpkg -i ~/deb/x.deb\n```\n",
     "README.md:2: 'dpkg -i ~/deb/x.deb' installs packages"},
};

class BrokenReadme : public testing::TestWithParam<Broken> {};

// The text goes straight to read_page under the name README.md, so no file is written and links
// are taken as from the top of the tree.
TEST_P(BrokenReadme, IsReported) {
  const Broken& b = GetParam();
  Checker checker(kTree);
  const auto problems = checker.check(read_page("README.md", b.page));
  // One matching problem is enough; further problems from the same page do not fail the row.
  EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                          [&](const std::string& p) { return p.find(b.problem) != std::string::npos; }))
      << b.what << ": expected \"" << b.problem << "\" among:\n"
      << joined(problems);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenReadme, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<Broken>& info) {
                           std::string name = info.param.what;
                           // Turns "a missing script" into a_missing_script. The cast matters
                           // because isalnum is undefined for a negative char.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Three blocks, two problems: the first fails, the second succeeds but leaves a file, and the
// third would fail too if its marker did not keep it from running.
TEST(DocCommandsRun, AFailingBlockAndAFileLeftInTheTreeAreReported) {
  const auto page = read_page("README.md",
                              "```sh\ntrue\nfalse\n```\n\n"
                              "```sh\ntouch stray-output.png\n```\n\n"
                              "<!-- commands: options-only -->\n```sh\nfalse\n```\n");
  const auto problems = doc_commands::run_cheap_blocks(page, kTree);
  // ASSERT rather than EXPECT, because the lines below index both entries.
  ASSERT_EQ(problems.size(), 2u) << joined(problems);
  EXPECT_NE(problems[0].find("README.md:2: the block failed with exit code 1"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("wrote 'stray-output.png' at the top of the tree"), std::string::npos) << problems[1];
  // The block ran in the temporary copy, so the real source folder must not have received the
  // file.
  EXPECT_FALSE(fs::exists(kTree.source / "stray-output.png"));
}

TEST(DocCommandsRun, ABlockThatInstallsPackagesIsNeverRun) {
  // The process id keeps test processes running at the same time from sharing the mark.
  const fs::path mark = fs::temp_directory_path() / ("doc-commands-ran-" + std::to_string(getpid()));
  // The touch comes before the sudo line, so a mark on disk would show that the block was started
  // and only stopped later. The whole block has to be refused up front. With -n, sudo would not
  // wait for a password.
  const auto page = read_page("docs/voice.md", "```sh\ntouch '" + mark.string() + "'\nsudo -n true\n```\n");
  const auto problems = doc_commands::run_cheap_blocks(page, kTree);
  // remove returns true only if the file was there, so this both tests for the mark and cleans it
  // up.
  const bool ran = fs::remove(mark);
  EXPECT_FALSE(ran) << "the block ran";
  ASSERT_EQ(problems.size(), 1u) << joined(problems);
  EXPECT_NE(problems[0].find("docs/voice.md:3: 'sudo -n true' installs packages or runs as root"), std::string::npos)
      << problems[0];
}

// A limit of 1 second against a sleep of 30 forces the timeout without a long wait.
TEST(DocCommandsRun, ABlockOutOfTimeIsStoppedAndToldToBeMarked) {
  const auto page = read_page("README.md", "```sh\nsleep 30\n```\n");
  const auto problems = doc_commands::run_cheap_blocks(page, kTree, 1);
  ASSERT_EQ(problems.size(), 1u) << joined(problems);
  EXPECT_NE(problems[0].find("ran out of time: mark it options-only"), std::string::npos) << problems[0];
}

// The second block passes only if it runs after the first and sees the same HOME; a fresh home per
// block would make `test -f` fail.
TEST(DocCommandsRun, BlocksOfAPageShareTheirHomeFolderInOrder) {
  const auto page = read_page("README.md",
                              "```sh\nmkdir -p ~/out && echo made > ~/out/first\n```\n\n"
                              "```sh\ntest -f ~/out/first\n```\n");
  const auto problems = doc_commands::run_cheap_blocks(page, kTree);
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

// Gathers forms that must not raise false alarms: an apostrophe inside a comment, a variable in a
// path, --depth=25 with an equals sign, redirections, and a blank line between marker and fence.
// frobnicate-video passes because the text gives its install command, while the kBroken row
// without that hint is reported. The link to #options needs that heading in the real
// docs/recording.md.
TEST(DocCommandsCheck, APageOfGoodCommandsHasNoProblems) {
  const std::string page =
      "# Top\n\nSee [below](#more-below) and [the recorder](docs/recording.md#options).\n\n"
      "```sh\n"
      "out=~/recordings   # a folder of one's own\n"
      "mkdir -p \"$out\"\n"
      "build/dist/loader-record --keys F10@1,ESC@20+3,ENTER@25 \\\n"
      "    --shot 3:\"$out/face.png\" --wav - >/dev/null 2>&1 && echo done\n"
      "build/tools/screen/loader-screen crunch --depth=25 boards/nightfall/start.ans -o \"$out/s.crn\"\n"
      "```\n\n"
      "## More below\n\n"
      "Needs `sudo apt-get install frobnicate-video`:\n\n"
      "<!-- commands: options-only -->\n\n"
      "```sh\nLOADER_QUICK=1 scripts/run-tests.sh\nfrobnicate-video intro.mp4\n```\n\n"
      "```text\nnot-a-command --at-all\n```\n";
  Checker checker(kTree);
  const auto problems = checker.check(read_page("README.md", page));
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST(DocCommandsCheck, CommandsAreSplitAsTheShellSplitsThem) {
  const doc_commands::Block block{10, "sh", false,
                                  "A=1 B='two words' prog \"x y\" 'a#b' c\\ d # a comment\n"
                                  "first --opt \\\n  value && second | third; fourth 2>&1 >/dev/null\n"
                                  "cd build/dist && ./loader\n"};
  const auto commands = doc_commands::commands_of(block);
  // One command from the first line, four from the second with its continuation, and two from the
  // last, where `cd` counts as a command of its own.
  ASSERT_EQ(commands.size(), 7u);
  EXPECT_EQ(commands[0].line, 10);
  EXPECT_EQ(commands[0].env, (std::vector<std::string>{"A=1", "B=two words"}));
  // Quotes and the backslash are gone, the quoted # stays in its word, and the bare # starts a
  // comment.
  EXPECT_EQ(commands[0].words, (std::vector<std::string>{"prog", "x y", "a#b", "c d"}));
  EXPECT_EQ(commands[1].line, 11);
  EXPECT_EQ(commands[1].words, (std::vector<std::string>{"first", "--opt", "value"}));
  EXPECT_EQ(commands[2].words, (std::vector<std::string>{"second"}));
  EXPECT_EQ(commands[3].words, (std::vector<std::string>{"third"}));
  // Redirections are left out of the words.
  EXPECT_EQ(commands[4].words, (std::vector<std::string>{"fourth"}));
  EXPECT_EQ(commands[6].words, (std::vector<std::string>{"./loader"}));
  // The `cd` before it applies to the commands that follow in the block.
  EXPECT_EQ(commands[6].cwd, fs::path("build/dist"));
}

}  // namespace
