// loader-board page: a board's web page from a built site, with no
// compiler. The site's files are copied as they are, the board's own are
// made beside them (its program file without a program proper, its module,
// the page's template filled, the manifest, the icons, embedded.js, and
// compressed copies where the site has its own); any name the kit takes is
// text in the page and its manifest; without a site nothing is written.
#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "platform/pc/program_image.h"
#include "tests/support/command.h"
#include "tests/support/png_read.h"
#include "tests/support/run_dir.h"
#include "tools/board/icons.h"
#include "tools/board/page.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string text(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }
std::string repeat(const std::string& s, int n) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

testing_support::Finished kit(const std::vector<std::string>& args, const std::string& tool = LOADER_BOARD_TOOL) {
  std::vector<std::string> argv{tool};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing_support::run({.argv = argv, .stderr_to_stdout = true});
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// A site as the page's build writes it, its files small stand-ins; with
// compressed copies of its own (any bytes: the kit copies them) or none.
void write_site(const fs::path& dir, bool copies) {
  fs::create_directories(dir);
  write_file((dir / "index.html").string(), read_file(PAGE_HTML));
  for (const char* name : {"page.js", "page.css", "sw.js", "intro.js", "intro.wasm"}) {
    write_file((dir / name).string(), bytes(std::string("the site's ") + name));
    if (copies)
      for (const char* copy : {".gz", ".br"}) write_file((dir / name).string() + copy, bytes(std::string(copy) + name));
  }
  // A file of the kind the kit writes for the board, left in the site: the
  // board's takes its place.
  write_file((dir / "loader").string(), bytes("an older program file"));
}

std::vector<uint8_t> gunzip(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out(1 << 22);
  z_stream z{};
  inflateInit2(&z, 15 + 16);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  out.resize(rc == Z_STREAM_END ? z.total_out : 0);
  inflateEnd(&z);
  return out;
}

std::vector<uint8_t> unbrotli(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out(1 << 22);
  size_t size = out.size();
  if (BrotliDecoderDecompress(in.size(), in.data(), &size, out.data()) != BROTLI_DECODER_RESULT_SUCCESS) size = 0;
  out.resize(size);
  return out;
}

std::vector<uint8_t> from_base64(const std::string& s) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> out;
  uint32_t v = 0;
  int bits = 0;
  for (const char c : s) {
    if (c == '=') break;
    v = (v << 6) | static_cast<uint32_t>(digits.find(c));
    if ((bits += 6) >= 8) out.push_back(static_cast<uint8_t>(v >> (bits -= 8)));
  }
  return out;
}

// The string of a JSON document's first "key": value, its escapes undone.
std::string json_value(const std::string& json, const std::string& key) {
  size_t at = json.find("\"" + key + "\": \"");
  if (at == std::string::npos) return "(no " + key + ")";
  std::string out;
  for (at += key.size() + 5; at < json.size() && json[at] != '"'; ++at) {
    if (json[at] != '\\') {
      out += json[at];
    } else if (json[++at] == 'u') {
      out += static_cast<char>(std::stoi(json.substr(at + 1, 4), nullptr, 16));
      at += 4;
    } else {
      out += json[at];
    }
  }
  return out;
}

std::string unescape_html(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    bool entity = false;
    for (const auto& [from, to] :
         {std::pair{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&amp;", '&'}})
      if (s.compare(i, std::strlen(from), from) == 0) {
        out += to, i += std::strlen(from) - 1, entity = true;
        break;
      }
    if (!entity) out += s[i];
  }
  return out;
}

// The text of the page's <title>, as a browser reads it; "(no title)" when
// the page has not exactly one.
std::string page_title(const std::string& html) {
  const size_t open = html.find("<title>"), close = html.find("</title>");
  if (open == std::string::npos || close < open || html.find("<title>", open + 1) != std::string::npos ||
      html.find("</title>", close + 1) != std::string::npos)
    return "(no title)";
  const std::string inside = html.substr(open + 7, close - open - 7);
  return inside.find('<') == std::string::npos ? unescape_html(inside) : "(markup in the title)";
}

TEST(BoardPage, TheSitesFilesAreCopiedAndTheBoardsOwnMadeBesideThem) {
  ScratchDir work;
  const fs::path site = work.path / "site", out = work.path / "page";
  write_site(site, true);
  write_file((site / "extra.txt").string(), bytes("a file of the site's"));
  // The site's folders (the make page's), whole: a file in one is the site's
  // whatever its name.
  fs::create_directories(site / "make" / "sample");
  write_file((site / "make" / "app.js").string(), bytes("the make page's script"));
  write_file((site / "make" / "sample" / "index.html").string(), bytes("a file of the site's, by a board's name"));
  const auto r = kit({"page", LOADER_SAMPLE_BOARD, out.string(), "--site", site.string()});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Its page is in " + out.string()), std::string::npos) << r.out;

  const std::vector<std::string> site_files = {"page.js", "page.css", "sw.js", "intro.js", "intro.wasm"};
  const std::vector<std::string> compressed = {"index.html", "loader", "apocalyp.669", "manifest.webmanifest"};
  std::set<std::string> expected = {"extra.txt", "make", "favicon.png", "icon-192.png", "icon-512.png", "embedded.js"};
  for (const auto& list : {site_files, compressed})
    for (const std::string& name : list) expected.insert({name, name + ".gz", name + ".br"});
  EXPECT_EQ(names_in(out), expected);
  for (const std::string& name : site_files)
    for (const char* copy : {"", ".gz", ".br"})
      EXPECT_EQ(read_file((out / name).string() + copy), read_file((site / name).string() + copy)) << name << copy;
  EXPECT_EQ(read_file((out / "extra.txt").string()), bytes("a file of the site's"));
  EXPECT_EQ(read_file((out / "make" / "app.js").string()), bytes("the make page's script"));
  EXPECT_EQ(read_file((out / "make" / "sample" / "index.html").string()),
            bytes("a file of the site's, by a board's name"));

  // The program file: the built one's board data block and tail, no program proper.
  const auto loader = read_file((out / "loader").string()), built = read_file(LOADER_PROGRAM_FILE);
  std::string why;
  const auto layout = pc::program_layout((out / "loader").string(), &why);
  ASSERT_TRUE(layout) << why;
  EXPECT_EQ(layout->block_offset, 0);
  ASSERT_LT(loader.size(), built.size());
  EXPECT_TRUE(std::equal(loader.begin(), loader.end(), built.end() - static_cast<std::ptrdiff_t>(loader.size())));
  const auto module = read_file((fs::path(LOADER_PROGRAM_FILE).parent_path() / "apocalyp.669").string());
  EXPECT_EQ(read_file((out / "apocalyp.669").string()), module);

  // The template filled: the board's title and the sizes, nothing else changed.
  std::string page = text(read_file((out / "index.html").string()));
  const std::string sizes = "<meta name=\"loader-file-sizes\" content=\"intro.wasm=" +
                            std::to_string(std::string("the site's intro.wasm").size()) +
                            " loader=" + std::to_string(loader.size()) +
                            " apocalyp.669=" + std::to_string(module.size()) + "\">";
  const std::string title = "<title>NIGHTFALL BBS loader</title>";
  ASSERT_NE(page.find(sizes), std::string::npos) << page;
  ASSERT_NE(page.find(title), std::string::npos) << page;
  page.replace(page.find(sizes), sizes.size(), "<meta name=\"loader-file-sizes\" content=\"\">");
  page.replace(page.find(title), title.size(), "<title></title>");
  EXPECT_EQ(page, text(read_file(PAGE_HTML)));
  EXPECT_EQ(json_value(text(read_file((out / "manifest.webmanifest").string())), "name"), "NIGHTFALL BBS loader");

  // The icons, cut from the portrait.
  const auto picture = read_file(LOADER_DATA_DIR "/picture.raw"), pal = read_file(LOADER_DATA_DIR "/pal.bin");
  for (const auto& [name, size] : {std::pair{"favicon.png", 32}, {"icon-192.png", 192}, {"icon-512.png", 512}}) {
    const auto png = testing_support::read_png((out / name).string());
    ASSERT_TRUE(png) << name;
    EXPECT_EQ(png->width, size) << name;
    EXPECT_EQ(png->rgb, board::icon(picture, pal, size).rgb) << name;
  }

  // embedded.js: the program and its two files, whole.
  const std::string embedded = text(read_file((out / "embedded.js").string()));
  for (const char* name : {"intro.wasm", "loader", "apocalyp.669"})
    EXPECT_EQ(from_base64(json_value(embedded, name)), read_file((out / name).string())) << name;

  // The compressed copies are the files.
  for (const std::string& name : compressed) {
    const auto plain = read_file((out / name).string());
    EXPECT_EQ(gunzip(read_file((out / name).string() + ".gz")), plain) << name;
    EXPECT_EQ(unbrotli(read_file((out / name).string() + ".br")), plain) << name;
  }

  // Made again from a site without copies: the page keeps none, since a
  // server would send an old copy in place of its file.
  fs::remove_all(site);
  write_site(site, false);
  const auto again = kit({"page", LOADER_SAMPLE_BOARD, out.string(), "--site", site.string()});
  ASSERT_EQ(again.code, 0) << again.out;
  for (const std::string& name : names_in(out)) EXPECT_FALSE(name.ends_with(".gz") || name.ends_with(".br")) << name;
  EXPECT_EQ(read_file((out / "intro.wasm").string()), bytes("the site's intro.wasm"));
}

// Any name the kit takes is text in the page's title and its manifest,
// whatever HTML or JSON would make of it; the manifest's short name is cut
// between two characters, with no space at its end.
TEST(BoardPage, AnyNameIsTextInThePageAndItsManifest) {
  const std::string templ = text(read_file(PAGE_HTML));
  const struct {
    std::string name, short_name;
  } cases[] = {
      {"<b>&amp;\"'</title>", "<b>&amp;\"'</title> loade"},
      {"C:\\BBS \"QUOTED\"", "C:\\BBS \"QUOTED\" loader"},
      {"\xC3\x89T\xC3\x89 <&> BBS", "\xC3\x89T\xC3\x89 <&> BBS loader"},
      {"</script><script>alert(1)</script>", "</script><script>alert(1"},
      {repeat("\xC3\x89", 26), repeat("\xC3\x89", 24)},
      {"ABCDEFGHIJKLMNOPQRSTUVW X", "ABCDEFGHIJKLMNOPQRSTUVW"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string title = c.name + " loader";
    std::string error;
    const auto page = board::page_index(templ, title, {{"intro.wasm", 1}}, &error);
    ASSERT_TRUE(page) << error;
    EXPECT_EQ(page_title(*page), title);
    const std::string manifest = board::page_manifest(title);
    EXPECT_EQ(json_value(manifest, "name"), title);
    EXPECT_EQ(json_value(manifest, "short_name"), c.short_name);
  }

  // Through the kit, from a board's folder, into the files a browser reads.
  ScratchDir work;
  const std::string board = work.file("board"), name = "RIVER \"SIDE\" <&> \xC3\x89T\xC3\x89 BBS";
  ASSERT_EQ(kit({"new", board, "--name", name}).code, 0);
  const fs::path site = work.path / "site", out = work.path / "page";
  write_site(site, false);
  const auto r = kit({"page", board, out.string(), "--site", site.string()});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(page_title(text(read_file((out / "index.html").string()))), name + " loader");
  EXPECT_EQ(json_value(text(read_file((out / "manifest.webmanifest").string())), "name"), name + " loader");
}

TEST(BoardPage, WithoutASiteOrAGoodBoardItSaysSoAndWritesNothing) {
  ScratchDir work;
  const fs::path site = work.path / "site", out = work.path / "page";
  write_site(site, true);
  // A board's page is no site: its template is filled.
  ASSERT_EQ(kit({"page", LOADER_SAMPLE_BOARD, work.file("made"), "--site", site.string()}).code, 0);
  write_site(work.path / "no-program", false);
  fs::remove(work.path / "no-program" / "intro.wasm");
  // The kit away from its build, with no site of its own to find.
  const fs::path alone = work.path / "a" / "b" / "c" / "loader-board";
  fs::create_directories(alone.parent_path());
  fs::copy_file(LOADER_BOARD_TOOL, alone);
  const std::string bad_board = work.file("bad");
  ASSERT_EQ(kit({"new", bad_board}).code, 0);
  write_file(bad_board + "/pages.txt", bytes("lower\n"));
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string tool, says;
    bool one_line;
  } cases[] = {
      {"no site found",
       {LOADER_SAMPLE_BOARD, out.string()},
       alone.string(),
       "loader-board: no site to make the page from",
       true},
      {"a site that is not there",
       {LOADER_SAMPLE_BOARD, out.string(), "--site", work.file("none")},
       LOADER_BOARD_TOOL,
       "the site " + work.file("none") + " is not there",
       true},
      {"a site without the program",
       {LOADER_SAMPLE_BOARD, out.string(), "--site", work.file("no-program")},
       LOADER_BOARD_TOOL,
       "has no intro.wasm",
       true},
      {"a board's page for a site",
       {LOADER_SAMPLE_BOARD, out.string(), "--site", work.file("made")},
       LOADER_BOARD_TOOL,
       "it is not the site's template",
       true},
      {"the page into its site",
       {LOADER_SAMPLE_BOARD, site.string(), "--site", site.string()},
       LOADER_BOARD_TOOL,
       "the page cannot go into its site",
       true},
      {"a board with a problem",
       {bad_board, out.string(), "--site", site.string()},
       LOADER_BOARD_TOOL,
       "problems in " + bad_board,
       false},
  };
  const auto site_before = names_in(site);
  const auto template_before = read_file((site / "index.html").string());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"page"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = kit(args, c.tool);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    if (c.one_line) {
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
    EXPECT_FALSE(fs::exists(out)) << r.out;
    EXPECT_EQ(names_in(site), site_before);
    EXPECT_EQ(read_file((site / "index.html").string()), template_before);
  }
}

}  // namespace
