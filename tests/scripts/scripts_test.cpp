// The tree's shell scripts: quoted() of scripts/lib.sh, which the scripts use
// to print commands for the user to copy, and shellcheck over every script.
#include <gtest/gtest.h>

#include <unistd.h>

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

// What a board needs installed beyond the build's own packages: for a voice
// given as speech.txt, the one voice LOADER_VOICE names and sox; nothing for
// a recording.
TEST(ShellLib, ABoardsPackagesAreTheVoiceItsTextNeeds) {
  const fs::path work = fs::temp_directory_path() / ("scripts_test_" + std::to_string(getpid()));
  fs::create_directories(work / "text");
  fs::create_directories(work / "recording");
  std::ofstream(work / "text/speech.txt") << "CALL US\n";
  std::ofstream(work / "recording/speech.wav") << "RIFF";
  const struct {
    const char* board;
    std::string voice;  // LOADER_VOICE; "-" for unset
    int code;
    std::string out, err;
  } cases[] = {
      {"text", "-", 0, "festival\nfestvox-us-slt-hts\nsox\n", ""},
      {"text", "", 0, "festival\nfestvox-us-slt-hts\nsox\n", ""},
      {"text", "festival", 0, "festival\nfestvox-us-slt-hts\nsox\n", ""},
      {"text", "espeak-ng", 0, "espeak-ng\nsox\n", ""},
      {"text", "espeak", 2, "", "LOADER_VOICE is festival or espeak-ng, not espeak\n"},
      {"text", "a b", 2, "", "LOADER_VOICE is festival or espeak-ng, not 'a b'\n"},
      {"recording", "-", 0, "", ""},
      {"recording", "espeak-ng", 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.board) + " " + c.voice);
    const std::string env = c.voice == "-" ? "unset LOADER_VOICE; " : "export LOADER_VOICE='" + c.voice + "'; ";
    const auto r = testing_support::run({.argv = {"/bin/sh", "-c", env + ". \"$0\" && loader_board_packages \"$1\"",
                                                  (kRoot / "scripts/lib.sh").string(), (work / c.board).string()}});
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  fs::remove_all(work);
}

// make_speech.sh speaks with the voice LOADER_VOICE names and no other: the
// other voice, there on the machine (here stand-ins that leave a mark when
// run), is not used, and the line says what to install. Without it, the
// voice there speaks.
TEST(SpeechScript, TheVoiceNamedIsTheOnlyOneThatSpeaks) {
  const fs::path work = fs::temp_directory_path() / ("speech_test_" + std::to_string(getpid()));
  const fs::path bin = work / "bin";
  fs::create_directories(bin);
  std::ofstream(work / "speech.txt") << "CALL US\n";
  // The shell's own tools the script uses, and stand-ins for the voices and sox.
  for (const char* tool : {"sh", "awk", "mktemp", "rm", "cat", "head", "wc", "mv", "dirname"}) {
    const auto where = testing_support::run({.argv = {"/bin/sh", "-c", std::string("command -v ") + tool}});
    std::string path = where.out.substr(0, where.out.find('\n'));
    ASSERT_FALSE(path.empty()) << tool;
    fs::create_symlink(path, bin / tool);
  }
  auto stand_in = [&](const char* name) {
    std::ofstream(bin / name) << "#!/bin/sh\necho " << name << " >> \"" << (work / "ran").string() << "\"\nexit 3\n";
    fs::permissions(bin / name, fs::perms::owner_all);
  };
  stand_in("sox");
  const struct {
    std::vector<const char*> voices;  // stand-ins there
    std::string voice;                // LOADER_VOICE
    std::string says, ran;
  } cases[] = {
      {{"espeak-ng"},
       "festival",
       "LOADER_VOICE=festival asks for festival's voice cmu_us_slt_arctic_hts, which is not installed "
       "(apt-get install festival festvox-us-slt-hts)",
       ""},
      {{"text2wave", "festival"},
       "espeak-ng",
       "LOADER_VOICE=espeak-ng asks for espeak-ng, which is not installed "
       "(apt-get install espeak-ng)",
       ""},
      {{"espeak-ng"}, "espeak", "LOADER_VOICE is festival or espeak-ng, not 'espeak'", ""},
      {{"espeak-ng"}, "", "", "espeak-ng\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.voice);
    for (const char* v : {"espeak-ng", "text2wave", "festival"}) fs::remove(bin / v);
    for (const char* v : c.voices) stand_in(v);
    fs::remove(work / "ran");
    const auto r =
        testing_support::run({.argv = {(bin / "sh").string(), (kRoot / "assets/sound/make_speech.sh").string(),
                                       (work / "speech.txt").string(), (work / "out.raw").string()},
                              .env = {"PATH=" + bin.string(), "LOADER_VOICE=" + c.voice}});
    EXPECT_NE(r.code, 0);
    if (!c.says.empty()) {
      EXPECT_EQ(r.err, "make_speech: " + c.says + "\n");
    }
    std::ifstream ran(work / "ran");
    std::string what((std::istreambuf_iterator<char>(ran)), std::istreambuf_iterator<char>());
    EXPECT_EQ(what, c.ran) << r.err;
    EXPECT_FALSE(fs::exists(work / "out.raw"));
  }
  fs::remove_all(work);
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
  for (const char* known : {"scripts/lib.sh", "scripts/setup.sh", ".ci/run"})
    EXPECT_NE(std::find(scripts.begin(), scripts.end(), known), scripts.end())
        << known << " is not among the scripts found";
  std::vector<std::string> argv = {"shellcheck", "--format=gcc", "--external-sources"};
  argv.insert(argv.end(), scripts.begin(), scripts.end());
  const auto r = testing_support::run({.argv = argv, .dir = kRoot.string()});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
