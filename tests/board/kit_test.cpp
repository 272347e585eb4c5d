// The board kit: each file's rules, the messages that name file, line and
// column, every problem of a folder reported at once, and the conversions of
// the face and the voice.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

#include <sys/stat.h>

#include "assets/textscreen/screen_codec.h"
#include "assets/visual/glyphs.h"
#include "assets/visual/png_io.h"
#include "assets/visual/portrait.h"
#include "assets/visual/visual_set.h"
#include "host/png_file.h"
#include "host/whole_file.h"
#include "platform/screen/display.h"
#include "tests/board/test_board.h"
#include "tests/support/command.h"
#include "tests/support/png_read.h"
#include "tools/board/face.h"
#include "tools/board/face_frames.h"
#include "tools/board/kit.h"
#include "tools/board/page.h"
#include "tools/board/pages.h"
#include "tools/board/screens.h"
#include "tools/board/settings.h"
#include "tools/board/voice.h"

namespace {

namespace fs = std::filesystem;
using board::Problems;

struct TempDir {
  fs::path path;
  TempDir() {
    char t[] = "/tmp/board_kit_testXXXXXX";
    path = mkdtemp(t);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const std::string& n) const { return (path / n).string(); }
};

std::string all(const Problems& p) {
  std::string s;
  for (const auto& x : p) s += board::format(x) + "\n";
  return s;
}

bool has(const Problems& p, const std::string& file, int line, int col, const std::string& part) {
  for (const auto& x : p)
    if (x.file == file && x.line == line && x.column == col && x.text.find(part) != std::string::npos) return true;
  return false;
}

std::string pages_with(const std::string& first_page, int pages = 22) {
  std::string s = first_page;
  for (int p = 2; p <= pages; ++p) s += "\nPAGE\nTEXT\n";
  return s;
}

TEST(Pages, RowsAreCentredInTenPlacesAnOddSpaceToTheLeft) {
  Problems p;
  const auto rows = board::read_pages(pages_with("NIGHTFALL\nBBS\n"), "pages.txt", &p);
  ASSERT_TRUE(p.empty()) << all(p);
  ASSERT_EQ(rows.size(), 44u);
  EXPECT_EQ(rows[0], " NIGHTFALL");
  EXPECT_EQ(rows[1], "    BBS   ");
  EXPECT_EQ(rows[2], "   PAGE   ");
  // A byte-order mark, Windows line ends and extra blank lines between pages are fine.
  p.clear();
  EXPECT_EQ(board::read_pages("\xEF\xBB\xBF" + pages_with("A\nB\n"), "pages.txt", &p).size(), 44u) << all(p);
  p.clear();
  EXPECT_EQ(board::read_pages("A\r\nB\r\n\r\n\r\n" + pages_with("", 22).substr(1), "pages.txt", &p).size(), 44u)
      << all(p);
}

TEST(Pages, EachBrokenRuleNamesLineAndColumn) {
  struct Case {
    const char* first_page;
    int line, column;
    const char* says;
  } cases[] = {
      {"NIGHTfALL\nBBS\n", 1, 6, "lower case; the font has capitals only: write 'NIGHTFALL'"},
      {"ABCDEFGHIJK\nBBS\n", 1, 11, "11 characters; at most 10"},
      // A character the font lacks: what to write in its place.
      {"CAF\xC3\x89\nBBS\n", 1, 4, "'\xC3\x89' is not in the font (A-Z 0-9 space ! , .): write 'CAFE'"},
      {"A?B\nBBS\n", 1, 2, "'?' is not in the font (A-Z 0-9 space ! , .): write 'A.B'"},
      {"JOE'S\nBBS\n", 1, 4, "''' is not in the font (A-Z 0-9 space ! , .): write 'JOES'"},
      {"R&B\nBBS\n", 1, 2, "'&' is not in the font (A-Z 0-9 space ! , .): write 'R AND B'"},
      {"(555)\nBBS\n", 1, 5, "')' is not in the font (A-Z 0-9 space ! , .): write '555'"},
      {"NO:1 - 2\nBBS\n", 1, 6, "'-' is not in the font (A-Z 0-9 space ! , .): write 'NO,1 2'"},
      {"\"[]\"\nBBS\n", 1, 2, "'[' is not in the font (A-Z 0-9 space ! , .): leave them out"},
      {"Joe's\nBBS\n", 1, 2, "lower case; the font has capitals only: write 'JOES'"},
      {" BBS\nBBS\n", 1, 1, "begins with a space"},
      {"BBS \nBBS\n", 1, 4, "ends with a space"},
      {"A\tB\nBBS\n", 1, 2, "a tab"},
      // Stray UTF-8 bytes and control bytes are a character each, in its column.
      {"NIGHT\x80\xBF\nBBS\n", 1, 6, "'\x80' is a byte that is not UTF-8 text"},
      {"NIGHT\x80\xBF\nBBS\n", 1, 7, "'\xBF' is a byte that is not UTF-8 text"},
      {"AB\xC3\nBBS\n", 1, 3, "not UTF-8 text (a stray byte, or a character cut short)"},
      {"ABCDEFGHIJ\x80\x80\x80\nBBS\n", 1, 11, "the row has 13 characters; at most 10 fit"},
      {"A\x1B[2JB\nBBS\n", 1, 2, "'\x1B' is a control character"},
      {"A\x7F\nBBS\n", 1, 2, "is a control character"},
      {"ONE\nTWO\nTHREE\n", 1, 0, "page 1 has 3 rows"},
      {"ONE\n", 1, 0, "page 1 has 1 row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_page);
    Problems p;
    EXPECT_TRUE(board::read_pages(pages_with(c.first_page), "pages.txt", &p).empty());
    EXPECT_TRUE(has(p, "pages.txt", c.line, c.column, c.says)) << all(p);
  }
  Problems p;
  board::read_pages(pages_with("A\nB\n", 21), "pages.txt", &p);
  EXPECT_TRUE(has(p, "pages.txt", 0, 0, "21 pages; the intro shows exactly 22")) << all(p);
}

// A page takes exactly the characters that have a glyph cell of their own in
// the font sheet (codes 91 to 94 are drawn from the cells of 1 to 4, every
// other mark from the cell of A), and each of those is drawn, no two alike.
TEST(Pages, TakeEveryCharacterWithACellOfItsOwnAndNoOther) {
  const std::vector<uint8_t> font = visual::font_sheet();
  std::vector<std::vector<uint8_t>> cells;
  for (int c = 0x20; c < 0x7F; ++c) {
    SCOPED_TRACE(std::string("'") + static_cast<char>(c) + "'");
    const bool own_cell = std::strchr(visual::kCellChars, c) != nullptr;
    Problems p;
    const auto rows =
        board::read_pages(pages_with(std::string("A") + static_cast<char>(c) + "B\nBBS\n"), "pages.txt", &p);
    EXPECT_EQ(!rows.empty(), own_cell) << all(p);
    EXPECT_EQ(std::strchr(board::kFontSet, c) != nullptr, own_cell);
    if (!own_cell || c == ' ') continue;
    std::vector<uint8_t> cell;
    const int origin = visual::font_cell_origin(static_cast<char>(c));
    for (int y = 1; y <= visual::kGlyphH; ++y)
      for (int x = 1; x <= visual::kGlyphW; ++x) cell.push_back(font[origin + 320 * y + x]);
    EXPECT_GT(std::count_if(cell.begin(), cell.end(), [](uint8_t v) { return v != 0; }), 20) << "drawn";
    EXPECT_EQ(std::find(cells.begin(), cells.end(), cell), cells.end()) << "like another glyph";
    cells.push_back(cell);
  }
  EXPECT_EQ(cells.size(), 39u);
}

// A board's name on a page: its words in the font's characters over the two
// rows, the longer as short as can be.
TEST(Pages, ANamePageHoldsTheNameInTheFontsCharacters) {
  struct Case {
    const char* name;
    std::array<std::string, 2> rows;
  } cases[] = {
      {"RUSTBELT BBS", {"RUSTBELT", "BBS"}},
      {"JOE'S PLACE", {"JOES", "PLACE"}},
      {"NIGHTFALL", {"NIGHTFALL", "BBS"}},
      {"The Rust Belt BBS", {"THE RUST", "BELT BBS"}},
      {"Caf\xC3\xA9 \xC3\x9C"
       "ber-Alles",
       {"CAFE UBER", "ALLES"}},
      {"SUPERCALIFRAGILISTIC", {"SUPERCALIF", "BBS"}},
      {"A B C D E F G H I J K L M", {"A B C D E", "F G H I J"}},
      {"\xE2\x82\xAC\xE2\x82\xAC", {"YOUR", "BOARD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(board::name_page(c.name), c.rows);
  }
}

// Whatever the files hold, a message never hands the terminal a control
// byte or a byte that is not text: each is written as \xNN, text stays text.
TEST(Messages, ControlAndStrayBytesAreWrittenAsHex) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"plain CAF\xC3\x89 \xE2\x82\xAC", "plain CAF\xC3\x89 \xE2\x82\xAC"},
      {"\x1B[2J", "\\x1B[2J"},
      {"a\rb\nc\x07", "a\\x0Db\\x0Ac\\x07"},
      {"\xC2\x9B"
       "31m",
       "\\xC2\\x9B31m"},  // a C1 control, as UTF-8
      {"\x80\xFF\xC3", "\\x80\\xFF\\xC3"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate is not text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(board::printable(c.text));
    EXPECT_EQ(board::printable(c.text), c.shown);
    EXPECT_EQ(board::format({"p\x1B", 1, 2, c.text}), "p\\x1B:1:2: " + c.shown);
  }
  // Through the command: rows with escape sequences and stray bytes.
  TempDir d;
  std::string error;
  ASSERT_TRUE(board_test::make_test_board(d.path.string(), &error)) << error;
  ASSERT_TRUE(host::write_whole_file(d.file("pages.txt"), pages_with("\x1B[31mRED\nX\x9B\x07\n"), &error));
  const testing_support::Finished r =
      testing_support::shell(std::string(LOADER_BOARD_TOOL) + " check " + d.path.string());
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find(d.file("pages.txt") + ":1:1: '\\x1B' is a control character"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(":2:2: '\\x9B' is a byte that is not UTF-8 text"), std::string::npos) << r.out;
  for (char c : r.out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
}

TEST(Pages, EveryProblemOfTheFileIsReportedAtOnce) {
  Problems p;
  board::read_pages(pages_with("lower\nTOO LONG ROW\n", 23), "pages.txt", &p);
  EXPECT_TRUE(has(p, "pages.txt", 1, 1, "write 'LOWER'")) << all(p);
  EXPECT_TRUE(has(p, "pages.txt", 2, 11, "12 characters")) << all(p);
  EXPECT_TRUE(has(p, "pages.txt", 0, 0, "23 pages")) << all(p);
}

TEST(Settings, NameGivesTheWindowTitleAndEveryMistakeHasItsPlace) {
  Problems p;
  auto s = board::read_settings("# a comment\nname = \"RUSTBELT BBS\"\n", "board.toml", &p);
  ASSERT_TRUE(s) << all(p);
  EXPECT_EQ(s->name, "RUSTBELT BBS");
  EXPECT_FALSE(s->eyes || s->mouth);
  const auto boxes = board::read_settings(
      "name = \"A\"\neyes = [[136, 87, 161, 98], [178, 87, 203, 98]]\nmouth = [157, 137, 182, 143]\n", "board.toml",
      &p);
  ASSERT_TRUE(boxes && boxes->eyes && boxes->mouth) << all(p);
  EXPECT_EQ((*boxes->eyes)[1].x0, 177);  // counted from 1 in the file
  EXPECT_EQ(boxes->mouth->y1, 142);
  EXPECT_EQ(board::title_literal("A \"B\" \\ \xC3\xA9?"), "\"A \\\"B\\\" \\\\ \xC3\xA9? loader\"");
  struct Case {
    const char* text;
    int line, column;
    const char* says;
  } cases[] = {
      {"name = \"A\"\ncolour = 3\n", 2, 1, "unknown key 'colour'"},
      {"name = 3\n", 1, 8, "must be a string"},
      {"\nname = \"RUSTBELT\n", 2, 0, ""},  // unterminated string: toml++ names the place
      {"title = \"A\"\n", 0, 0, "no name"},
      {"name = \"\"\n", 1, 8, "empty"},
      {"name = \"A\\tB\"\n", 1, 8, "control character"},
      {"name = \"A\"\nmouth = [1, 2, 3]\n", 2, 9, "the mouth is a box of four numbers"},
      {"name = \"A\"\nmouth = [160, 137, 150, 143]\n", 2, 9, "left comes before right"},
      {"name = \"A\"\nmouth = [152, 135, 190, 143]\n", 2, 9,
       "the mouth must lie within columns 152 to 187 and rows 135 to 145, where the show changes the face"},
      {"name = \"A\"\nmouth = [152.5, 135, 160, 143]\n", 2, 9, "four whole numbers"},
      {"name = \"A\"\neyes = [130, 87, 150, 98]\n", 2, 8, "eyes are two boxes"},
      {"name = \"A\"\neyes = [[130, 87, 150, 98], [180, 80, 200, 98]]\n", 2, 29,
       "the right eye must lie within columns 124 to 215 and rows 84 to 101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Problems q;
    EXPECT_FALSE(board::read_settings(c.text, "board.toml", &q));
    ASSERT_FALSE(q.empty());
    if (c.column == 0 && c.line > 0) {
      EXPECT_EQ(q[0].line, c.line) << all(q);
    } else {
      EXPECT_TRUE(has(q, "board.toml", c.line, c.column, c.says)) << all(q);
    }
  }
}

// Any name the kit takes reaches the page's <title>, the menu entry and the
// metainfo as text, whatever CMake, HTML or XML would make of it: the menu
// entry and metainfo read the title from the header the kit writes for the
// window, as one string, and put it in as it stands; the kit writes the
// page's itself.
TEST(Settings, AnyNameTheKitTakesIsThePagesTitleAsWritten) {
  auto unescape = [](const std::string& s) {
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
  };
  auto toml_string = [](const std::string& s) {
    std::string out = "\"";
    for (char c : s) out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
  };
  TempDir d;
  // Runs a cmake -P script on the title header and gives what it wrote.
  auto script_output = [&](const std::string& script, const std::vector<std::string>& defines) {
    std::vector<std::string> argv{CMAKE_COMMAND, "-DTITLE_HEADER=" + d.file("window_title.h"),
                                  "-DOUT=" + d.file("out")};
    for (const std::string& def : defines) argv.push_back("-D" + def);
    argv.insert(argv.end(), {"-P", script});
    const auto r = testing_support::run({.argv = argv, .stderr_to_stdout = true});
    EXPECT_EQ(r.code, 0) << r.out;
    std::string error;
    const auto bytes = screen::read_file(d.file("out"), &error);
    return bytes && r.code == 0 ? std::string(bytes->begin(), bytes->end()) : std::string();
  };
  for (const std::string name : {"RUSTBELT; 24H", "C:\\BBS", "A\\0B", "A\\\\0B\\1", "<b>&amp;\"'</title>",
                                 "${CMAKE_COMMAND} @X@ $ENV{HOME}", "\xC3\x89T\xC3\x89; \\;", "[[x]] #y"}) {
    SCOPED_TRACE(name);
    Problems p;
    const auto s = board::read_settings("name = " + toml_string(name) + "\n", "board.toml", &p);
    ASSERT_TRUE(s) << all(p);
    ASSERT_EQ(s->name, name);
    // The header the kit writes for the window, from which the page build
    // (and the installed menu entry and metainfo) take the title.
    std::string error;
    board::Board b;
    b.name = s->name;
    const auto data = board::make_data(b, "", &error);
    ASSERT_TRUE(data) << error;
    ASSERT_TRUE(host::write_whole_file(d.file("window_title.h"), data->at("window_title.h"), &error)) << error;
    // The page's title, as the kit writes a board's page.
    std::string page_error;
    const auto templ = screen::read_file(PAGE_HTML, &page_error);
    ASSERT_TRUE(templ) << page_error;
    const auto page =
        board::page_index(std::string(templ->begin(), templ->end()), s->name + " loader", {}, &page_error);
    ASSERT_TRUE(page) << page_error;
    const std::string& html = *page;
    const size_t open = html.find("<title>"), close = html.find("</title>", open);
    ASSERT_NE(close, std::string::npos) << html;
    EXPECT_EQ(unescape(html.substr(open + 7, close - open - 7)), name + " loader");
    EXPECT_EQ(html.find("<title>", open + 1), std::string::npos) << "one title";
    // The menu entry's and the metainfo's title, from the same header.
    ASSERT_TRUE(host::write_whole_file(d.file("template"), std::string("[@TITLE@]"), &error)) << error;
    for (const std::string format : {"xml", "desktop"}) {
      const std::string filled =
          script_output(PACKAGING_FILL, {"IN=" + d.file("template"), "FORMAT=" + format, "VALUES="});
      ASSERT_EQ(filled.rfind('[', 0), 0u) << filled;
      std::string title = filled.substr(1, filled.rfind(']') - 1);
      if (format == "desktop")  // a desktop entry doubles the backslash
        for (size_t at = 0; (at = title.find("\\\\", at)) != std::string::npos; ++at) title.erase(at, 1);
      EXPECT_EQ(format == "xml" ? unescape(title) : title, name + " loader") << format;
    }
  }
}

screen::Cells good_start() {
  screen::Cells c = screen::blank_cells(25);
  const std::string a = "Sound Device", b = "Computer Speed";
  for (size_t i = 0; i < a.size(); ++i) c.ch(34 + static_cast<int>(i), 14) = static_cast<uint8_t>(a[i]);
  for (size_t i = 0; i < b.size(); ++i) c.ch(33 + static_cast<int>(i), 17) = static_cast<uint8_t>(b[i]);
  return c;
}

TEST(Screens, StartScreenRulesNameTheRowThatBreaksThem) {
  Problems p;
  auto bytes = screen::write_ans(good_start());
  EXPECT_TRUE(board::check_start_screen(bytes, "start.ans", &p)) << all(p);
  // A SAUCE record after the end-of-file mark is allowed.
  std::vector<uint8_t> sauce = bytes;
  sauce.push_back(0x1A);
  const std::string rec = "SAUCE00" + std::string(121, ' ');
  sauce.insert(sauce.end(), rec.begin(), rec.end());
  EXPECT_TRUE(board::check_start_screen(sauce, "start.ans", &p)) << all(p);

  struct Case {
    int col, row;  // from 0; a character put there
    const char* says;
  } cases[] = {
      {40, 15, "row 16, column 41: the form draws a field"},
      {0, 18, "row 19, column 1: the form draws a field"},
      {10, 23, "row 24, column 11: the start screen ends at row 22"},
      {79, 22, "row 23, column 80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    screen::Cells s = good_start();
    s.ch(c.col, c.row) = 'x';
    Problems q;
    EXPECT_FALSE(board::check_start_screen(screen::write_ans(s), "start.ans", &q));
    EXPECT_TRUE(has(q, "start.ans", 0, 0, c.says)) << all(q);
  }
  screen::Cells no_label = good_start();
  no_label.ch(34, 14) = 'Z';
  Problems q;
  EXPECT_FALSE(board::check_start_screen(screen::write_ans(no_label), "start.ans", &q));
  EXPECT_TRUE(has(q, "start.ans", 0, 0, "row 15: must carry the label \"Sound Device\"")) << all(q);
}

// An 80-column row followed by a line break wraps once more, as DOS draws it:
// everything below lands a row lower. The kit names that row and why, and
// marks the rows on the preview it writes even though the check fails.
TEST(Screens, AFullRowFollowedByALineBreakIsNamedAsTheCauseAndMarkedOnThePreview) {
  std::string ans;
  for (int r = 0; r < 13; ++r) ans += "\r\n";
  ans += std::string(80, '=') + "\r\n";                      // row 14, full, then a break
  ans += std::string(34, ' ') + "Sound Device\r\n\r\n\r\n";  // drawn for row 15
  ans += std::string(33, ' ') + "Computer Speed\r\n";        // drawn for row 18
  const std::vector<uint8_t> bytes(ans.begin(), ans.end());
  Problems p;
  board::ScreenView view;
  EXPECT_FALSE(board::check_start_screen(bytes, "start.ans", &p, &view));
  EXPECT_TRUE(has(p, "start.ans", 0, 0, "row 15: must carry the label \"Sound Device\"")) << all(p);
  EXPECT_TRUE(has(p, "start.ans", 0, 0, "row 16, column 35: the form draws a field")) << all(p);
  EXPECT_TRUE(has(p, "start.ans", 0, 0,
                  "row 14: this row fills all 80 columns and a line break follows it, so the text after it starts on "
                  "row 16, not 15: DOS goes to the next row after column 80, then the break moves one more (read with "
                  "the row ending at the break, the screen keeps every rule); end a full row without a line break"))
      << all(p);
  EXPECT_TRUE(view.broken);
  auto marked = [&](int row, int col) {
    return std::any_of(view.marks.begin(), view.marks.end(), [&](auto m) { return m.row == row && m.col == col; });
  };
  EXPECT_TRUE(marked(13, -1) && marked(14, -1) && marked(15, 34)) << view.marks.size();
  // On the preview: a red frame just above row 16's cell at column 35 (cells of 9 x 16).
  const host::Image img = board::preview(view);
  ASSERT_EQ(img.width, 720);
  ASSERT_EQ(img.height, 400);
  const uint8_t* px = &img.rgb[(static_cast<size_t>(15 * 16 - 1) * 720 + 34 * 9 + 4) * 3];
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  // A full row whose break means an empty row below it (as the sample's end
  // screen has) is no cause: a problem elsewhere does not name it.
  std::string end = std::string(80, '#') + "\r\n" + std::string(52, 'x');
  for (int i = 0; i < 60; ++i)
    end += "\x1B[" + std::to_string(i % 8 + 30) + "m" + static_cast<char>('A' + i % 26) + "\r\n";
  Problems q;
  EXPECT_FALSE(board::check_end_screen(std::vector<uint8_t>(end.begin(), end.end()), "end.ans", &q));
  EXPECT_TRUE(has(q, "end.ans", 0, 0, "text runs past row 50")) << all(q);
  EXPECT_EQ(all(q).find("fills all 80 columns"), std::string::npos) << all(q);
}

// loader-board check --preview writes both screens when a check fails, and
// says where the one with problems is.
TEST(Command, AFailedCheckStillWritesThePreviewsWithTheProblemsMarked) {
  TempDir d, out;
  std::string error;
  ASSERT_TRUE(board_test::make_test_board(d.path.string(), &error)) << error;
  screen::Cells start = good_start();
  start.ch(5, 15) = '#';
  ASSERT_TRUE(host::write_whole_file(d.file("start.ans"), screen::write_ans(start), &error));
  ASSERT_TRUE(host::write_whole_file(out.file("preview-show.png"), std::string("an older board"), &error));
  const testing_support::Finished r = testing_support::shell(std::string(LOADER_BOARD_TOOL) + " check " +
                                                             d.path.string() + " --preview " + out.path.string());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("loader-board: start.ans as the intro draws it, the problems marked in red: " +
                       out.file("preview-form.png")),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("end.ans as the intro"), std::string::npos) << r.out;
  const auto form = testing_support::read_png(out.file("preview-form.png"));
  ASSERT_TRUE(form);
  EXPECT_EQ(form->width, 720);
  const uint8_t* px = form->at(5 * 9 + 4, 15 * 16 - 1);  // above the cell at row 16, column 6
  EXPECT_TRUE(px[0] == 255 && px[1] == 0 && px[2] == 0);
  EXPECT_TRUE(testing_support::read_png(out.file("preview-end.png")));
  EXPECT_FALSE(fs::exists(out.path / "preview-show.png"));
}

TEST(Screens, AScreenThatCrunchesTooLongSaysByHowMuch) {
  screen::Cells s = screen::blank_cells(50);
  for (int row = 0; row < 50; ++row)
    for (int col = 0; col < 80; ++col) {
      s.ch(col, row) = static_cast<uint8_t>('A' + (col * 7 + row) % 26);
      s.attr(col, row) = static_cast<uint8_t>(1 + (col + row) % 15);
    }
  Problems p;
  EXPECT_FALSE(board::check_end_screen(screen::write_ans(s), "end.ans", &p));
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NE(p[0].text.find("2901 fit"), std::string::npos) << all(p);
  EXPECT_NE(p[0].text.find("too many"), std::string::npos) << all(p);
  // Text below row 50 is an error of the reader.
  std::string tall;
  for (int i = 0; i < 52; ++i) tall += "x\r\n";
  Problems q;
  EXPECT_FALSE(board::check_end_screen(std::vector<uint8_t>(tall.begin(), tall.end()), "end.ans", &q));
  EXPECT_FALSE(q.empty());
}

std::vector<uint8_t> wav(int rate, int channels, int bits, const std::vector<double>& mono) {
  std::vector<uint8_t> w;
  auto put = [&](uint32_t x, int n) {
    for (int k = 0; k < n; ++k) w.push_back((x >> (8 * k)) & 0xFF);
  };
  const int bytes = bits / 8;
  const uint32_t data = static_cast<uint32_t>(mono.size() * channels * bytes);
  w.insert(w.end(), {'R', 'I', 'F', 'F'});
  put(36 + data, 4);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4), put(bits == 32 ? 3 : 1, 2), put(channels, 2), put(rate, 4), put(rate * channels * bytes, 4);
  put(channels * bytes, 2), put(bits, 2);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  put(data, 4);
  for (double v : mono)
    for (int c = 0; c < channels; ++c) {
      if (bits == 8) {
        put(static_cast<uint32_t>(std::lround(128 + v * 127)), 1);
      } else if (bits == 32) {
        float f = static_cast<float>(v);
        uint32_t u;
        std::memcpy(&u, &f, 4);
        put(u, 4);
      } else {
        const long full = (1L << (bits - 1)) - 1;
        put(static_cast<uint32_t>(std::lround(v * full)), bytes);
      }
    }
  return w;
}

// Half a second of silence, `words` seconds of a 440 Hz tone, half a second of silence.
std::vector<double> words(int rate, double seconds) {
  std::vector<double> v(static_cast<size_t>(rate * (seconds + 1.0)), 0.0);
  for (size_t i = static_cast<size_t>(rate * 0.5); i < static_cast<size_t>(rate * (0.5 + seconds)); ++i)
    v[i] = 0.5 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / rate);
  return v;
}

TEST(Voice, AnyRateChannelsAndBitsBecomeTheModulesSampleWithTheSilenceTrimmed) {
  struct Case {
    int rate, channels, bits;
  } cases[] = {{8000, 1, 8}, {10463, 1, 16}, {22050, 2, 16}, {44100, 2, 24}, {48000, 1, 32}, {96000, 6, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz " + std::to_string(c.channels) + " ch " + std::to_string(c.bits) +
                 " bit");
    Problems p;
    const auto s = board::speech_from_wav(wav(c.rate, c.channels, c.bits, words(c.rate, 1.0)), "speech.wav", &p);
    ASSERT_TRUE(p.empty()) << all(p);
    // Lead-in, one second of tone, the tail.
    const double expect = (board::kLeadInSeconds + 1.0 + board::kTailSeconds) * board::kSpeechRate;
    EXPECT_NEAR(static_cast<double>(s.size()), expect, 0.01 * board::kSpeechRate);
    size_t first = 0;
    int peak = 0;
    while (first < s.size() && std::abs(s[first]) < 3) ++first;
    for (int8_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_NEAR(static_cast<double>(first), board::kLeadInSeconds * board::kSpeechRate, 0.01 * board::kSpeechRate);
    EXPECT_NEAR(peak, 64, 4) << "half scale stays half scale";
  }
}

TEST(Voice, EightBitMonoAtTheModulesRateIsTakenSampleForSample) {
  std::vector<double> v(4000, 0.0);
  for (size_t i = 0; i < v.size(); ++i) v[i] = std::round(std::sin(static_cast<double>(i) / 7.0) * 100.0) / 127.0;
  Problems p;
  const auto w = wav(board::kSpeechRate, 1, 8, v);
  const auto s = board::speech_from_wav(w, "speech.wav", &p);
  ASSERT_TRUE(p.empty()) << all(p);
  // The WAV's unsigned bytes less 128 are the signed sample, from the first
  // sound on (no lead-in to keep: the sound starts at once).
  ASSERT_GE(s.size(), 3000u);
  for (size_t i = 0; i < 3000; ++i) ASSERT_EQ(s[i], static_cast<int8_t>(w[44 + i] - 128)) << i;
}

TEST(Voice, ResamplingKeepsWhatFitsAndDropsWhatWouldFoldBack) {
  auto tone = [](int rate, double hz) {
    std::vector<float> v(rate);
    for (int i = 0; i < rate; ++i) v[i] = static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / rate));
    return v;
  };
  auto rms = [](const std::vector<float>& v) {
    double s = 0;
    for (size_t i = v.size() / 4; i < 3 * v.size() / 4; ++i) s += v[i] * v[i];
    const size_t half = v.size() / 2;
    return std::sqrt(s / static_cast<double>(half));
  };
  EXPECT_NEAR(rms(board::resample(tone(44100, 1000), 44100, board::kSpeechRate)), std::sqrt(0.5), 0.03);
  EXPECT_LT(rms(board::resample(tone(44100, 8000), 44100, board::kSpeechRate)), 0.05);
}

TEST(Voice, TooLongSilentOrNotAWavSaysWhy) {
  Problems p;
  board::speech_from_wav(wav(22050, 1, 16, words(22050, 7.0)), "speech.wav", &p);
  ASSERT_EQ(p.size(), 1u);
  // 0.25 s lead-in + 7 s of words, 6.26 s fit.
  EXPECT_NE(p[0].text.find("the words last 7.25 s"), std::string::npos) << all(p);
  EXPECT_NE(p[0].text.find("6.26 s fit, so 0.99 s too long"), std::string::npos) << all(p);
  for (const auto& [bytes, says] : {std::pair{wav(22050, 1, 16, std::vector<double>(22050, 0.0)), "silent"},
                                    std::pair{std::vector<uint8_t>(100, 'x'), "not a WAV"}}) {
    Problems q;
    EXPECT_TRUE(board::speech_from_wav(bytes, "speech.wav", &q).empty());
    EXPECT_TRUE(has(q, "speech.wav", 0, 0, says)) << all(q);
  }
}

// Less than one frame of sound is a silent recording, at any rate (the
// resampler never works out a length from an empty input).
TEST(Voice, AWavShorterThanOneFrameIsSilent) {
  EXPECT_TRUE(board::resample({}, 8000, board::kSpeechRate).empty());
  EXPECT_TRUE(board::resample({}, 44100, board::kSpeechRate).empty());
  EXPECT_EQ(board::resample({0.5f}, 8000, board::kSpeechRate).size(), 1u);
  for (int rate : {1000, 8000, 44100, 384000})
    for (const auto& [channels, bytes] : {std::pair{1, 0}, std::pair{1, 1}, std::pair{2, 3}}) {
      SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels, " + std::to_string(bytes) +
                   " bytes of sound");
      std::vector<uint8_t> w = wav(rate, channels, 16, {});
      w.insert(w.end(), static_cast<size_t>(bytes), 0x7F);
      w[40] = static_cast<uint8_t>(bytes);  // the data chunk's size
      Problems p;
      EXPECT_TRUE(board::speech_from_wav(w, "speech.wav", &p).empty());
      EXPECT_TRUE(has(p, "speech.wav", 0, 0, "silent")) << all(p);
    }
}

// A long recording at a low rate is measured before it is resampled: far too
// long is refused as such, and a short word in a long silence comes through.
TEST(Voice, ALongRecordingAtALowRateIsMeasuredFirst) {
  constexpr int kRate = 1000;
  std::vector<double> tone(4 << 20, 0.5);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.5 * std::sin(2 * std::numbers::pi * 100 * static_cast<double>(i) / kRate);
  Problems p;
  EXPECT_TRUE(board::speech_from_wav(wav(kRate, 1, 8, tone), "speech.wav", &p).empty());
  EXPECT_TRUE(has(p, "speech.wav", 0, 0, "the words last 4194.30 s")) << all(p);
  // One second of it in the middle of an hour of silence.
  for (size_t i = 0; i < tone.size(); ++i)
    if (i < 2'000'000 || i >= 2'001'000) tone[i] = 0;
  Problems q;
  const auto s = board::speech_from_wav(wav(kRate, 1, 8, tone), "speech.wav", &q);
  ASSERT_TRUE(q.empty()) << all(q);
  const double expect = (board::kLeadInSeconds + 1.0 + board::kTailSeconds) * board::kSpeechRate;
  EXPECT_NEAR(static_cast<double>(s.size()), expect, 0.01 * board::kSpeechRate);
}

// An own face in flat colours: one palette for the five, indices off the
// font's entries, frames that differ from the face, rings from the face.
TEST(Face, OwnPicturesShareOnePaletteAndFramesMeetTheFace) {
  TempDir d;
  std::string error;
  ASSERT_TRUE(board_test::make_test_board(d.path.string(), &error)) << error;
  board::FacePngs pics;
  for (int k = 0; k < 5; ++k) {
    auto pic = visual::read_png(d.file(visual::kFacePictureNames[k]), &error);
    ASSERT_TRUE(pic) << error;
    pics[k] = *pic;
  }
  const visual::VisualSet s = board::face_from_pictures(pics);
  auto colour_at = [&](int screen, int x, int y) {
    const int i = s.screens[screen][y * 320 + x];
    return board_test::Colour{pc::dac_to_8bit(s.pal[3 * i]), pc::dac_to_8bit(s.pal[3 * i + 1]),
                              pc::dac_to_8bit(s.pal[3 * i + 2])};
  };
  auto near = [](board_test::Colour a, board_test::Colour b) {
    return std::abs(a.r - b.r) <= 4 && std::abs(a.g - b.g) <= 4 && std::abs(a.b - b.b) <= 4;
  };
  EXPECT_TRUE(near(colour_at(visual::kFace, board_test::kSkinX, board_test::kSkinY), board_test::kSkin));
  EXPECT_TRUE(near(colour_at(visual::kEyesClosed, board_test::kEyeX, board_test::kEyeY), board_test::kEyeClosed));
  EXPECT_TRUE(near(colour_at(visual::kMouthOpen, board_test::kMouthX, board_test::kMouthY), board_test::kMouthOpen));
  // Flat colours need no dither: the skin is one index throughout.
  const uint8_t skin = s.picture[board_test::kSkinY * 320 + board_test::kSkinX];
  for (int x = 95; x < 120; ++x) EXPECT_EQ(s.picture[40 * 320 + x], skin) << x;
  for (uint8_t v : s.picture) ASSERT_LT(v, visual::kSteelDark);
  for (uint8_t v : s.frame) ASSERT_LT(v, visual::kSteelDark);
  // The closed-eye picture painted its whole rectangle; the sheet's ring is the face's.
  const visual::Rect r = visual::kEyeRect;
  for (int x = 0; x < visual::kEyeCopyW; ++x) {
    EXPECT_EQ(s.frame[visual::kEyeFrameCol[3] + x], s.picture[r.y0 * 320 + r.x0 + x]) << x;
    EXPECT_EQ(s.frame[19 * 320 + visual::kEyeFrameCol[3] + x], s.picture[r.y1 * 320 + r.x0 + x]) << x;
  }
  EXPECT_NE(s.frame[(board_test::kEyeY - r.y0) * 320 + visual::kEyeFrameCol[3] + board_test::kEyeX - r.x0],
            s.picture[board_test::kEyeY * 320 + board_test::kEyeX]);
  // The font's colours are in.
  EXPECT_EQ(s.pal[3 * visual::kHiltLight], visual::kFontColours[5].r);
  // A change outside its rectangle would never show: the kit says where.
  EXPECT_EQ(board::stray_change(pics, visual::kEyesClosed), "");
  pics[visual::kMouthHalf].pixels[3 * (10 * 320 + 20)] ^= 0xFF;
  EXPECT_NE(
      board::stray_change(pics, visual::kMouthHalf).find("1 pixel differs from face.png outside the mouth rectangle"),
      std::string::npos);
  EXPECT_NE(board::stray_change(pics, visual::kMouthHalf).find("the first at column 21, row 11"), std::string::npos);
}

TEST(Face, TheSamplesIndexedPicturesGiveTheGeneratorsDataExactly) {
  board::FacePngs pics;
  std::string error;
  for (int k = 0; k < 5; ++k) {
    auto pic = visual::read_png(std::string(LOADER_SAMPLE_BOARD) + "/" + visual::kFacePictureNames[k], &error);
    ASSERT_TRUE(pic) << error;
    pics[k] = *pic;
  }
  const visual::VisualSet s = board::face_from_pictures(pics), g = visual::make_visual_set();
  EXPECT_EQ(s.picture, g.picture);
  EXPECT_EQ(s.pal, g.pal);
  EXPECT_EQ(s.frame, g.frame);
}

// The sample's face saved as true-colour pictures goes through the quantiser:
// the colours come back close, the frames still meet the face.
TEST(Face, TrueColourPicturesOfTheSampleComeBackClose) {
  board::FacePngs pics;
  std::string error;
  for (int k = 0; k < 5; ++k) {
    auto pic = visual::read_png(std::string(LOADER_SAMPLE_BOARD) + "/" + visual::kFacePictureNames[k], &error);
    ASSERT_TRUE(pic) << error;
    visual::PngPicture rgb{pic->width, pic->height, false, {}, {}};
    for (size_t i = 0; i < pic->pixels.size(); ++i) rgb.pixels.insert(rgb.pixels.end(), pic->rgb(i), pic->rgb(i) + 3);
    pics[k] = rgb;
  }
  const visual::VisualSet s = board::face_from_pictures(pics);
  double err = 0;
  for (size_t i = 0; i < s.picture.size(); ++i)
    for (int c = 0; c < 3; ++c)
      err += std::abs(pc::dac_to_8bit(s.pal[3 * s.picture[i] + c]) - pics[0].pixels[3 * i + c]);
  EXPECT_LT(err / (3.0 * s.picture.size()), 3.0) << "mean error in 8-bit steps";
  for (uint8_t v : s.picture) ASSERT_LT(v, visual::kSteelDark);
  const visual::Rect r = visual::kMouthRect;
  for (int x = 0; x < visual::kMouthCopyW; ++x)
    EXPECT_EQ(s.frame[(visual::kMouthSheetRow + 12) * 320 + visual::kMouthFrameCol[3] + x],
              s.picture[r.y1 * 320 + r.x0 + x]);
}

TEST(Board, EveryProblemOfEveryFileIsReportedAtOnce) {
  TempDir d;
  std::string error;
  ASSERT_TRUE(board_test::make_test_board(d.path.string(), &error)) << error;
  Problems ok;
  ASSERT_TRUE(board::read_board(d.path.string(), &ok)) << all(ok);

  ASSERT_TRUE(host::write_whole_file(d.file("board.toml"), std::string("name = \"R\"\nnodes = 4\n"), &error));
  ASSERT_TRUE(host::write_whole_file(d.file("pages.txt"), pages_with("Rust\nBELT\n"), &error));
  screen::Cells start = good_start();
  start.ch(5, 15) = '#';
  ASSERT_TRUE(host::write_whole_file(d.file("start.ans"), screen::write_ans(start), &error));
  ASSERT_TRUE(host::write_whole_file(d.file("mouth-open.png"), std::string("not a picture"), &error));
  ASSERT_TRUE(host::write_whole_file(d.file("music.mod"), std::string("not a module"), &error));
  ASSERT_TRUE(host::write_whole_file(d.file("speech.txt"), std::string("hello"), &error));

  Problems p;
  EXPECT_FALSE(board::read_board(d.path.string(), &p));
  EXPECT_TRUE(has(p, d.file("board.toml"), 2, 1, "unknown key 'nodes'")) << all(p);
  EXPECT_TRUE(has(p, d.file("pages.txt"), 1, 2, "write 'RUST'")) << all(p);
  EXPECT_TRUE(has(p, d.file("start.ans"), 0, 0, "row 16, column 6")) << all(p);
  EXPECT_TRUE(has(p, d.file("mouth-open.png"), 0, 0, "not a PNG picture")) << all(p);
  EXPECT_TRUE(has(p, d.path.string(), 0, 0, "more than one music file: music.mod music.xm")) << all(p);
  EXPECT_TRUE(has(p, d.path.string(), 0, 0, "both speech.wav and speech.txt")) << all(p);
}

TEST(Board, WithoutFacePicturesTheGeneratorsFaceIsUsed) {
  TempDir d;
  std::string error;
  ASSERT_TRUE(board_test::make_test_board(d.path.string(), &error)) << error;
  for (const char* n : visual::kFacePictureNames) fs::remove(d.path / n);
  Problems p;
  const auto b = board::read_board(d.path.string(), &p);
  ASSERT_TRUE(b) << all(p);
  const visual::VisualSet g = visual::make_visual_set();
  EXPECT_EQ(b->picture, g.picture);
  EXPECT_EQ(b->frame, g.frame);
  // A changed picture alone asks for the face it changes.
  ASSERT_TRUE(host::write_whole_file(d.file("eyes-half.png"), std::string("x"), &error));
  Problems q;
  EXPECT_FALSE(board::read_board(d.path.string(), &q));
  EXPECT_TRUE(has(q, d.file("face.png"), 0, 0,
                  "missing; eyes-half.png, eyes-closed.png, mouth-half.png and mouth-open.png "
                  "are face.png changed, so an own face starts with face.png"))
      << all(q);
}

// One photo is enough: the blink and mouth pictures are made from face.png,
// with its eyes and mouth found on it or given in board.toml; the kit says
// so, and a picture the sysop drew still wins.
TEST(Board, WithOnlyFacePngTheChangedPicturesAreMadeFromIt) {
  TempDir d;
  std::string error;
  ASSERT_TRUE(board_test::make_test_board(d.path.string(), &error)) << error;
  for (int k = 1; k < 5; ++k) fs::remove(d.path / visual::kFacePictureNames[k]);
  auto frame_colour = [](const board::Board& b, int sheet_x, int sheet_y) {
    const int i = b.frame[sheet_y * 320 + sheet_x];
    return board_test::Colour{pc::dac_to_8bit(b.pal[3 * i]), pc::dac_to_8bit(b.pal[3 * i + 1]),
                              pc::dac_to_8bit(b.pal[3 * i + 2])};
  };
  auto near = [](board_test::Colour a, board_test::Colour b) {
    return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
  };
  // The sheet's places of the eye centre in frames 2 and 3, and of a point
  // of the mouth just under where the lips met, in frame 3.
  const int eye_y = board_test::kEyeY - visual::kEyeRect.y0, eye_x = board_test::kEyeX - visual::kEyeRect.x0;
  const int high_eye_y = 87 - visual::kEyeRect.y0;  // a row in the eye's top half
  const int low_mouth_y = visual::kMouthSheetRow + 143 - visual::kMouthRect.y0;
  const int mouth_x = board_test::kMouthX - visual::kMouthRect.x0;
  Problems p, notes;
  auto b = board::read_board(d.path.string(), &p, &notes);
  ASSERT_TRUE(b) << all(p);
  EXPECT_TRUE(
      has(notes, d.file("face.png"), 0, 0,
          "made eyes-half.png and eyes-closed.png from it, with the eyes found at columns 136 to 161 and 178 to "
          "203, rows 87 to 98; to move them, give eyes = [[136, 87, 161, 98], [178, 87, 203, 98]] in board.toml, "
          "or draw your own"))
      << all(notes);
  EXPECT_TRUE(has(notes, d.file("face.png"), 0, 0,
                  "made mouth-half.png and mouth-open.png from it, with the mouth found at "
                  "columns 157 to 182, rows 137 to 143"))
      << all(notes);
  // Half closed: skin over the eye's top half, the eye under it; closed: skin over the middle.
  EXPECT_TRUE(near(frame_colour(*b, visual::kEyeFrameCol[2] + eye_x, high_eye_y), board_test::kSkin));
  EXPECT_TRUE(near(frame_colour(*b, visual::kEyeFrameCol[2] + eye_x, eye_y + 4), board_test::kEyeOpen));
  EXPECT_TRUE(near(frame_colour(*b, visual::kEyeFrameCol[3] + eye_x, eye_y), board_test::kSkin));
  // Open: the lower lip has moved down over the skin under the mouth.
  EXPECT_TRUE(near(frame_colour(*b, mouth_x, low_mouth_y), board_test::kSkin));
  EXPECT_TRUE(near(frame_colour(*b, visual::kMouthFrameCol[3] + mouth_x, low_mouth_y), board_test::kMouthClosed));
  // Nothing changes outside the rectangles: the rings are the face's.
  for (int x = 0; x < visual::kEyeCopyW; ++x)
    ASSERT_EQ(b->frame[visual::kEyeFrameCol[3] + x], b->picture[visual::kEyeRect.y0 * 320 + visual::kEyeRect.x0 + x])
        << x;

  // A picture the sysop drew wins, boxes from board.toml place the others.
  fs::create_directory(d.path / "full");
  ASSERT_TRUE(board_test::make_test_board((d.path / "full").string(), &error)) << error;
  fs::copy_file(d.path / "full" / "eyes-closed.png", d.path / "eyes-closed.png");
  ASSERT_TRUE(host::write_whole_file(
      d.file("board.toml"), std::string("name = \"RUSTBELT BBS\"\neyes = [[136, 87, 161, 92], [178, 87, 203, 92]]\n"),
      &error));
  Problems q, told;
  b = board::read_board(d.path.string(), &q, &told);
  ASSERT_TRUE(b) << all(q);
  EXPECT_TRUE(
      has(told, d.file("face.png"), 0, 0,
          "made eyes-half.png from it, with the eyes board.toml gives at columns 136 to 161 and 178 to 203, rows "
          "87 to 92, or draw your own"))
      << all(told);
  EXPECT_TRUE(near(frame_colour(*b, visual::kEyeFrameCol[3] + eye_x, eye_y), board_test::kEyeClosed));
  EXPECT_TRUE(near(frame_colour(*b, visual::kEyeFrameCol[2] + eye_x, eye_y + 4), board_test::kEyeOpen));

  // No eyes to find: the kit says what to give.
  ASSERT_TRUE(
      host::write_png(d.file("face.png"), host::Image{320, 200, std::vector<uint8_t>(320 * 200 * 3, 90)}, &error));
  fs::remove(d.path / "eyes-closed.png");
  ASSERT_TRUE(host::write_whole_file(d.file("board.toml"), std::string("name = \"RUSTBELT BBS\"\n"), &error));
  Problems r;
  EXPECT_FALSE(board::read_board(d.path.string(), &r));
  EXPECT_TRUE(has(r, d.file("face.png"), 0, 0,
                  "cannot find the eyes within columns 124 to 215, rows 84 to 101 to make eyes-half.png and "
                  "eyes-closed.png: give them in board.toml as eyes = [[left, top, right, bottom], [left, top, right, "
                  "bottom]] (columns and rows from 1), or draw the two pictures"))
      << all(r);
  EXPECT_TRUE(has(r, d.file("face.png"), 0, 0, "cannot find the mouth")) << all(r);
}

// The sample's face alone: its eyes and mouth are found where they are.
TEST(Face, TheSamplesEyesAndMouthAreFoundOnItsFace) {
  std::string error;
  const auto face = visual::read_png(std::string(LOADER_SAMPLE_BOARD) + "/face.png", &error);
  ASSERT_TRUE(face) << error;
  const auto eyes = board::find_eyes(*face);
  const auto mouth = board::find_mouth(*face);
  ASSERT_TRUE(eyes && mouth);
  // The irises' middles (the sample's left eye about column 143, the right
  // one 195, both about row 91) and the lips (columns 152 to 187, rows 135
  // to 142, from 1) lie in what was found.
  for (const auto& [eye, x] : {std::pair{(*eyes)[0], 142}, std::pair{(*eyes)[1], 194}}) {
    EXPECT_TRUE(eye.x0 < x - 8 && eye.x1 > x + 8 && eye.y0 <= 88 && eye.y1 >= 92) << eye.x0 << " " << eye.x1;
    EXPECT_LT(eye.width(), 40);
  }
  EXPECT_TRUE(mouth->x0 <= 155 && mouth->x1 >= 184 && mouth->y0 <= 136 && mouth->y1 >= 140);
}

// The mouth the kit opens shows the dark inside of a mouth, well beyond
// what the closed one shows, on a photo-like face (the sample's), on flat
// painted lips and on a mouth drawn as one thin line: dark pixels of mouth
// frames 1 (closed), 2 (half open) and 3 (open) in the face sheet.
TEST(Face, TheMadeOpenMouthShowsItsDarkInside) {
  enum Kind { kSampleFace, kFlatLips, kLineMouth };
  struct Case {
    const char* name;
    Kind face;
  } cases[] = {
      {"the sample's face", kSampleFace}, {"flat painted lips", kFlatLips}, {"a mouth drawn as a line", kLineMouth}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    std::string error;
    ASSERT_TRUE(board_test::make_test_board(d.path.string(), &error)) << error;
    for (int k = 1; k < 5; ++k) fs::remove(d.path / visual::kFacePictureNames[k]);
    if (c.face == kSampleFace) {
      fs::copy_file(std::string(LOADER_SAMPLE_BOARD) + "/face.png", d.path / "face.png",
                    fs::copy_options::overwrite_existing);
    } else if (c.face == kLineMouth) {  // skin over the lips, then a line two pixels high
      auto face = visual::read_png(d.file("face.png"), &error);
      ASSERT_TRUE(face) << error;
      host::Image img{320, 200, face->pixels};
      for (int y = 134; y <= 144; ++y)
        for (int x = 152; x <= 186; ++x) {
          uint8_t* px = &img.rgb[(y * 320 + x) * 3];
          const bool line = y >= 139 && y <= 140 && x >= 156 && x <= 181;
          const board_test::Colour col = line ? board_test::Colour{90, 40, 30} : board_test::kSkin;
          px[0] = col.r, px[1] = col.g, px[2] = col.b;
        }
      ASSERT_TRUE(host::write_png(d.file("face.png"), img, &error)) << error;
    }
    Problems p;
    const auto b = board::read_board(d.path.string(), &p);
    ASSERT_TRUE(b) << all(p);
    auto dark = [&](int frame) {
      int n = 0;
      for (int y = 0; y < visual::kMouthRows; ++y)
        for (int x = 0; x < visual::kMouthCopyW; ++x) {
          const int i = b->frame[(visual::kMouthSheetRow + y) * 320 + visual::kMouthFrameCol[frame] + x];
          n += b->pal[3 * i] + b->pal[3 * i + 1] + b->pal[3 * i + 2] < 20;  // of 189 in six-bit steps
        }
      return n;
    };
    const int closed = dark(1), half = dark(2), open = dark(3);
    EXPECT_GE(open, std::max(60, 4 * closed)) << "closed " << closed << ", open " << open;
    EXPECT_GT(half, closed) << "closed " << closed << ", half " << half;
    EXPECT_LT(half, open) << "half " << half << ", open " << open;
  }
}

// The pictures the kit made are written beside the build's data with the
// face's others, all on the palette they share, and the kit says where and
// how to take them into the board; copied there, they are taken index for
// index (the build's data stay the same), and the made ones go from the
// output.
TEST(Command, MadePicturesAreWrittenToTouchUpAndTakenBackAsTheyAre) {
  TempDir d;
  std::string error;
  const std::string dir = d.file("board"), out = d.file("out"), tool = LOADER_BOARD_TOOL;
  fs::create_directory(dir);
  ASSERT_TRUE(board_test::make_test_board(dir, &error)) << error;
  fs::remove(fs::path(dir) / "eyes-closed.png");
  fs::remove(fs::path(dir) / "mouth-open.png");
  testing_support::Finished r = testing_support::shell(tool + " data " + dir + " " + out);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("loader-board: the pictures the kit made, eyes-closed.png mouth-open.png, are in " + out +
                       "/made/ with the face's others, all five on the palette they share; to touch them up, copy "
                       "them into the board (cp " +
                       out + "/made/*.png " + dir + "/) and edit them there: the kit then takes them as they are\n"),
            std::string::npos)
      << r.out;
  std::vector<std::string> made;
  for (const auto& e : fs::directory_iterator(fs::path(out) / "made")) made.push_back(e.path().filename().string());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"eyes-closed.png", "eyes-half.png", "face.png", "mouth-half.png",
                                            "mouth-open.png"}));
  const auto open = visual::read_png(out + "/made/mouth-open.png", &error);
  ASSERT_TRUE(open && open->indexed) << error;
  auto data = [&](const std::string& name) {
    auto bytes = screen::read_file(out + "/" + name, &error);
    return bytes ? *bytes : std::vector<uint8_t>{};
  };
  const std::vector<uint8_t> picture = data("picture.raw"), pal = data("pal.bin"), frame = data("frame.bin");
  ASSERT_FALSE(frame.empty()) << error;

  for (const char* name : visual::kFacePictureNames)
    fs::copy_file(fs::path(out) / "made" / name, fs::path(dir) / name, fs::copy_options::overwrite_existing);
  r = testing_support::shell(tool + " data " + dir + " " + out);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("made"), std::string::npos) << r.out;
  EXPECT_EQ(data("picture.raw"), picture);
  EXPECT_EQ(data("pal.bin"), pal);
  EXPECT_EQ(data("frame.bin"), frame);
  EXPECT_FALSE(fs::exists(fs::path(out) / "made")) << "nothing is made now";
}

TEST(Board, MusicMustBeOneModuleThePlayerKnows) {
  TempDir d;
  std::string error;
  ASSERT_TRUE(board_test::make_test_board(d.path.string(), &error)) << error;
  // The kind is known by the name's ending, in either case.
  fs::rename(d.path / "music.xm", d.path / "music.XM");
  Problems upper;
  EXPECT_TRUE(board::read_board(d.path.string(), &upper)) << all(upper);
  fs::remove(d.path / "music.XM");
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {{"music.wav", "RIFF", ".wav is not a module kind"},
               {"music.s3m", std::string(2000, 'x'), "does not recognise this file as a module"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(host::write_whole_file(d.file(c.name), c.bytes, &error));
    Problems p;
    EXPECT_FALSE(board::read_board(d.path.string(), &p));
    EXPECT_TRUE(has(p, d.file(c.name), 0, 0, c.says)) << all(p);
    fs::remove(d.path / c.name);
  }
  Problems p;
  EXPECT_FALSE(board::read_board(d.path.string(), &p));
  EXPECT_TRUE(has(p, d.path.string(), 0, 0, "no music")) << all(p);
  // A module kept under its own name is named, with the name to give it.
  ASSERT_TRUE(host::write_whole_file(d.file("roadblas.xm"), std::string("x"), &error));
  Problems q;
  EXPECT_FALSE(board::read_board(d.path.string(), &q));
  EXPECT_TRUE(
      has(q, d.path.string(), 0, 0,
          "no music: the kit takes the module only under the name music.xm, and roadblas.xm is named otherwise; "
          "rename it: mv " +
              d.file("roadblas.xm") + " " + d.file("music.xm")))
      << all(q);
  ASSERT_TRUE(host::write_whole_file(d.file("theme.MOD"), std::string("x"), &error));
  Problems r;
  EXPECT_FALSE(board::read_board(d.path.string(), &r));
  EXPECT_TRUE(has(r, d.path.string(), 0, 0, "the folder holds roadblas.xm theme.MOD: rename the one to play"))
      << all(r);
}

// A face of another size says how to scale it.
TEST(Board, AFaceOfAnotherSizeSaysTheCommandThatScalesIt) {
  TempDir d;
  std::string error;
  ASSERT_TRUE(board_test::make_test_board(d.path.string(), &error)) << error;
  ASSERT_TRUE(
      host::write_png(d.file("face.png"), host::Image{640, 400, std::vector<uint8_t>(640 * 400 * 3, 90)}, &error));
  Problems p;
  EXPECT_FALSE(board::read_board(d.path.string(), &p));
  EXPECT_TRUE(has(p, d.file("face.png"), 0, 0,
                  "the picture is 640 x 400 pixels; the face is 320 x 200 (shown at 4:3, as a 640 x 480 photo is): "
                  "scale it with convert " +
                      d.file("face.png") + " -resize '320x200!' " + d.file("face.png") +
                      " (apt-get install imagemagick)"))
      << all(p);
}

// Every board file is read only when it is a regular file inside the board
// folder: a FIFO (or a folder) by a board file's name is refused at once, with
// one line that names it once.
TEST(BoardFiles, AFifoOrAFolderByAnyBoardFilesNameIsRefusedAtOnce) {
  const std::string tool = LOADER_BOARD_TOOL;
  for (const char* name :
       {"board.toml", "pages.txt", "start.ans", "end.ans", "face.png", "eyes-half.png", "eyes-closed.png",
        "mouth-half.png", "mouth-open.png", "speech.wav", "speech.txt", "music.xm"}) {
    for (const bool fifo : {true, false}) {
      SCOPED_TRACE(std::string(name) + (fifo ? " as a FIFO" : " as a folder"));
      TempDir d;
      std::string error;
      ASSERT_TRUE(board_test::make_test_board(d.path.string(), &error)) << error;
      fs::remove(d.path / name);
      if (std::string(name) == "speech.txt") fs::remove(d.path / "speech.wav");
      if (fifo) {
        ASSERT_EQ(mkfifo(d.file(name).c_str(), 0600), 0);
      } else {
        fs::create_directory(d.path / name);
      }
      const testing_support::Finished r = testing_support::shell("timeout 20 " + tool + " check " + d.path.string());
      EXPECT_EQ(r.code, 1) << r.out;
      const std::string line = d.file(name) + ": " + (fifo ? "not a regular file" : "is a folder, not a file");
      EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find(d.file(name) + ": " + d.file(name)), std::string::npos) << r.out;
    }
  }
}

// A link is followed while it ends inside the board folder; one that leads
// out of it is refused without a line of what it points to being shown.
TEST(BoardFiles, LinksAreFollowedOnlyInsideTheBoardFolder) {
  TempDir d, outside;
  std::string error;
  ASSERT_TRUE(board_test::make_test_board(d.path.string(), &error)) << error;
  fs::create_directory(d.path / "texts");
  fs::rename(d.path / "pages.txt", d.path / "texts" / "pages.txt");
  fs::create_symlink("texts/pages.txt", d.path / "pages.txt");
  fs::rename(d.path / "music.xm", d.path / "texts" / "tune.xm");
  fs::create_symlink(d.path / "texts" / "tune.xm", d.path / "music.xm");
  Problems p;
  EXPECT_TRUE(board::read_board(d.path.string(), &p)) << all(p);

  ASSERT_TRUE(host::write_whole_file(outside.file("secret"), std::string("root:SECRET-HASH:19000::::::\n"), &error));
  struct Case {
    const char* name;
    std::string target;
    const char* says;
  } cases[] = {
      {"pages.txt", outside.file("secret"), "outside the board folder; the kit reads only the folder's own files"},
      {"start.ans", "../" + outside.path.filename().string() + "/secret", "outside the board folder"},
      {"face.png", outside.file("secret"), "outside the board folder"},
      {"speech.wav", "gone.wav", "which is not there"},
      {"board.toml", ".", "outside the board folder"},  // the folder itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(d.path / c.name);
    fs::create_symlink(c.target, d.path / c.name);
    Problems q;
    EXPECT_FALSE(board::read_board(d.path.string(), &q));
    EXPECT_TRUE(has(q, d.file(c.name), 0, 0, c.says)) << all(q);
    EXPECT_EQ(all(q).find("SECRET"), std::string::npos) << all(q);
  }
}

// A module may be as large as the program's music kit takes; check refuses a
// larger one, so that make never fails on what check passed.
TEST(BoardFiles, AModuleIsTakenUpToWhatTheProgramLoads) {
  TempDir d;
  std::string error;
  ASSERT_TRUE(board_test::make_test_board(d.path.string(), &error)) << error;
  // Five MiB: an .xm with a long tail.
  fs::resize_file(d.path / "music.xm", 5 << 20);
  const std::string tool = LOADER_BOARD_TOOL;
  testing_support::Finished r = testing_support::shell(tool + " data " + d.path.string() + " " + d.file("out"));
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(fs::file_size(d.path / "out" / "apocalyp.669"), 5u << 20);
  fs::resize_file(d.path / "music.xm", (64 << 20) + 1);
  r = testing_support::shell(tool + " check " + d.path.string());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find(d.file("music.xm") + ": larger than 64 MiB"), std::string::npos) << r.out;
}

// A board may speak a line of text instead of a recording; that needs a
// voice (festival, or espeak-ng) and sox, and the kit names each one missing
// (here: with stand-ins for the others on a PATH of their own).
TEST(Command, EachMissingSpeechToolIsNamed) {
  TempDir d, bin;
  std::string error;
  ASSERT_TRUE(board_test::make_test_board(d.path.string(), &error)) << error;
  fs::remove(d.path / "speech.wav");
  ASSERT_TRUE(host::write_whole_file(d.file("speech.txt"), std::string("Welcome to the rust belt."), &error));
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  struct Case {
    std::vector<std::string> there;
    std::vector<std::string> says;
  } cases[] = {
      {{"text2wave", "sox"}, {}},
      {{"espeak-ng", "sox"}, {}},
      {{"sox"},
       {"speaking the text needs festival (apt-get install festival festvox-us-slt-hts) or espeak-ng, or give "
        "speech.wav instead"}},
      {{"text2wave"}, {"speaking the text needs sox (apt-get install sox), or give speech.wav instead"}},
      {{}, {"needs festival", "needs sox"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says.size());
    for (const auto& e : fs::directory_iterator(bin.path)) fs::remove(e.path());
    for (const std::string& tool : c.there) {
      ASSERT_TRUE(host::write_whole_file(bin.file(tool), std::string("#!/bin/sh\nexit 0\n"), &error));
      fs::permissions(bin.path / tool, fs::perms::owner_all);
    }
    setenv("PATH", bin.path.c_str(), 1);
    Problems p;
    const bool ok = board::read_board(d.path.string(), &p).has_value();
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(ok, c.says.empty()) << all(p);
    ASSERT_EQ(p.size(), c.says.size()) << all(p);
    for (const std::string& says : c.says) EXPECT_TRUE(has(p, d.file("speech.txt"), 0, 0, says)) << all(p);
  }
}

TEST(Command, SpeechTextIsSpokenWhenTheToolsAreThere) {
  for (const std::string& tool : board::missing_speech_tools())
    GTEST_SKIP() << "speaking a board's text needs " << tool << ", which is not installed";
  TempDir d;
  std::string error;
  ASSERT_TRUE(board_test::make_test_board(d.path.string(), &error)) << error;
  fs::remove(d.path / "speech.wav");
  ASSERT_TRUE(host::write_whole_file(d.file("speech.txt"), std::string("Welcome to the rust belt."), &error));
  Problems p;
  const auto b = board::read_board(d.path.string(), &p);
  ASSERT_TRUE(b) << all(p);
  const auto data = board::make_data(*b, SPEECH_SCRIPT, &error);
  ASSERT_TRUE(data) << error;
  const auto& raw = data->at("speech.raw");
  ASSERT_EQ(raw.size(), 65500u);
  int loud = 0;
  for (uint8_t v : raw) loud += std::abs(static_cast<int8_t>(v)) > 20;
  EXPECT_GT(loud, 1000) << "the words are in the sample";
}

// The command prints one line a problem and exits 1; `make` writes nothing
// then. A good board gets one line that says so; the build's own quiet run
// says it, with the warnings, only when it rewrote a file.
TEST(Command, CheckAndMakeReportProblemsAsFileLineColumnAndAGoodBoardInOneLine) {
  TempDir d;
  std::string error;
  ASSERT_TRUE(board_test::make_test_board(d.path.string(), &error)) << error;
  ASSERT_TRUE(host::write_whole_file(d.file("pages.txt"), pages_with("OK\nbad\n"), &error));
  const std::string tool = LOADER_BOARD_TOOL, dir = d.path.string(), out = d.file("out");
  testing_support::Finished r = testing_support::shell(tool + " check " + dir);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, d.file("pages.txt") + ":2:1: lower case; the font has capitals only: write 'BAD'\n" +
                       "loader-board: 1 problem in " + dir + "\n");
  EXPECT_EQ(testing_support::shell(tool + " data " + dir + " " + out).code, 1);
  EXPECT_FALSE(fs::exists(d.path / "out"));

  ASSERT_TRUE(host::write_whole_file(d.file("pages.txt"), pages_with("OK\nFINE\n"), &error));
  const std::string fine = "loader-board: " + dir +
                           " is a good board: \"RUSTBELT BBS loader\", 22 pages, its own face, " +
                           "voice from speech.wav, music from music.xm\n";
  r = testing_support::shell(tool + " check " + dir);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, fine);
  r = testing_support::shell(tool + " data " + dir + " " + out + " --quiet");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, fine);
  for (const char* f : {"picture.raw", "pal.bin", "frame.bin", "font.bin", "texte.txt", "start.ans", "end.ans",
                        "speech.mod", "apocalyp.669", "window_title.h"})
    EXPECT_TRUE(fs::exists(d.path / "out" / f)) << f;
  EXPECT_EQ(fs::file_size(d.path / "out" / "speech.mod"), 67608u);
  r = testing_support::shell(tool + " data " + dir + " " + out + " --quiet");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "") << "nothing changed";
  EXPECT_EQ(testing_support::shell(tool + " data " + dir + " " + out).out, fine);
}

// A word for sh -c: in single quotes, a quote written '\''.
std::string sh_word(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The rows of a screen file as text, from 1.
std::vector<std::string> screen_rows(const std::string& path, int depth) {
  std::string error;
  const auto bytes = screen::read_file(path, &error);
  const auto cells = bytes ? screen::parse_ans(*bytes, depth, &error) : std::nullopt;
  EXPECT_TRUE(cells) << error;
  std::vector<std::string> rows(1);
  for (int row = 0; cells && row < depth; ++row) {
    rows.emplace_back();
    for (int col = 0; col < screen::kWidth; ++col) rows.back() += static_cast<char>(cells->ch(col, row));
  }
  return rows;
}

std::string file_text(const std::string& path) {
  std::string error;
  const auto bytes = screen::read_file(path, &error);
  return bytes ? std::string(bytes->begin(), bytes->end()) : error;
}

// `new` writes a board of its own that keeps every rule of the kit: the
// name in board.toml, on the first page and on both screens (the logo in
// the first way that fits: block letters, two lines of smaller ones, plain
// letters), the sample's people and numbers nowhere on the screens but
// marked lines to replace (the kit warns while any is left), the sample's
// face, voice and music copied; and it says what each file holds.
TEST(Command, NewWritesABoardOfItsOwnNameThatKeepsEveryRule) {
  const std::string sixty = "ABCDEFGHIJ KLMNOPQRST UVWXYZ0123 456789ABCD EFGHIJKLMN OPQRS";
  ASSERT_EQ(sixty.size(), 60u);
  struct Case {
    std::string name;  // empty: the folder's
    std::string folder, board_name, logo;
    bool in_edge;
  } cases[] = {
      {"RUSTBELT BBS", "rustbelt", "RUSTBELT BBS", "in block letters", true},
      {"JOE'S PLACE", "joe", "JOE'S PLACE", "in block letters", true},
      {"THE RUST BELT BBS", "belt", "THE RUST BELT BBS", "in block letters on two lines", true},
      {"Caf\xC3\xA9 Noir", "cafe", "Caf\xC3\xA9 Noir", "in plain letters", true},
      {sixty, "long", sixty, "in plain letters", false},
      {"", "rust-belt", "RUST BELT BBS", "in block letters on two lines", true},
  };
  const std::string tool = LOADER_BOARD_TOOL, sample = LOADER_SAMPLE_BOARD;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board_name);
    TempDir d;
    const std::string dir = d.file("boards/" + c.folder);
    const testing_support::Finished r =
        testing_support::shell(tool + " new " + sh_word(dir) + (c.name.empty() ? "" : " --name " + sh_word(c.name)));
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("loader-board: " + dir + " is a new board, \"" + c.board_name + "\":\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("start.ans   the name " + c.logo + " as its logo"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("each <...> marks what to write in its place"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("check it with: "), std::string::npos) << r.out;
    Problems p, notes;
    const auto b = board::read_board(dir, &p, &notes);
    ASSERT_TRUE(b) << all(p);
    EXPECT_TRUE(has(notes, dir + "/end.ans", 0, 0, "placeholders of loader-board new left (row 21 <your handle>, "))
        << all(notes);
    EXPECT_EQ(b->name, c.board_name);
    const auto page = board::name_page(c.board_name);
    EXPECT_EQ(b->rows[0], board::centred(page[0]));
    EXPECT_EQ(b->rows[1], board::centred(page[1]));
    EXPECT_EQ(file_text(dir + "/pages.txt").find("NIGHTFALL"), std::string::npos);

    const std::string cp = screen::cp437_from_utf8(c.board_name);
    const auto start = screen_rows(dir + "/start.ans", 25), end = screen_rows(dir + "/end.ans", 50);
    const auto sample_start = screen_rows(sample + "/start.ans", 25);
    ASSERT_EQ(start.size(), 26u);
    ASSERT_EQ(end.size(), 51u);
    // The logo is the name's; the rest of the start screen is the sample's.
    for (int row = 1; row <= 25; ++row) {
      if (row >= 3 && row <= 10) continue;
      EXPECT_EQ(start[row], sample_start[row]) << "row " << row;
    }
    std::string logo;
    for (int row = 3; row <= 10; ++row) logo += start[row];
    const bool plain = c.logo == "in plain letters";
    EXPECT_EQ(logo.find('\xDB') == std::string::npos, plain) << "full blocks in block letters only";
    // One line of block letters stands over its reflection, on row 9 at least.
    if (c.logo == "in block letters") {
      EXPECT_NE(start[9].find_first_of("\xDC\xDF"), std::string::npos) << "no water under the letters";
    }
    if (plain) {
      std::string spaced;
      for (char ch : cp) spaced += std::string(spaced.empty() ? "" : " ") + ch;
      EXPECT_TRUE(start[6].find(spaced) != std::string::npos || start[6].find(cp) != std::string::npos) << start[6];
    }
    EXPECT_EQ(end[19].find(cp) != std::string::npos, c.in_edge) << end[19];
    EXPECT_NE(end[41].find(cp), std::string::npos) << end[41];
    std::string all_text;
    for (const auto& row : start) all_text += row + "\n";
    for (const auto& row : end) all_text += row + "\n";
    for (const char* sample_only : {"NIGHTFALL", "DARKSTAR", "VORTEX", "555", "CRYSTAL FORCE"})
      EXPECT_EQ(all_text.find(sample_only), std::string::npos) << sample_only;
    for (const char* placeholder : {"<your handle>", "<phone number>", "<the boards you greet>"})
      EXPECT_NE(all_text.find(placeholder), std::string::npos) << placeholder;
    for (const char* copied : {"face.png", "eyes-half.png", "mouth-open.png", "speech.wav", "music.669"})
      EXPECT_EQ(file_text(dir + "/" + copied), file_text(sample + "/" + copied)) << copied;
    // Each placeholder written over, the row as long as before: no warning.
    std::string ans = file_text(dir + "/end.ans"), error;
    for (size_t a = ans.find('<'); a != std::string::npos; a = ans.find('<', a))
      std::fill(ans.begin() + a, ans.begin() + ans.find('>', a) + 1, 'X');
    ASSERT_TRUE(host::write_whole_file(dir + "/end.ans", ans, &error)) << error;
    Problems q, none;
    EXPECT_TRUE(board::read_board(dir, &q, &none)) << all(q);
    EXPECT_EQ(all(none).find("placeholder"), std::string::npos) << all(none);
    // The credits of what is still the sample's come with it; the board's
    // own pages and screens are left for the sysop to credit.
    const auto settings = board::read_settings(file_text(dir + "/board.toml"), "board.toml", &q);
    ASSERT_TRUE(settings) << all(q);
    for (const char* part : {"pictures", "voice", "music"}) EXPECT_EQ(settings->credits.count(part), 1u) << part;
    for (const char* part : {"pages", "screens"}) {
      EXPECT_EQ(settings->credits.count(part), 0u) << part;
      EXPECT_NE(file_text(dir + "/board.toml").find(std::string("# ") + part + " = \"YEAR NAME\""), std::string::npos)
          << part;
    }
  }
}

// What `new` cannot start is refused in one line, and nothing is left
// behind: a folder in use, a file by its name or in its path, a name
// board.toml cannot take, a board to start from that is not there, a folder
// it cannot write.
TEST(Command, NewRefusesWhatItCannotStartAndLeavesNothingBehind) {
  const std::string tool = LOADER_BOARD_TOOL;
  struct Case {
    const char* what;
    std::string args;  // after DIR
    const char* says;
  } cases[] = {
      {"a folder in use", "", "exists and is not empty; give a new folder"},
      {"a file", "", "exists and is not a folder; give a new folder"},
      {"an empty name", "--name ''", "loader-board: --name: the name is empty"},
      {"a long name", "--name " + std::string(61, 'A'),
       "loader-board: --name: the name is 61 bytes long; at most 60 fit"},
      {"a tab", "--name 'A\tB'", "loader-board: --name: the name holds a control character"},
      {"no sample", "--sample /nonexistent/board",
       "/nonexistent/board: not a folder: the board to start from is not there"},
      {"a file in the way", "", "cannot make"},
      {"a read-only folder", "", "cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    std::string error;
    const std::string dir = d.file("new/board");
    const std::string what = c.what;
    if (what == "a folder in use") {
      fs::create_directories(dir);
      ASSERT_TRUE(host::write_whole_file(dir + "/notes.txt", std::string("mine"), &error)) << error;
    } else if (what == "a file") {
      fs::create_directories(d.path / "new");
      ASSERT_TRUE(host::write_whole_file(dir, std::string("mine"), &error)) << error;
    } else if (what == "a file in the way") {
      ASSERT_TRUE(host::write_whole_file(d.file("new"), std::string("mine"), &error)) << error;
    } else if (what == "a read-only folder") {
      if (geteuid() == 0) continue;  // root writes anywhere
      fs::create_directories(d.path / "new");
      chmod((d.path / "new").c_str(), 0555);
    }
    const testing_support::Finished r = testing_support::shell(tool + " new " + dir + " " + c.args);
    chmod((d.path / "new").c_str(), 0755);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    if (what == "a folder in use") {
      EXPECT_EQ(file_text(dir + "/notes.txt"), "mine");
      EXPECT_FALSE(fs::exists(dir + "/board.toml"));
    } else if (what == "a file") {
      EXPECT_EQ(file_text(dir), "mine");
    } else if (what == "a read-only folder") {
      EXPECT_FALSE(fs::exists(dir));
    } else if (what == "a file in the way") {
      EXPECT_EQ(file_text(d.file("new")), "mine");
    } else {
      EXPECT_FALSE(fs::exists(d.path / "new")) << "made nothing";
    }
  }
}

// new-board.sh makes the folder it is given whatever its name, through the
// kit's `new` (its options after the folder), and prints the next command as
// the shell reads it back.
TEST(Scripts, NewBoardTakesAnyFolderNameAndPrintsACommandThatWorks) {
  const std::string kit = std::string("LOADER_BOARD_TOOL=") + LOADER_BOARD_TOOL + " ";
  for (const std::string name : {"-n", "my boards/rust belt", "it's;$(x)", "--"}) {
    SCOPED_TRACE(name);
    TempDir d;
    const testing_support::Finished r =
        testing_support::shell("cd " + sh_word(d.path.string()) + " && " + kit + NEW_BOARD + " " + sh_word(name));
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(fs::exists(d.path / name / "board.toml")) << r.out;
    EXPECT_NE(r.out.find("is a new board"), std::string::npos) << r.out;
    const std::string then = "then run: ";
    const size_t at = r.out.rfind(then);
    ASSERT_NE(at, std::string::npos) << r.out;
    std::string command = r.out.substr(at + then.size());
    command.pop_back();  // the line's end
    // The command's words, as the shell reads them.
    const testing_support::Finished words =
        testing_support::shell("cd " + sh_word(d.path.string()) + " && printf '%s\\n' " + command);
    EXPECT_EQ(words.out, std::string(MAKE_BOARD) + "\n" + name + "\n");
  }
  TempDir d;
  const testing_support::Finished r =
      testing_support::shell(kit + NEW_BOARD + " " + d.file("mine") + " --name 'RUSTBELT BBS'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(file_text(d.file("mine/board.toml")).find("name = \"RUSTBELT BBS\"\n"), std::string::npos);
}

// make-board.sh builds no tree of the board's own, so its folders may be
// called anything: a work folder whose name the shell, CMake and make would
// each read as code gets the run folder and its previews.
TEST(Scripts, MakeBoardTakesAWorkFolderOfAnyName) {
  TempDir d;
  const std::string work = d.file("a;b [1] *?|\\ $(x) 'q'");
  const testing_support::Finished r =
      testing_support::shell("LOADER_BOARD_BUILD=" + sh_word(work) + " " + MAKE_BOARD + " " + LOADER_SAMPLE_BOARD);
  ASSERT_EQ(r.code, 0) << r.out;
  for (const char* f :
       {"loader", "nightfall-loader", "apocalyp.669", "loader-record", "preview-form.png", "preview-end.png"})
    EXPECT_TRUE(fs::exists(fs::path(work) / "dist" / f)) << f << "\n" << r.out;
}

}  // namespace
