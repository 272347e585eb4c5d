// What a board's package is made of, in memory: the control file for any
// name the kit accepts, and the title in the menu entry, the metainfo and the
// man page, each escaped for its format and read back by that format's own
// tools (dpkg-deb, desktop-file-validate, appstreamcli, groff) as written.
#include "tools/board/deb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/command.h"
#include "tests/support/run_dir.h"
#include "tools/board/package.h"
#include "tools/board/settings.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

// Reads in binary so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string and no error, so a wrong path looks like an empty file to the caller.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before the function returns. The tools started next therefore find the whole text. Earlier
// contents are replaced.
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// "command -v" is built into the shell, so this has to go through one. The name is pasted in
// unquoted: pass plain program names only.
bool have(const char* program) { return testing_support::shell(std::string("command -v ") + program).code == 0; }

std::string toml_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
  return out + "\"";
}

// Counts code points by skipping the UTF-8 continuation bytes, whose top two bits are 10.
// "\xc3\x9c" is two bytes and counts as one, "\xe2\x98\x8e" is three and counts as one.
size_t characters(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// A control file's fields, by name; continuation lines joined with "\n".
std::map<std::string, std::string> fields_of(const std::string& text, std::string* broken) {
  std::map<std::string, std::string> fields;
  std::istringstream in(text);
  std::string last;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) {
      *broken += "a blank line: a second paragraph\n";
      continue;
    }
    // The leading space is kept in the joined value. Before the first field there is nothing to
    // continue, so such a line falls through to the field check below.
    if (line[0] == ' ' && !last.empty()) {
      fields[last] += "\n" + line;
      continue;
    }
    // The first colon splits the line, so a value may hold colons itself, as the homepage's
    // "https:" does.
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) {
      *broken += "not a field: '" + line + "'\n";
      continue;
    }
    last = line.substr(0, colon);
    // A value that is empty or all spaces gives npos, which must not reach substr: it would throw.
    const size_t value = line.find_first_not_of(' ', colon + 1);
    // The check has to come before the assignment, which creates the key. Of two fields with one
    // name the later value stays, but the repeat is recorded.
    if (fields.count(last)) *broken += "field " + last + " twice\n";
    fields[last] = value == std::string::npos ? "" : line.substr(value);
  }
  return fields;
}

// Every name the kit accepts: the one-line description carries it, under 80
// characters, and nothing of it becomes a field or a line of the control
// file; dpkg-deb packs it and reads the same line back.
TEST(DebControl, AnyNameTheKitAcceptsGivesAValidControlFile) {
  if (!have("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
  // The tail is 52 characters long, which sets the border the last two cases test: 27 + 52 = 79
  // stays under 80, while 28 + 52 = 80 does not and gets the short form.
  const std::string tail = " loader, an advertisement intro for a bulletin board";
  const struct {
    std::string name, synopsis;
  } cases[] = {
      {"RUSTBELT BBS", "RUSTBELT BBS" + tail},
      {"A/B & C\\D", "A/B & C\\D" + tail},
      {"C:\\BBS\\", "C:\\BBS\\" + tail},
      {"Bob's \"BBS\" <sysop@x>, 24h", "Bob's \"BBS\" <sysop@x>, 24h" + tail},
      {"#1; `id` $(id) %s", "#1; `id` $(id) %s" + tail},
      {"${Newline}Depends: evil", "${Newline}Depends: evil" + tail},
      {"${shlibs:Depends}", "${shlibs:Depends}" + tail},
      {"Package: evil", "Package: evil" + tail},
      {".", "." + tail},
      {"  spaced  out  ", "spaced  out  " + tail},
      {"\xc3\x9c"
       "BER-BOX \xe2\x98\x8e 24H",
       "\xc3\x9c"
       "BER-BOX \xe2\x98\x8e 24H" +
           tail},
      {std::string(60, 'X'), std::string(60, 'X') + " loader"},
      {std::string(27, 'Y'), std::string(27, 'Y') + tail},
      {std::string(28, 'Z'), std::string(28, 'Z') + " loader"},
  };
  // One tree serves all cases: each pass overwrites the control file and x.deb.
  ScratchDir work;
  const fs::path root = work.path / "root";
  fs::create_directories(root / "DEBIAN");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    board::Problems problems;
    // The name goes through the kit's own reader, so a case stands only for a name that is really
    // accepted. A refusal ends the whole test, not just this case.
    const auto settings = board::read_settings("name = " + toml_string(c.name) + "\n", "board.toml", &problems);
    ASSERT_TRUE(settings) << "the kit refuses this name";
    board::Control control;
    control.package = "rustbelt-loader";
    control.version = "1.0.0";
    control.architecture = "all";
    control.maintainer = board::maintainer("rustbelt-loader");
    control.installed_kib = 12;
    control.depends = "libc6 (>= 2.34)";
    control.suggests = "nightfall-loader";
    control.homepage = "https://rustbelt.example/a&b/";
    control.title = settings->name + " loader";
    const std::string text = board::control_file(control);
    std::string broken;
    const auto fields = fields_of(text, &broken);
    EXPECT_EQ(broken, "") << text;
    // A name that broke out as a well-formed line with a new field name would leave "broken"
    // empty; only the count shows it.
    EXPECT_EQ(fields.size(), 11u) << text;
    EXPECT_EQ(fields.at("Package"), "rustbelt-loader");
    EXPECT_EQ(fields.at("Depends"), "libc6 (>= 2.34)");
    EXPECT_EQ(fields.at("Maintainer"), "rustbelt sysop <sysop@rustbelt.example>");
    const std::string& description = fields.at("Description");
    // The description's later lines were joined with "\n", so the synopsis ends at the first one.
    // Without any, find gives npos and substr takes everything.
    const std::string first = description.substr(0, description.find('\n'));
    EXPECT_EQ(first, c.synopsis);
    EXPECT_LT(characters(first), 80u);

    write(root / "DEBIAN/control", text);
    const std::string deb = (work.path / "x.deb").string();
    const auto pack =
        testing_support::run({.argv = {"dpkg-deb", "--build", "-Znone", root.string(), deb}, .stderr_to_stdout = true});
    ASSERT_EQ(pack.code, 0) << pack.out;
    // Two fields are asked for because dpkg-deb then prints each with its name in front; for a
    // single field it prints the bare value.
    const auto back = testing_support::run({.argv = {"dpkg-deb", "-f", deb, "Description", "Depends"}});
    EXPECT_EQ(back.out.substr(0, back.out.find('\n')), "Description: " + c.synopsis) << back.out;
    EXPECT_NE(back.out.find("\nDepends: libc6 (>= 2.34)\n"), std::string::npos) << back.out;
  }
}

// The build's templates filled with a title of every awkward kind: each
// file's own reader takes it and gives the title back as it is.
class DebTemplates : public testing::Test {
 protected:
  // Builds a whole package around one title with everything else fixed, so a failure points at the
  // title. Nothing is written to disk; the files come back as bytes by installed path.
  std::optional<board::PackageFiles> filled_for(const std::string& title, std::string* error) {
    board::PackageInput in;
    in.name = "rustbelt-loader";
    in.title = title;
    in.version = "1.0.0";
    in.links = board::metainfo_links("https://rustbelt.example/a&b/");
    in.run_folder = {{"loader", {1}}, {"apocalyp.669", {2}}, {"rustbelt-loader", {3}}};
    // A picture of 320 x 200 one-byte pixels is 64000 bytes, and 256 colours of three bytes are
    // 768.
    in.picture.assign(64000, 7);
    in.pal.assign(768, 30);
    for (const char* name : board::kTemplateNames) in.templates[name] = slurp(fs::path(LOADER_KIT_TEMPLATES) / name);
    in.copyright = "copyright\n";
    in.readme = "README\n";
    // The metainfo test expects this day again as 2026-12-24, so change both together.
    in.date = "Thu, 24 Dec 2026 12:00:00 +0000";
    return board::package_files(in, error);
  }
  // GoogleTest makes a new fixture for each test, so tests share no files; the titles within one
  // test overwrite each other's.
  ScratchDir work_;
};

// Each title aims at some format's syntax: quotes, & and < for XML, backslash sequences for the
// menu entry and roff, a leading dot for a roff request, runs of spaces, and @NAME@ inside a
// value, which must not be filled.
const std::string kTitles[] = {
    "RUSTBELT BBS loader",
    "Bob's \"BBS\" & <Co> loader",
    "C:\\BBS\\ \\fB\\n loader",
    ".START 'quoted' loader",
    "  spaced  out   loader",
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one text
    "\xc3\x9c"
    "BER-BOX \xe2\x98\x8e 24H @NAME@ @X@ loader",
};

TEST_F(DebTemplates, TheMenuEntryGivesTheTitleBack) {
  for (const std::string& title : kTitles) {
    SCOPED_TRACE(title);
    std::string error;
    const auto files = filled_for(title, &error);
    ASSERT_TRUE(files) << error;
    const auto& bytes = files->at("usr/share/applications/rustbelt-loader.desktop").bytes;
    const std::string entry(bytes.begin(), bytes.end());
    EXPECT_NE(entry.find("\nExec=rustbelt-loader --from-menu\n"), std::string::npos) << entry;
    // The Name line, its escapes undone as a reader of the format does.
    const size_t at = entry.find("\nName=") + 6;
    // The newline in the search keeps a line such as GenericName= from matching; 6 is the length
    // of "\nName=".
    const std::string value = entry.substr(at, entry.find('\n', at) - at);
    std::string back;
    for (size_t i = 0; i < value.size(); ++i) {
      // Working left to right, a pair is consumed together: two backslashes and an n give a
      // backslash and an n, not a line break. A lone backslash at the end is kept.
      if (value[i] != '\\' || i + 1 == value.size()) {
        back += value[i];
        continue;
      }
      const char e = value[++i];
      back += e == 's' ? ' ' : e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
    }
    EXPECT_EQ(back, title) << value;
    if (have("desktop-file-validate")) {
      const fs::path file = work_.path / "rustbelt-loader.desktop";
      write(file, entry);
      const auto v = testing_support::run({.argv = {"desktop-file-validate", file.string()}, .stderr_to_stdout = true});
      EXPECT_EQ(v.code, 0) << v.out;
      // The validator can print remarks and still exit with 0, so its output must be empty too.
      EXPECT_EQ(v.out, "") << entry;
    }
  }
}

TEST_F(DebTemplates, TheMetainfoGivesTheTitleBack) {
  for (const std::string& title : kTitles) {
    SCOPED_TRACE(title);
    std::string error;
    const auto files = filled_for(title, &error);
    ASSERT_TRUE(files) << error;
    const auto& bytes = files->at("usr/share/metainfo/rustbelt-loader.metainfo.xml").bytes;
    const std::string xml(bytes.begin(), bytes.end());
    EXPECT_NE(xml.find("<id>bbs.rustbelt.loader</id>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<url type=\"homepage\">https://rustbelt.example/a&amp;b/</url>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<release version=\"1.0.0\" date=\"2026-12-24\"/>"), std::string::npos) << xml;
    const size_t at = xml.find("<name>") + 6;
    std::string back = xml.substr(at, xml.find("</name>") - at);
    // &amp; comes last. Undone first, it would turn &amp;lt; into &lt;, and the next step would
    // wrongly make that a <.
    for (const auto& [entity, c] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                    {"&gt;", ">"},
                                    {"&quot;", "\""},
                                    {"&apos;", "'"},
                                    {"&amp;", "&"}})
      for (size_t p; (p = back.find(entity)) != std::string::npos;) back.replace(p, entity.size(), c);
    EXPECT_EQ(back, title);
    if (have("appstreamcli")) {
      const fs::path file = work_.path / "rustbelt-loader.metainfo.xml";
      write(file, xml);
      const auto v = testing_support::run(
          {.argv = {"appstreamcli", "validate", "--no-net", "--no-color", file.string()}, .stderr_to_stdout = true});
      EXPECT_EQ(v.code, 0) << v.out;
    }
  }
}

TEST_F(DebTemplates, TheManPageGivesTheTitleBack) {
  if (!have("groff") || !have("gzip")) GTEST_SKIP() << "groff and gzip read the man page";
  for (const std::string& title : kTitles) {
    SCOPED_TRACE(title);
    std::string error;
    const auto files = filled_for(title, &error);
    ASSERT_TRUE(files) << error;
    const fs::path gz = work_.path / "rustbelt-loader.6.gz";
    testing_support::write_file(gz.string(), files->at("usr/share/man/man6/rustbelt-loader.6.gz").bytes);
    // As man shows it: the UTF-8 taken by preconv, a wide page, no emphasis.
    const auto shown =
        testing_support::shell("gzip -dc '" + gz.string() + "' | groff -k -man -Tutf8 -rLL=400n -P-cbou -wall 2>&1");
    // The exit code is groff's, the last program of the pipe. Its error output is merged into the
    // text, where the search for "warning" below finds complaints that leave the code at 0.
    EXPECT_EQ(shown.code, 0) << shown.out;
    // The title must appear in one piece, runs of spaces included, so the page has to be wide
    // enough not to break the line.
    EXPECT_NE(shown.out.find("rustbelt-loader - the " + title + ", an advertisement intro"), std::string::npos)
        << shown.out.substr(0, 600);
    EXPECT_NE(shown.out.find("/usr/libexec/rustbelt-loader/loader"), std::string::npos);
    EXPECT_NE(shown.out.find("/usr/share/rustbelt-loader/apocalyp.669"), std::string::npos);
    EXPECT_EQ(shown.out.find("warning"), std::string::npos) << shown.out.substr(0, 600);
  }
}

// A placeholder the kit does not know is a template of another kit: refused
// by name. An @ of the template's own text stays, and a value is never
// filled again.
TEST(DebFill, OnlyTheTemplatesOwnPlaceholdersAreFilled) {
  const struct {
    std::string text;
    std::optional<std::string> out;
    std::string error;
  } cases[] = {
      {"Name=@TITLE@ (@NAME@)", "Name=A @NAME@ B (x-loader)", ""},
      {"mail sysop@board.example or @ twice @", "mail sysop@board.example or @ twice @", ""},
      {"@a@ @TITLE@", "@a@ A @NAME@ B", ""},
      {"Name=@TITLE@ @HOMEPAGE@", std::nullopt, "the template holds @HOMEPAGE@, which the kit does not fill"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    // The value of TITLE holds @NAME@ itself: a second pass over the result would give "A x-loader
    // B" and fail the first and third cases.
    EXPECT_EQ(board::filled(c.text, {{"TITLE", "A @NAME@ B"}, {"NAME", "x-loader"}}, &error), c.out);
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
