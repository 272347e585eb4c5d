// The Debian packages: the sample's, built from a copy of the tree
// (scripts/build-deb.sh --prepare makes the copy; nothing is built here), and
// a board's own, made by the kit with dpkg-deb (loader-board deb) from the
// built programs with no compiler: its files and control fields for a board
// with an awkward name and a home page, and what it refuses, with nothing
// written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/support/command.h"
#include "tests/support/run_dir.h"
#include "tools/board/program_file.h"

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

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The sample's package build hands CMake the board's path as one word
// wherever the tree lies: in a folder with spaces, quotes or a $ in its name.
TEST(DebianPackaging, TheSamplesBuildGivesCMakeTheBoardsPathWholeWhereverTheTreeLies) {
  if (!have("make")) GTEST_SKIP() << "make is not installed";
  ScratchDir work;
  for (const std::string out : {"a folder/with  spaces", "a \"quoted\" `one` $HOME"}) {
    SCOPED_TRACE(out);
    const auto prepared = testing_support::run({.argv = {BUILD_DEB, "--prepare", (work.path / out).string()}}, 120);
    ASSERT_EQ(prepared.code, 0) << prepared.err;
    const fs::path src = chomp(prepared.out);
    // The configure step as make hands it to the shell, with dh_auto_configure
    // printing the words it is given.
    const auto dry = testing_support::run(
        {.argv = {"make", "-s", "-n", "-f", "debian/rules", "override_dh_auto_configure"}, .dir = src.string()});
    ASSERT_EQ(dry.code, 0) << dry.err;
    const auto words = testing_support::run(
        {.argv = {"/bin/sh", "-c", "dh_auto_configure() { printf '%s\\n' \"$@\"; }\n" + dry.out}, .dir = src.string()});
    ASSERT_EQ(words.code, 0) << words.err;
    EXPECT_TRUE(contains(words.out, "\n-DLOADER_BOARD=" + (src / "boards/nightfall").string() + "\n"))
        << dry.out << words.out;
  }
}

// A board of its own, made by the kit in work/FOLDER with the name given in
// board.toml, every part credited, and the home page given (or none).
fs::path new_board(const fs::path& work, const std::string& folder, const std::string& toml_name,
                   const std::string& homepage) {
  const fs::path board = work / folder;
  const auto made =
      testing_support::run({.argv = {LOADER_BOARD_TOOL, "new", board.string()}, .stderr_to_stdout = true});
  EXPECT_EQ(made.code, 0) << made.out;
  std::string toml = slurp(board / "board.toml");
  const size_t name = toml.find("\nname = ") + 1;
  toml.replace(name, toml.find('\n', name) - name,
               "name = " + toml_name + (homepage.empty() ? "" : "\nhomepage = \"" + homepage + "\""));
  for (const char* part : {"pages", "screens"}) {
    const std::string by = std::string("# ") + part + " = \"YEAR NAME\"",
                      licence = std::string("# ") + part + "-licence";
    toml.replace(toml.find(by), by.size(), std::string(part) + " = \"2026 Bob Sysop\"");
    const size_t l = toml.find(licence);
    toml.replace(l, toml.find('\n', l) - l, std::string(part) + "-licence = \"CC-BY-4.0\"");
  }
  write(board / "board.toml", toml);
  return board;
}

std::string architecture() { return chomp(testing_support::run({.argv = {"dpkg", "--print-architecture"}}).out); }

class BoardDeb : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "strip"})
      if (!have(tool)) GTEST_SKIP() << tool << " is not installed (dpkg-dev: LOADER_TEST_PACKAGES=1 scripts/setup.sh)";
  }
  ScratchDir work_;
};

// The package holds the board's run folder under its name, with its menu
// entry, metainfo, icons, man page and documents, each file's mode and
// owner as installed; the title is escaped in each (tests/board/deb_test.cpp
// reads each back). No compiler is asked: every one on PATH is a stub that
// notes its call.
TEST_F(BoardDeb, HoldsTheBoardsRunFolderAndItsFilesUnderItsName) {
  const std::string title =
      "BOB'S \\\"BBS\\\" & \xc3\x9c"
      "BER \xe2\x98\x8e";  // as board.toml writes it
  const fs::path board = new_board(work_.path, "Bob's \"BBS\"", "\"" + title + "\"", "https://bob.example/a&b/");
  const std::string name = "bob-s-bbs-loader", shown =
                                                   "BOB'S \"BBS\" & \xc3\x9c"
                                                   "BER \xe2\x98\x8e loader";
  const fs::path stubs = work_.path / "stubs", called = work_.path / "compilers-called";
  fs::create_directories(stubs);
  for (const char* compiler : {"cc", "gcc", "g++", "c++", "clang", "clang++", "cmake", "make", "emcc"}) {
    write(stubs / compiler,
          "#!/bin/sh\necho \"$0 $*\" >> '" + called.string() + "'\necho \"$0: no compiler\" >&2\nexit 1\n");
    fs::permissions(stubs / compiler, fs::perms(0755));
  }
  const fs::path out = work_.path / "out";
  const auto r = testing_support::run({.argv = {LOADER_BOARD_TOOL, "deb", board.string(), out.string()},
                                       .env = {"PATH=" + stubs.string() + ":" + std::getenv("PATH")},
                                       .stderr_to_stdout = true},
                                      300);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(fs::exists(called)) << slurp(called);
  const std::string arch = architecture();
  const fs::path deb = out / (name + "_" LOADER_VERSION "_" + arch + ".deb");
  EXPECT_TRUE(contains(r.out, "the package is " + deb.string() + "; install it with: sudo apt install ")) << r.out;
  ASSERT_TRUE(fs::is_regular_file(deb)) << r.out;
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1) << "only the package is left";

  const std::map<std::string, std::string> fields = {
      {"Package", name},         {"Version", LOADER_VERSION},
      {"Architecture", arch},    {"Maintainer", "bob-s-bbs sysop <sysop@bob-s-bbs.example>"},
      {"Suggests", LOADER_NAME}, {"Section", "misc"},
      {"Priority", "optional"},  {"Homepage", "https://bob.example/a&b/"},
  };
  for (const auto& [field, value] : fields)
    EXPECT_EQ(chomp(testing_support::run({.argv = {"dpkg-deb", "-f", deb.string(), field}}).out), value) << field;
  const std::string depends = testing_support::run({.argv = {"dpkg-deb", "-f", deb.string(), "Depends"}}).out;
  for (const char* library : {"libc6 (>= ", "libsdl2-2.0-0", "libxmp4"})
    EXPECT_TRUE(contains(depends, library)) << depends;
  const std::string description = testing_support::run({.argv = {"dpkg-deb", "-f", deb.string(), "Description"}}).out;
  EXPECT_EQ(description.substr(0, description.find('\n')), shown + ", an advertisement intro for a bulletin board");
  const std::string size =
      chomp(testing_support::run({.argv = {"dpkg-deb", "-f", deb.string(), "Installed-Size"}}).out);
  EXPECT_GT(std::stoi(size), 500) << size;

  // Every file, its mode and its owner.
  std::set<std::string> expected = {
      "-rwxr-xr-x usr/bin/" + name,
      "-rwxr-xr-x usr/libexec/" + name + "/loader",
      "-rw-r--r-- usr/share/" + name + "/apocalyp.669",
      "-rw-r--r-- usr/share/applications/" + name + ".desktop",
      "-rw-r--r-- usr/share/metainfo/" + name + ".metainfo.xml",
      "-rw-r--r-- usr/share/man/man6/" + name + ".6.gz",
      "-rw-r--r-- usr/share/doc/" + name + "/copyright",
      "-rw-r--r-- usr/share/doc/" + name + "/README",
      "-rw-r--r-- usr/share/doc/" + name + "/changelog.gz",
  };
  for (const char* size : {"16", "22", "24", "32", "48", "64", "128", "256"})
    expected.insert(std::string("-rw-r--r-- usr/share/icons/hicolor/") + size + "x" + size + "/apps/" + name + ".png");
  std::set<std::string> listed;
  std::istringstream listing(testing_support::run({.argv = {"dpkg-deb", "-c", deb.string()}}).out);
  for (std::string mode, owner, bytes, day, time, path; listing >> mode >> owner >> bytes >> day >> time >> path;) {
    EXPECT_EQ(owner, "root/root") << path;
    if (mode[0] == 'd') EXPECT_EQ(mode, "drwxr-xr-x") << path;
    else listed.insert(mode + " " + path.substr(2));
  }
  EXPECT_EQ(listed, expected);

  const fs::path root = work_.path / "root";
  const auto x =
      testing_support::run({.argv = {"dpkg-deb", "-x", deb.string(), root.string()}, .stderr_to_stdout = true});
  ASSERT_EQ(x.code, 0) << x.out;
  const std::string entry = slurp(root / "usr/share/applications" / (name + ".desktop"));
  EXPECT_TRUE(contains(entry, "\nName=" + shown + "\n")) << entry;
  EXPECT_TRUE(contains(entry, "\nExec=" + name + " --from-menu\n")) << entry;
  const std::string metainfo = slurp(root / "usr/share/metainfo" / (name + ".metainfo.xml"));
  EXPECT_TRUE(contains(metainfo,
                       "<name>BOB&apos;S &quot;BBS&quot; &amp; \xc3\x9c"
                       "BER \xe2\x98\x8e loader</name>"))
      << metainfo;
  EXPECT_TRUE(contains(metainfo, "<url type=\"homepage\">https://bob.example/a&amp;b/</url>")) << metainfo;
  EXPECT_TRUE(contains(metainfo, "<image>https://bob.example/a&amp;b/screenshots/show.png</image>")) << metainfo;
  EXPECT_FALSE(contains(metainfo, "@")) << metainfo;
  const auto page =
      testing_support::shell("gzip -dc '" + (root / "usr/share/man/man6" / (name + ".6.gz")).string() + "'");
  EXPECT_TRUE(contains(page.out, ".TH \"" + name + "\" \"6\" ")) << page.out;
  EXPECT_TRUE(contains(page.out, "\n" + name +
                                     " - the BOB'\\&S \"BBS\" & \xc3\x9c"
                                     "BER \xe2\x98\x8e loader, an advertisement"))
      << page.out;
  EXPECT_TRUE(contains(page.out, "\\fI/usr/libexec/" + name + "/loader\\fR")) << page.out;
  EXPECT_FALSE(contains(page.out, "@")) << page.out;

  const fs::path doc = root / "usr/share/doc" / name;
  const std::string copyright = slurp(doc / "copyright");
  EXPECT_TRUE(contains(copyright, "\nFiles: boards/bob-s-bbs/*\nCopyright: 2026 Bob Sysop\nLicense: CC-BY-4.0\n"))
      << copyright;
  EXPECT_TRUE(contains(copyright, "\nFiles: boards/bob-s-bbs/start.ans\n       boards/bob-s-bbs/end.ans\n"))
      << copyright;
  const std::string readme = slurp(doc / "README");
  EXPECT_EQ(readme.substr(0, readme.find('\n')), shown);
  EXPECT_TRUE(contains(readme, "Home page: https://bob.example/a&b/\n")) << readme;
  EXPECT_FALSE(contains(readme, "-record")) << "the package has no recorder:\n" << readme;
  const fs::path changelog = work_.path / "changelog";
  testing_support::shell("gzip -dc '" + (doc / "changelog.gz").string() + "' > '" + changelog.string() + "'");
  for (const auto& [field, value] : {std::pair<std::string, std::string>{"Source", name},
                                     {"Version", LOADER_VERSION},
                                     {"Maintainer", "bob-s-bbs sysop <sysop@bob-s-bbs.example>"}}) {
    const auto parsed = testing_support::run({.argv = {"dpkg-parsechangelog", "-l", changelog.string(), "-S", field}});
    EXPECT_EQ(chomp(parsed.out), value) << field << parsed.err;
  }

  // The program file: the board's data and tail as `make` writes them, after
  // a program proper stripped of its symbols; the start command goes by the
  // package's name.
  const fs::path made = work_.path / "made";
  ASSERT_EQ(testing_support::run({.argv = {LOADER_BOARD_TOOL, "make", board.string(), made.string()}}).code, 0);
  std::string error;
  const fs::path packed = root / "usr/libexec" / name / "loader";
  const auto packed_proper = board::program_proper(packed.string(), &error);
  const auto made_proper = board::program_proper((made / "loader").string(), &error);
  ASSERT_TRUE(packed_proper && made_proper) << error;
  const auto packed_bytes = testing_support::read_file(packed.string()),
             made_bytes = testing_support::read_file((made / "loader").string());
  EXPECT_EQ(
      std::vector<uint8_t>(packed_bytes.begin() + static_cast<std::ptrdiff_t>(packed_proper->size()),
                           packed_bytes.end()),
      std::vector<uint8_t>(made_bytes.begin() + static_cast<std::ptrdiff_t>(made_proper->size()), made_bytes.end()));
  EXPECT_LE(packed_proper->size(), made_proper->size());
  const auto symbols = testing_support::run({.argv = {"objdump", "-h", packed.string()}});
  EXPECT_FALSE(contains(symbols.out, ".symtab") || contains(symbols.out, ".debug_info")) << symbols.out;
  const auto version = testing_support::run({.argv = {(root / "usr/bin" / name).string(), "--version"}});
  EXPECT_EQ(version.out, name + " " LOADER_VERSION "\n") << version.err;
}

// Without the credits the copyright file needs, the lines to add, and no
// package (nor its folder).
TEST_F(BoardDeb, ABoardWithoutCreditsIsRefusedWithTheLinesToAddAndNothingIsWritten) {
  const fs::path board = work_.path / "Rust Belt", out = work_.path / "out";
  ASSERT_EQ(testing_support::run({.argv = {LOADER_BOARD_TOOL, "new", board.string()}}).code, 0);
  const auto r = testing_support::run({.argv = {LOADER_BOARD_TOOL, "deb", board.string(), out.string()}});
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_TRUE(contains(r.err, (board / "board.toml").string() +
                                  ":7:1: the package's copyright file names who made each part of the board, and under "
                                  "what terms; [credits] lacks pages and screens: add under it"))
      << r.err;
  EXPECT_TRUE(contains(r.err, "\n\npages = \"YEAR NAME\"           # who made pages.txt and board.toml\n")) << r.err;
  EXPECT_TRUE(contains(r.err, "\nloader-board: no package for " + board.string() + " without its credits\n")) << r.err;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(std::distance(fs::directory_iterator(work_.path), fs::directory_iterator()), 1) << "only the board";
}

// A machine without a tool the package needs: one line that names what is
// missing and the package that brings it, before anything is made.
TEST_F(BoardDeb, WithoutItsToolsItSaysWhatToInstallInOneLine) {
  const fs::path board = new_board(work_.path, "rustbelt", "\"RUSTBELT BBS\"", ""), out = work_.path / "out";
  const fs::path some = work_.path / "bin";
  fs::create_directories(some);
  for (const char* tool : {"dpkg", "dpkg-deb", "strip", "objdump"})
    fs::create_symlink(chomp(testing_support::shell(std::string("command -v ") + tool).out), some / tool);
  const struct {
    std::string path, says;
  } cases[] = {
      {some.string(),
       "loader-board: making a package needs dpkg-shlibdeps, which is not installed here; install it with: sudo "
       "apt-get "
       "install dpkg-dev\n"},
      {(work_.path / "none").string(),
       "loader-board: making a package needs dpkg, dpkg-deb, dpkg-shlibdeps, strip, objdump, which are not installed "
       "here; install them with: sudo apt-get install dpkg-dev\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto r = testing_support::run({.argv = {LOADER_BOARD_TOOL, "deb", board.string(), out.string()},
                                         .env = {"PATH=" + c.path},
                                         .stderr_to_stdout = true});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, c.says);
    EXPECT_FALSE(fs::exists(out));
  }
}

// A folder for the package that cannot be made: one line, and nothing left.
TEST_F(BoardDeb, AFolderForThePackageThatCannotBeMadeIsSaidInOneLine) {
  const fs::path board = new_board(work_.path, "rustbelt", "\"RUSTBELT BBS\"", ""), file = work_.path / "a file";
  write(file, "x");
  for (const fs::path& out : {file, file / "under"}) {
    SCOPED_TRACE(out);
    const auto r = testing_support::run({.argv = {LOADER_BOARD_TOOL, "deb", board.string(), out.string()}});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "loader-board: cannot make the folder " + out.string() + ": " + file.string() + " is not a folder\n");
    EXPECT_EQ(slurp(file), "x");
  }
}

// By default the run folder and the package go beside the board's folder,
// also when it is named with a slash at its end, as a shell completes it.
TEST_F(BoardDeb, TheRunFolderAndThePackageGoBesideTheBoardGivenWithASlash) {
  const fs::path board = new_board(work_.path / "boards", "mine", "\"MINE BBS\"", "");
  for (const std::string& given :
       std::vector<std::string>{board.string(), board.string() + "/", "boards/mine/", "boards/mine"}) {
    SCOPED_TRACE(given);
    fs::remove_all(work_.path / "boards/mine-loader");
    for (const auto& e : fs::directory_iterator(work_.path / "boards"))
      if (e.path().extension() == ".deb") fs::remove(e.path());
    for (const char* command : {"make", "deb"}) {
      const auto r = testing_support::run(
          {.argv = {LOADER_BOARD_TOOL, command, given}, .dir = work_.path.string(), .stderr_to_stdout = true});
      EXPECT_EQ(r.code, 0) << r.out;
    }
    EXPECT_TRUE(fs::is_regular_file(work_.path / "boards/mine-loader/mine-loader"));
    EXPECT_TRUE(
        fs::is_regular_file(work_.path / "boards" / ("mine-loader_" LOADER_VERSION "_" + architecture() + ".deb")));
    std::vector<std::string> in_board;
    for (const auto& e : fs::directory_iterator(board))
      if (e.path().filename().string().find("loader") != std::string::npos) in_board.push_back(e.path().filename());
    EXPECT_EQ(in_board, std::vector<std::string>{}) << "written into the board's folder";
  }
}

// The board kit's own name is its package's: a board's package of that name
// would replace the kit.
TEST_F(BoardDeb, ABoardNamedAsTheKitsPackageIsRefused) {
  const std::string kit = LOADER_NAME;
  const fs::path board = new_board(work_.path, kit.substr(0, kit.size() - 7), "\"A BBS\"", ""),
                 out = work_.path / "out";
  const auto r = testing_support::run(
      {.argv = {LOADER_BOARD_TOOL, "deb", board.string(), out.string()}, .stderr_to_stdout = true});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "loader-board: a board's package named " + kit +
                       " would take the place of the board kit's own package of that name; give the board's folder "
                       "another name\n");
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
