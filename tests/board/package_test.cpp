// What a board's package says about the board: board.toml's homepage and
// [credits] with the kit's messages, the metainfo's links, the copyright
// file made from the credits, the board's own README, and `loader-board
// package`, which refuses a board without credits and says what to write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "host/whole_file.h"
#include "tests/board/test_board.h"
#include "tests/support/command.h"
#include "tests/support/run_dir.h"
#include "tools/board/package.h"
#include "tools/board/settings.h"

namespace {

namespace fs = std::filesystem;
using board::Problems;
using testing_support::ScratchDir;

// One formatted problem per line, used both as a failure message and as a text to search, as the
// credits test does for the placeholder.
std::string all(const Problems& p) {
  std::string s;
  for (const auto& x : p) s += board::format(x) + "\n";
  return s;
}

// A file that cannot be opened gives an empty string, so a missing output shows up as a failed
// search for its text.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary: it is flushed and closed at the end of the statement, so a read that
// follows sees the added text.
void append(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::app | std::ios::binary) << text; }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const std::string kAllCredits =
    "[credits]\n"
    "pages = \"2026 Joe Bloggs\"\npages-licence = \"CC-BY-4.0\"\n"
    "pictures = \"2025 Ann Painter\"\npictures-licence = \"cc0-1.0\"\n"
    "screens = \"2026 Joe Bloggs\"\nscreens-licence = \"gpl-2+\"\n"
    "voice = \"2026 Joe Bloggs\"\nvoice-licence = \"GPL-3+\"\n"
    "music = \"1994 Jane Doe <jane@example.org>\"\nmusic-licence = \"used with the author's permission\"\n";

TEST(Settings, HomepageAndCreditsAreReadAndEveryMistakeHasItsPlace) {
  Problems p;
  const auto s = board::read_settings("name = \"A\"\nhomepage = \"https://joe.example/loader/\"\n" + kAllCredits,
                                      "board.toml", &p);
  ASSERT_TRUE(s) << all(p);
  EXPECT_EQ(s->homepage, "https://joe.example/loader/");
  EXPECT_TRUE(s->has_credits);
  EXPECT_EQ(s->credits_line, 3);
  // Ten keys make five credits: music and music-licence are two halves of one entry, stored under
  // "music".
  ASSERT_EQ(s->credits.size(), 5u);
  EXPECT_EQ(s->credits.at("music").by, "1994 Jane Doe <jane@example.org>");
  EXPECT_EQ(s->credits.at("music").licence, "used with the author's permission");
  const auto none = board::read_settings("name = \"A\"\n", "board.toml", &p);
  ASSERT_TRUE(none);
  // A missing homepage is no mistake. It reads as an empty string, the value for which
  // metainfo_links gives no links.
  EXPECT_EQ(none->homepage, "");
  EXPECT_FALSE(none->has_credits);

  const struct {
    std::string text;
    int line, column;
    const char* says;
  } cases[] = {
      {"homepage = 3\n", 2, 12, "homepage must be a string in double quotes"},
      {"homepage = \"joe.example\"\n", 2, 12, "starts with https:// or http://"},
      {"homepage = \"https://joe.example/a b/\"\n", 2, 12, "holds a space (character 22); write it %20"},
      {"credits = \"Joe\"\n", 2, 11, "credits is a table: write [credits] on a line of its own"},
      {"[credits]\nmusic-license = \"CC0-1.0\"\n", 3, 1,
       "unknown credit 'music-license'; write music-licence, with a c"},
      {"[credits]\nface = \"Joe\"\n", 3, 1, "[credits] holds pages, pictures, screens, voice and music"},
      {"[credits]\nhomepage = \"https://joe.example/\"\n", 3, 1, "homepage belongs above [credits]"},
      {"[credits]\nmusic = 1994\nmusic-licence = \"CC0-1.0\"\n", 3, 9, "music must be a string in double quotes"},
      {"[credits]\nmusic = \"  \"\nmusic-licence = \"CC0-1.0\"\n", 3, 9, "music is empty"},
      {"[credits]\nmusic = \"Jane\\nDoe\"\nmusic-licence = \"CC0-1.0\"\n", 3, 9, "control character"},
      {"[credits]\nmusic = \"" + std::string(201, 'x') + "\"\nmusic-licence = \"CC0-1.0\"\n", 3, 9,
       "201 bytes long; at most 200"},
      {"[credits]\nmusic = \"1994 Jane Doe\"\n", 3, 9, "music is given without its terms: add music-licence = "},
      {"[credits]\nvoice-licence = \"CC0-1.0\"\n", 3, 17, "voice-licence is given without who made it: add voice = "},
      {"[credits]\nvoice = \"YEAR NAME\"\nvoice-licence = \"CC0-1.0\"\n", 3, 9, "voice still holds the placeholder"},
      {"[credits]\nvoice = \"Joe\"\nvoice-licence = \"LICENCE\"\n", 4, 17, "voice-licence still holds the placeholder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Problems q;
    EXPECT_FALSE(board::read_settings("name = \"A\"\n" + c.text, "board.toml", &q));
    bool found = false;
    // Line, column and text must match in the same problem. Further problems beside it are
    // allowed, so a mistake that is reported twice over does not fail the case.
    for (const auto& x : q) found |= x.line == c.line && x.column == c.column && contains(x.text, c.says);
    EXPECT_TRUE(found) << all(q);
  }
}

// A homepage reaches the metainfo's XML, its screenshots' addresses are made
// under it, and a software centre opens it: only a plain http(s) address is
// taken, and each refusal says what to write.
TEST(Homepage, OnlyAWebAddressTheMetainfoTakesIsTaken) {
  const struct {
    std::string url;
    const char* says;  // empty: taken
  } cases[] = {
      {"https://joe.example/loader/", ""},
      {"http://joe.example", ""},
      {"https://bbs.joe-place.example:8080/~joe/loader%20page/", ""},
      {"https://joe.example/a&b;c=d+e(f)*,g!$@h", ""},
      {"ftp://joe.example/", "starts with https:// or http://"},
      {"HTTPS://joe.example/", "starts with https:// or http://"},
      {"javascript:alert(1)", "starts with https:// or http://"},
      {"https://", "names no host after https://"},
      {"https:///loader/", "names no host"},
      {"https://joe.example:/", "port"},
      {"https://joe.example:123456/", "port"},
      {"https://user@joe.example/", "the homepage's host ends at"},
      {"https://joe.example/?board=1", "holds a '?' (character 21)"},
      {"https://joe.example/#top", "holds a '#'"},
      {"https://joe.example/a b", "holds a space (character 22); write it %20"},
      {"https://joe.example/\"onload", "cannot hold '\"' (character 21); write it %22"},
      {"https://joe.example/it's", "cannot hold ''' (character 23); write it %27"},
      {"https://joe.example/<b>", "cannot hold '<'"},
      {"https://joe.example/a\\b", "cannot hold '\\'"},
      {"https://joe.example/50%", "a % not followed by two hex digits"},
      {"https://joe.example/%zz", "a % not followed by two hex digits"},
      {"https://joe.example/\xC3\xA9t\xC3\xA9", "outside ASCII"},
      {"https://joe.example/\t", "control character"},
      {"https://joe.example/" + std::string(400, 'a'), "at most 400"},
  };
  // One board::homepage_problem call judges an address by itself, without a board.toml around it,
  // so no line or column is checked here.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const std::string problem = board::homepage_problem(c.url);
    // The empty case needs its own branch: every string contains the empty string, so contains()
    // would pass even if a good address were refused.
    if (*c.says == '\0') EXPECT_EQ(problem, "");
    else EXPECT_TRUE(contains(problem, c.says)) << problem;
  }
}

// The metainfo has a homepage and screenshots only when board.toml gives a
// homepage; the screenshots lie under it, and what XML reads as markup is
// escaped. Filled into the metainfo by the build's own script, appstreamcli
// takes the file.
TEST(Homepage, TheMetainfoLinksToItOnlyWhenGivenAndEscaped) {
  // Without a homepage there is nothing at all to fill in, not even an empty element.
  EXPECT_EQ(board::metainfo_links(""), "");
  const std::string links = board::metainfo_links("https://joe.example/a&b");
  EXPECT_TRUE(contains(links, "<url type=\"homepage\">https://joe.example/a&amp;b</url>")) << links;
  // The address has no slash at its end, so one is put in before "screenshots".
  EXPECT_TRUE(contains(links, "<image>https://joe.example/a&amp;b/screenshots/show.png</image>")) << links;
  // The escaped form a&amp;b does not contain a&b, so this finds an ampersand that was left raw
  // anywhere in the links.
  EXPECT_FALSE(contains(links, "a&b")) << links;
  // With a slash already at the end, no second one may be added; a doubled slash would not match
  // the expected addresses.
  const std::string slash = board::metainfo_links("https://joe.example/loader/");
  for (const char* shot : {"show.png", "form.png", "end.png"})
    EXPECT_TRUE(contains(slash, std::string("<image>https://joe.example/loader/screenshots/") + shot + "</image>"))
        << slash;

  ScratchDir d;
  std::string error;
  // The title holds an apostrophe, angle brackets and an ampersand. Copied into the XML unescaped,
  // they would leave a file that is not well-formed.
  ASSERT_TRUE(host::write_whole_file((d.path / "window_title.h").string(),
                                     std::string("#define LOADER_WINDOW_TITLE \"JOE'S <PLACE> & CO loader\"\n"),
                                     &error));
  // The shell's "command -v" exits with 0 when it finds the program. Without it the loop still
  // fills and searches the metainfo, and leaves out just the validation.
  const bool validator = testing_support::shell("command -v appstreamcli").code == 0;
  for (const std::string homepage : {"", "https://joe.example/a&b;c", "http://joe.example:8080/~joe/%41/"}) {
    SCOPED_TRACE(homepage);
    ASSERT_TRUE(host::write_whole_file((d.path / "links.xml").string(), board::metainfo_links(homepage), &error));
    const fs::path out = d.path / "joe-loader.metainfo.xml";
    // The -D settings stand before -P because CMake hands a script only the definitions that come
    // ahead of it. VALUES separates its entries with semicolons; the links go in through a file,
    // so the semicolon in the second homepage cannot be taken for such a separator.
    const auto fill = testing_support::run(
        {.argv = {CMAKE_COMMAND, "-DIN=" + std::string(PACKAGING_METAINFO), "-DOUT=" + out.string(),
                  "-DTITLE_HEADER=" + (d.path / "window_title.h").string(), "-DFORMAT=xml",
                  "-DVALUES=NAME=joe-loader;VERSION=1.0.0;APPSTREAM_ID=bbs.joe.loader;RELEASE_DATE=2026-12-24",
                  "-DFILES=LINKS=" + (d.path / "links.xml").string(), "-P", PACKAGING_FILL},
         .stderr_to_stdout = true});
    ASSERT_EQ(fill.code, 0) << fill.out;
    const std::string xml = slurp(out);
    // Comparing with !homepage.empty() checks both directions: the elements must be there with a
    // homepage and must be absent without one.
    EXPECT_EQ(contains(xml, "<url type=\"homepage\">"), !homepage.empty()) << xml;
    EXPECT_EQ(contains(xml, "<screenshots>"), !homepage.empty()) << xml;
    // None of the three homepages contains this piece, so finding it would mean that an address
    // came from somewhere other than the input.
    EXPECT_FALSE(contains(xml, ".example/loader/")) << "no made-up homepage";
    if (!validator) continue;
    const auto valid = testing_support::run(
        {.argv = {"appstreamcli", "validate", "--no-net", out.string()}, .stderr_to_stdout = true});
    EXPECT_EQ(valid.code, 0) << valid.out << xml;
  }
  // The skip comes after the loop, so that the checks which need no validator have run by then. A
  // failure among them still counts as a failure.
  if (!validator) GTEST_SKIP() << "appstreamcli is not installed (LOADER_PACKAGE_PACKAGES=1 scripts/setup.sh)";
}

// A board folder of the test board's files; the credits appended by the case.
struct Board {
  ScratchDir dir;
  board::Folder folder;
  // Makes the test board's files in the scratch directory, then opens it as a folder. The pictures
  // are removed before open_folder runs, so that the folder is opened in the state the case is
  // about.
  explicit Board(bool pictures = true) {
    std::string error;
    EXPECT_TRUE(board_test::make_test_board(dir.path.string(), &error)) << error;
    if (!pictures)
      for (const char* name : {"face.png", "eyes-half.png", "eyes-closed.png", "mouth-half.png", "mouth-open.png"})
        fs::remove(dir.path / name);
    folder = *board::open_folder(dir.path.string());
  }
  // The tests change board.toml after the folder was opened and call this again, so they depend on
  // the file being read anew at each call.
  std::optional<board::Settings> settings(Problems* p) const { return board::board_settings(folder, p); }
  fs::path toml() const { return dir.path / "board.toml"; }
};

// Without credits the kit says which are lacking and gives the lines to add:
// added as they are, their placeholders are refused; with names and terms in
// their place, nothing lacks.
TEST(Credits, WhatTheKitSaysToWriteIsWhatItTakes) {
  const struct {
    bool pictures;
    std::string given;  // appended to board.toml
    std::string lacks;  // in the message
    int line;
  } cases[] = {
      {true, "", "there are no [credits]", 0},
      {false, "", "there are no [credits]", 0},
      {true, "\n[credits]\npages = \"Joe\"\npages-licence = \"CC0-1.0\"\n",
       "[credits] lacks pictures, screens, voice and music", 3},
      {false,
       "[credits]\nmusic = \"Jane\"\nmusic-licence = \"CC0-1.0\"\nvoice = \"Joe\"\nvoice-licence = \"CC0-1.0\"\n",
       "[credits] lacks pages and screens", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    Board b(c.pictures);
    append(b.toml(), c.given);
    Problems p;
    const auto s = b.settings(&p);
    ASSERT_TRUE(s) << all(p);
    // Maps each part to the files it covers. A board without pictures has no "pictures" entry, and
    // so missing_credits does not ask for that credit: the fourth case lacks pages and screens,
    // but not pictures.
    const board::CreditedFiles files = board::credited_files(b.folder);
    EXPECT_EQ(files.count("pictures"), c.pictures ? 1u : 0u);
    const auto missing = board::missing_credits(*s, files, b.toml().string());
    ASSERT_TRUE(missing.problem);
    EXPECT_EQ(missing.problem->file, b.toml().string());
    EXPECT_EQ(missing.problem->line, c.line);
    EXPECT_TRUE(contains(missing.problem->text, c.lacks)) << missing.problem->text;
    // The header is among the lines just when the board has no [credits] yet. TOML refuses a table
    // defined twice, so for a board that has one the lines must carry on the table at the end of
    // the file.
    EXPECT_EQ(missing.lines.starts_with("[credits]\n"), c.given.empty()) << missing.lines;
    // A pictures line is offered if the board has pictures and the case has not credited them yet.
    EXPECT_EQ(contains(missing.lines, "pictures = "), c.pictures && c.given.find("pictures") == std::string::npos)
        << missing.lines;
    // The suggested lines name the file they are about in a comment. Where the case already
    // credits the music, there is no such line to look for.
    EXPECT_TRUE(contains(missing.lines, "# who made music.xm") || contains(c.given, "music")) << missing.lines;

    // The lines as given: read, but their placeholders refused.
    append(b.toml(), missing.lines);
    Problems q;
    // Reading fails as a whole on a placeholder, so suggested lines that were pasted but not
    // filled in cannot pass as credits.
    EXPECT_FALSE(b.settings(&q));
    EXPECT_TRUE(contains(all(q), "still holds the placeholder YEAR NAME")) << all(q);
    // With names and terms in their place, nothing lacks.
    std::string text = slurp(b.toml());
    // Both searched texts are 9 characters long, the second one counting its quotes. Neither
    // replacement contains the text it replaces, so the loops come to an end.
    for (size_t at; (at = text.find("YEAR NAME")) != std::string::npos;) text.replace(at, 9, "2026 Joe");
    for (size_t at; (at = text.find("\"LICENCE\"")) != std::string::npos;) text.replace(at, 9, "\"CC0-1.0\"");
    // Opened without app, the stream empties the file first, so the filled-in text takes the place
    // of the one with placeholders.
    std::ofstream(b.toml(), std::ios::binary) << text;
    Problems r;
    const auto done = b.settings(&r);
    ASSERT_TRUE(done) << all(r) << text;
    // The file map from before is still right, as only board.toml was changed since.
    EXPECT_FALSE(board::missing_credits(*done, files, b.toml().string()).problem) << text;
  }
}

// The copyright file's paragraphs, split at blank lines.
std::vector<std::string> paragraphs(const std::string& text) {
  std::vector<std::string> out;
  std::string current;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Several blank lines in a row give no empty paragraph. A line " ." is not empty, so a licence
    // text with such lines inside stays one paragraph.
    if (line.empty()) {
      if (!current.empty()) out.push_back(current);
      current.clear();
    } else {
      // getline drops the newline; putting it back lets a test compare a whole paragraph exactly,
      // its last newline included.
      current += line + "\n";
    }
  }
  // The last paragraph may have no blank line after it, so it is added here.
  if (!current.empty()) out.push_back(current);
  return out;
}

// The program under GPL-2+ with the fonts' note; each credit over its own
// files (the pages' over the whole folder), as given; a stand-alone
// paragraph for each licence named, once, common licences pointing at
// Debian's copy; terms in words the text of a licence of their own.
TEST(Copyright, EachCreditCoversItsFilesAndEachLicenceIsDescribedOnce) {
  Board b;
  append(b.toml(), kAllCredits);
  Problems p;
  const auto s = b.settings(&p);
  ASSERT_TRUE(s) << all(p);
  // The last argument is the path put before each file's name, as the board's folder lies inside
  // the source tree.
  const std::string text = board::debian_copyright(*s, board::credited_files(b.folder), "boards/rustbelt");
  const auto paras = paragraphs(text);
  // The header and the six Files paragraphs make 7, the highest index read below being 6.
  ASSERT_GE(paras.size(), 7u) << text;
  EXPECT_TRUE(paras[0].starts_with("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
      << text;
  EXPECT_TRUE(contains(paras[0], "default8x16.psf.gz")) << "the fonts' note";
  EXPECT_TRUE(contains(paras[0], "distributed\n under GPL-2.") || contains(paras[0], "under GPL-2.")) << paras[0];
  const std::vector<std::string> files = {
      "Files: *\nCopyright: 2026 The loader authors\nLicense: GPL-2+\n",
      "Files: boards/rustbelt/*\nCopyright: 2026 Joe Bloggs\nLicense: CC-BY-4.0\n",
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one text
      "Files: boards/rustbelt/face.png\n       boards/rustbelt/eyes-half.png\n       boards/rustbelt/eyes-closed.png\n"
      "       boards/rustbelt/mouth-half.png\n       boards/rustbelt/mouth-open.png\nCopyright: 2025 Ann Painter\n"
      "License: CC0-1.0\n",
      "Files: boards/rustbelt/start.ans\n       boards/rustbelt/end.ans\nCopyright: 2026 Joe Bloggs\nLicense: GPL-2+\n",
      "Files: boards/rustbelt/speech.wav\nCopyright: 2026 Joe Bloggs\nLicense: GPL-3+\n",
      "Files: boards/rustbelt/music.xm\nCopyright: 1994 Jane Doe <jane@example.org>\nLicense: music-terms\n"
      " used with the author's permission\n",
  };
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(paras[1 + i], files[i]) << text;
  // The stand-alone licences, one each, in the order first named.
  std::vector<std::string> licences;
  // Starts after the header and the Files paragraphs, at index 1 + 6 = 7.
  for (size_t i = 1 + files.size(); i < paras.size(); ++i) {
    ASSERT_TRUE(paras[i].starts_with("License: ")) << paras[i];
    // "License: " is 9 characters. In "License: GPL-2+" the newline is at 15, and 15 - 9 leaves
    // the 6 characters of the name.
    licences.push_back(paras[i].substr(9, paras[i].find('\n') - 9));
  }
  // GPL-2+ is named by both the program and the screens but appears once. music-terms is not in
  // the list, because its text already stands in its Files paragraph.
  EXPECT_EQ(licences, (std::vector<std::string>{"GPL-2+", "CC-BY-4.0", "CC0-1.0", "GPL-3+"})) << text;
  EXPECT_TRUE(contains(text, "License: CC0-1.0\n To the extent possible under law")) << text;
  // A line of a space and a full stop is how this format writes an empty line inside a field; a
  // truly empty line would end the paragraph.
  EXPECT_TRUE(contains(text,
                       "GPL-3 or, at your option, any later version of it.\n .\n On Debian systems, the full text of "
                       "GPL-3 can be found in\n /usr/share/common-licenses/GPL-3.\n"))
      << text;
  EXPECT_TRUE(contains(text, "https://spdx.org/licenses/CC-BY-4.0.html")) << text;
  EXPECT_FALSE(contains(text, "nightfall")) << "nothing of the sample";
  // Every line a field or a continuation line, none longer than 80.
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    EXPECT_LE(line.size(), 80u) << line;
    EXPECT_TRUE(line.empty() || line[0] == ' ' || line.find(": ") != std::string::npos) << line;
  }
}

// The README is the board's: its title, its commands, its home page and its
// credits; nothing of the sample's.
TEST(Readme, IsMadeFromTheBoard) {
  Board b;
  // The homepage must come ahead of the credits: after the [credits] line it would be a key of
  // that table, which the settings refuse.
  append(b.toml(), "homepage = \"https://rustbelt.example/intro/\"\n" + kAllCredits);
  Problems p;
  const auto s = b.settings(&p);
  ASSERT_TRUE(s) << all(p);
  const std::string text =
      board::readme(*s, board::credited_files(b.folder), {"rustbelt-loader", "rustbelt-loader-record"});
  EXPECT_TRUE(text.starts_with("RUSTBELT BBS loader\n===================\n\n")) << text;
  // The last part holds a line break and two spaces: a credit too long for one line is wrapped,
  // with its continuation indented.
  for (const char* part :
       {"bulletin board RUSTBELT BBS", "\"RUSTBELT BBS loader\"", "rustbelt-loader.", "man rustbelt-loader)",
        "rustbelt-loader-record runs", "hold ESC", "Home page: https://rustbelt.example/intro/\n",
        "The pages and the board's settings: 2026 Joe Bloggs; CC-BY-4.0\n", "The pictures: 2025 Ann Painter; CC0-1.0\n",
        "The voice (speech.wav): 2026 Joe Bloggs; GPL-3+\n",
        "The music (music.xm): 1994 Jane Doe <jane@example.org>; used with the\n  author's permission\n"})
    EXPECT_TRUE(contains(text, part)) << part << "\n" << text;
  EXPECT_FALSE(contains(text, "NIGHTFALL")) << text;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) EXPECT_LE(line.size(), 80u) << line;
  // A second board with nothing added: the home page and the credits must leave out their headings
  // too, not just their contents.
  Board plain;
  const auto none = plain.settings(&p);
  ASSERT_TRUE(none);
  const std::string bare = board::readme(*none, board::credited_files(plain.folder), {"a-loader", "a-loader-record"});
  EXPECT_FALSE(contains(bare, "Home page")) << bare;
  EXPECT_FALSE(contains(bare, "Credits")) << bare;
}

// `loader-board package` refuses a board without its credits, prints the
// lines to add and writes nothing; with them it writes both files.
TEST(Command, PackageRefusesABoardWithoutCreditsAndSaysWhatToWrite) {
  Board b;
  // The output folder does not exist yet, which lets the refusal below be checked by its absence.
  const fs::path out = b.dir.path / "out";
  // Both runs use these same arguments, so the credits added to board.toml in between are the one
  // thing that changes the outcome.
  const std::vector<std::string> argv = {
      LOADER_BOARD_TOOL, "package",    b.dir.path.string(),      out.string(), "--command",
      "rustbelt-loader", "--recorder", "rustbelt-loader-record", "--under",    "boards/rustbelt"};
  auto r = testing_support::run({.argv = argv});
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  // The path is followed directly by the message, with no line number, since there is no [credits]
  // table to point at.
  EXPECT_TRUE(r.err.starts_with(b.toml().string() + ": the package's copyright file names who made each part"))
      << r.err;
  // Empty lines set the suggested block apart from the messages before and after it, so it can be
  // copied out as it stands.
  EXPECT_TRUE(contains(r.err, "\n\n[credits]\npages = \"YEAR NAME\"")) << r.err;
  EXPECT_TRUE(contains(r.err, "music-licence = \"LICENCE\"\n\nloader-board: no package for ")) << r.err;
  // The credits are checked before anything is created, so a refused board leaves not even an
  // empty folder behind.
  EXPECT_FALSE(fs::exists(out));

  append(b.toml(), kAllCredits);
  r = testing_support::run({.argv = argv});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  // The value given with --under shows up here as the path before the file's name.
  EXPECT_TRUE(contains(slurp(out / "copyright"), "Files: boards/rustbelt/music.xm\n")) << r.out;
  EXPECT_TRUE(slurp(out / "README").starts_with("RUSTBELT BBS loader\n")) << r.out;
}

}  // namespace
