// The Debian packaging made for a board (scripts/build-deb.sh --prepare): the
// package named after the board's folder by the build's own rule, and the
// board's title, whatever the kit accepts, in a control file dpkg takes,
// its fields intact. No package is built: dpkg-gencontrol writes the
// binary package's control file as the build would, and dpkg-deb packs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/command.h"
#include "tests/support/run_dir.h"
#include "tools/board/kit.h"
#include "tools/board/settings.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string chomp(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

bool have(const char* program) { return testing_support::shell(std::string("command -v ") + program).code == 0; }

// The copy of the tree with its debian/ made for the board folder `board`.
fs::path prepare(const fs::path& board, const fs::path& out, const std::vector<std::string>& env = {}) {
  const auto r =
      testing_support::run({.argv = {BUILD_DEB, "--board", board.string(), "--prepare", out.string()}, .env = env}, 120);
  EXPECT_EQ(r.code, 0) << r.err;
  return chomp(r.out);
}

// A control file's fields, by name, of all its paragraphs; continuation
// lines joined with "\n".
std::map<std::string, std::string> fields_of(const std::string& text, std::string* broken) {
  std::map<std::string, std::string> fields;
  std::istringstream in(text);
  std::string last;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) {
      last.clear();
      continue;
    }
    if (line[0] == ' ' && !last.empty()) {
      fields[last] += "\n" + line;
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) {
      *broken += "not a field: '" + line + "'\n";
      continue;
    }
    last = line.substr(0, colon);
    const size_t value = line.find_first_not_of(' ', colon + 1);
    if (fields.count(last)) *broken += "field " + last + " twice\n";
    fields[last] = value == std::string::npos ? "" : line.substr(value);
  }
  return fields;
}

size_t characters(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

std::string toml_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
  return out + "\"";
}

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class DebianPackaging : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"dpkg-gencontrol", "dpkg-parsechangelog", "dpkg-deb"})
      if (!have(tool)) GTEST_SKIP() << tool << " is not installed (dpkg-dev: LOADER_TEST_PACKAGES=1 scripts/setup.sh)";
  }
  ScratchDir work_;
};

// Folder names of every kind give a package name of a-z, 0-9 and -, the same
// one the build gives the start command, in a changelog dpkg reads.
TEST_F(DebianPackaging, AnyBoardFolderNamesItsPackageAsTheBuildNamesItsCommand) {
  const struct {
    std::string folder, package;
  } cases[] = {
      {"Rust Belt", "rust-belt-loader"},
      {"--", "board-loader"},
      {"C:\\BBS;$(id)`id`", "c-bbs-id-id-loader"},
      {"\xc3\x9cn\xc3\xaf" "code.BBS", "n-code-bbs-loader"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path board = work_.path / c.folder;
    fs::create_directories(board);
    write(board / "board.toml", "name = \"X\"\n");
    const fs::path src = prepare(board, work_.path / "out");
    const std::string slug = c.package.substr(0, c.package.size() - 7);
    const auto named = testing_support::run({.argv = {"cmake", "-DBOARD=" + board.string(), "-P",
                                                      std::string(LOADER_SOURCE_DIR) + "/cmake/board_name.cmake"}});
    EXPECT_EQ(chomp(named.out), c.package) << "the build's own rule";
    std::string broken;
    const auto control = fields_of(slurp(src / "debian/control"), &broken);
    EXPECT_EQ(broken, "");
    EXPECT_EQ(control.at("Package"), c.package);
    EXPECT_EQ(control.at("Source"), c.package);
    const std::string changelog = (src / "debian/changelog").string();
    for (const auto& [field, value] : {std::pair<std::string, std::string>{"Source", c.package},
                                       {"Maintainer", slug + " sysop <sysop@" + slug + ".example>"}}) {
      const auto r = testing_support::run({.argv = {"dpkg-parsechangelog", "-l", changelog, "-S", field}});
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(chomp(r.out), value) << field;
    }
    EXPECT_EQ(chomp(slurp(src / "debian/board")), "boards/" + slug);
    EXPECT_TRUE(fs::is_regular_file(src / "boards" / slug / "board.toml"));
  }
}

// The package's build hands CMake the board's path as one word wherever the
// tree lies: in a folder with spaces, quotes or a $ in its name.
TEST_F(DebianPackaging, TheBuildGivesCMakeTheBoardsPathWholeWhereverTheTreeLies) {
  if (!have("make")) GTEST_SKIP() << "make is not installed";
  const fs::path board = work_.path / "Rust Belt";
  fs::create_directories(board);
  write(board / "board.toml", "name = \"X\"\n");
  for (const std::string out : {"a folder/with  spaces", "a \"quoted\" `one` $HOME"}) {
    SCOPED_TRACE(out);
    const fs::path src = prepare(board, work_.path / out);
    // The configure step as make hands it to the shell, with dh_auto_configure
    // printing the words it is given.
    const auto dry = testing_support::run({.argv = {"make", "-s", "-n", "-f", "debian/rules", "override_dh_auto_configure"},
                                           .dir = src.string()});
    ASSERT_EQ(dry.code, 0) << dry.err;
    const auto words = testing_support::run(
        {.argv = {"/bin/sh", "-c", "dh_auto_configure() { printf '%s\\n' \"$@\"; }\n" + dry.out}, .dir = src.string()});
    ASSERT_EQ(words.code, 0) << words.err;
    EXPECT_NE(words.out.find("\n-DLOADER_BOARD=" + (src / "boards/rust-belt").string() + "\n"), std::string::npos)
        << dry.out << words.out;
  }
}

// A board whose voice is speech.txt is spoken at build time by one voice, the
// one its Build-Depends name and the build is given (debian/rules exports
// it to the speech script), whatever else the machine has: festival's, or
// espeak-ng's when LOADER_VOICE asks for it. A recording needs none.
TEST_F(DebianPackaging, ABoardsTextIsSpokenByTheOneVoiceItsBuildDependsName) {
  if (!have("make") || !have("dh_listpackages")) GTEST_SKIP() << "make and debhelper are needed";
  const std::string base = "debhelper-compat (= 13)";
  const struct {
    const char* voice;  // speech.wav for nullptr
    std::vector<std::string> env;
    std::string depends, rules_voice;
  } cases[] = {
      {"speech.txt", {}, ", festival, festvox-us-slt-hts, sox", "festival"},
      {"speech.txt", {"LOADER_VOICE=festival"}, ", festival, festvox-us-slt-hts, sox", "festival"},
      {"speech.txt", {"LOADER_VOICE=espeak-ng"}, ", espeak-ng, sox", "espeak-ng"},
      {"speech.wav", {"LOADER_VOICE=espeak-ng"}, "", "festival"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.voice) + (c.env.empty() ? "" : " " + c.env[0]));
    const fs::path board = work_.path / "rustbelt";
    fs::remove_all(board);
    fs::create_directories(board);
    write(board / "board.toml", "name = \"X\"\n");
    write(board / c.voice, "CALL US\n");
    const fs::path src = prepare(board, work_.path / "out", c.env);
    std::string broken;
    const auto control = fields_of(slurp(src / "debian/control"), &broken);
    std::string depends = control.at("Build-Depends");
    for (size_t at; (at = depends.find('\n')) != std::string::npos;) depends.erase(at, 1);
    for (size_t at; (at = depends.find("  ")) != std::string::npos;) depends.erase(at, 1);
    EXPECT_TRUE(depends.ends_with("scdoc" + c.depends)) << depends;
    for (const char* voice : {"festival", "espeak-ng"})
      EXPECT_EQ(depends.find(voice) != std::string::npos, c.depends.find(voice) != std::string::npos) << depends;
    // The voice the package's build speaks with, as debian/rules gives it.
    const auto rules = testing_support::run({.argv = {"make", "-s", "-f", "debian/rules", "--eval",
                                                      "print-voice: ; @echo \"$$LOADER_VOICE\"", "print-voice"},
                                             .env = {"LOADER_VOICE=something-else"}, .dir = src.string()});
    ASSERT_EQ(rules.code, 0) << rules.err;
    EXPECT_EQ(chomp(rules.out), c.rules_voice);
  }
}

// A board's package needs the board's credits: a board without them stops
// as soon as the kit is built, before the program is, with the kit's lines
// to add naming the board's own board.toml (not its copy in the build), and
// no package is made.
TEST_F(DebianPackaging, ABoardWithoutCreditsStopsBeforeTheProgramIsBuiltWithTheLinesToAdd) {
  // build-deb.sh installs what the package's build needs when it is missing: run only where it is all there.
  for (const char* tool : {"dpkg-buildpackage", "dh", "lintian", "desktop-file-validate", "appstreamcli"})
    if (!have(tool)) GTEST_SKIP() << tool << " is not installed (LOADER_PACKAGE_PACKAGES=1 scripts/setup.sh)";
  const fs::path board = work_.path / "Rust Belt", out = work_.path / "out";
  fs::create_directories(board);
  for (const auto& e : fs::directory_iterator(LOADER_SAMPLE_BOARD)) fs::copy_file(e.path(), board / e.path().filename());
  write(board / "board.toml", "name = \"RUSTBELT BBS\"\n");
  const auto r = testing_support::run({.argv = {BUILD_DEB, "--board", board.string(), out.string()}}, 900);
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("\n" + (board / "board.toml").string() + ": the package's copyright file names who made each part"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("\n[credits]\npages = \"YEAR NAME\""), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find((out / "src").string() + "/boards"), std::string::npos) << "the copy is named:\n" << r.err;
  const std::string log = slurp(out / "build.log");
  EXPECT_NE(log.find("loader-board"), std::string::npos) << "the kit was built";
  EXPECT_EQ(log.find("Linking CXX executable loader-record"), std::string::npos) << "the program was built too";
  for (const auto& e : fs::directory_iterator(out)) EXPECT_NE(e.path().extension(), ".deb") << e.path();
}

// Every name the kit accepts: the one-line description carries it, under 80
// characters, and nothing of it becomes a field, a line or a variable of dpkg.
TEST_F(DebianPackaging, AnyNameTheKitAcceptsGivesAValidControlFile) {
  const std::string tail = " loader, an advertisement intro for a bulletin board";
  const struct {
    std::string name, synopsis;
  } cases[] = {
      {"RUSTBELT BBS", "RUSTBELT BBS" + tail},
      {"A/B & C\\D", "A/B & C\\D" + tail},
      {"C:\\BBS\\", "C:\\BBS\\" + tail},
      {"Bob's \"BBS\" <sysop@x>, 24h", "Bob's \"BBS\" <sysop@x>, 24h" + tail},
      {"#1; `id` $(id) %s", "#1; `id` $(id) %s" + tail},
      {"${Newline}Depends: evil", "$ {Newline}Depends: evil" + tail},
      {"${shlibs:Depends}", "$ {shlibs:Depends}" + tail},
      {"x${", "x${" + tail},
      {"Package: evil", "Package: evil" + tail},
      {".", "." + tail},
      {"  spaced  out  ", "spaced  out  " + tail},
      {"\xc3\x9c" "BER-BOX \xe2\x98\x8e 24H", "\xc3\x9c" "BER-BOX \xe2\x98\x8e 24H" + tail},
      {std::string(60, 'X'), std::string(60, 'X') + " loader"},
      {std::string(27, 'Y'), std::string(27, 'Y') + tail},
      {std::string(28, 'Z'), std::string(28, 'Z') + " loader"},
  };
  const fs::path board = work_.path / "rustbelt";
  fs::create_directories(board);
  write(board / "board.toml", "name = \"X\"\n");
  const fs::path src = prepare(board, work_.path / "out");
  const fs::path root = work_.path / "package", header = work_.path / "window_title.h";
  fs::create_directories(root / "DEBIAN");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    board::Problems problems;
    const auto settings = board::read_settings("name = " + toml_string(c.name) + "\n", "board.toml", &problems);
    ASSERT_TRUE(settings) << "the kit refuses this name";
    board::Board b;
    b.name = settings->name;
    std::string error;
    const auto made = board::make_data(b, "", &error);
    ASSERT_TRUE(made) << error;
    const auto& h = made->at("window_title.h");
    write(header, std::string(h.begin(), h.end()));

    const auto synopsis = testing_support::run(
        {.argv = {"cmake", "-DTITLE_HEADER=" + header.string(), "-DOUT=debian/substvars", "-P", "debian/synopsis.cmake"},
         .dir = src.string(), .stderr_to_stdout = true});
    ASSERT_EQ(synopsis.code, 0) << synopsis.out;
    const auto gen = testing_support::run(
        {.argv = {"dpkg-gencontrol", "-prustbelt-loader", "-Tdebian/substvars", "-Vshlibs:Depends=libc6",
                  "-Vmisc:Depends=", "-P" + root.string()},
         .dir = src.string(), .stderr_to_stdout = true});
    ASSERT_EQ(gen.code, 0) << gen.out;
    EXPECT_EQ(gen.out, "") << "dpkg-gencontrol warns";
    std::string broken;
    const std::string text = slurp(root / "DEBIAN/control");
    const auto fields = fields_of(text, &broken);
    EXPECT_EQ(broken, "") << text;
    for (const auto& [field, value] : fields)
      EXPECT_TRUE(field == "Package" || field == "Version" || field == "Architecture" || field == "Maintainer" ||
                  field == "Installed-Size" || field == "Depends" || field == "Recommends" || field == "Section" ||
                  field == "Priority" || field == "Description")
          << "a field of its own: " << field;
    EXPECT_EQ(fields.at("Package"), "rustbelt-loader");
    EXPECT_EQ(fields.at("Depends"), "libc6");
    // The completion's helpers come with bash-completion.
    EXPECT_EQ(fields.at("Recommends"), "bash-completion");
    const std::string& description = fields.at("Description");
    const std::string first = description.substr(0, description.find('\n'));
    EXPECT_EQ(first, c.synopsis);
    EXPECT_LT(characters(first), 80u);

    // dpkg-deb takes the control file and reads the same line back.
    const std::string deb = (work_.path / "x.deb").string();
    const auto pack = testing_support::run({.argv = {"dpkg-deb", "--build", "-Znone", root.string(), deb},
                                            .stderr_to_stdout = true});
    ASSERT_EQ(pack.code, 0) << pack.out;
    const auto back = testing_support::run({.argv = {"dpkg-deb", "-f", deb, "Description"}});
    EXPECT_EQ(back.out.substr(0, back.out.find('\n')), c.synopsis);
  }
}

}  // namespace
