// The screen codec and the loader-screen tool: round trips, the shortest
// encoding, the exports, the pictures and the error paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "host/whole_file.h"
#include "tests/ansi/fixtures.h"
#include "tests/support/command.h"
#include "tests/support/png_read.h"
#include "tests/support/run_dir.h"
#include "tools/screen/decode.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;
using testing_support::shell;

// Checks the screen codec in two ways: by direct library calls, and by running the loader-screen
// program as a command on files in a scratch folder. Both share the helpers at the top, which turn
// strings and files into bytes and bytes into cells. A helper that returns data records a failure
// and hands back an empty or blank result, so the test runs on after it. The expected results come
// from the committed screens, from hand-written blocks and from the fixtures, some of which are
// picked by position.
std::span<const uint8_t> bytes(const std::string& s) {
  // The span only views the string, so the string must outlive it. A temporary passed in lasts
  // until the end of the full expression, long enough for a call that uses the span at once.
  return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

std::vector<uint8_t> load(const fs::path& path) {
  std::string error;
  auto data = screen::read_file(path.string(), &error);
  EXPECT_TRUE(data) << error;
  return data.value_or(std::vector<uint8_t>{});
}

void save(const fs::path& path, std::span<const uint8_t> data) {
  std::string error;
  // A failed ASSERT returns from this helper only; the calling test goes on without the file.
  ASSERT_TRUE(host::write_whole_file(path.string(), data, &error)) << error;
}

screen::Cells parse(std::span<const uint8_t> ans, int depth) {
  std::string error;
  auto cells = screen::parse_ans(ans, depth, &error);
  EXPECT_TRUE(cells) << error;
  return cells.value_or(screen::blank_cells(depth));
}

// Crunches the first rows only but decodes to the full depth, then compares just what was
// crunched. A row is 160 bytes, 80 cells of character and attribute, so 23 rows compare 3680
// bytes.
void expect_round_trip(const screen::Cells& cells, int rows) {
  const auto block = screen::crunch(cells, rows);
  std::string error;
  const auto back = screen::decode(block, cells.depth, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_TRUE(std::equal(cells.bytes.begin(), cells.bytes.begin() + rows * 160, back->bytes.begin()));
}

TEST(Crunch, RoundTripsOurScreensAndFixtures) {
  // Only 23 rows go in, because the start screen's block ends at the start of row 24.
  expect_round_trip(parse(load(START_SCREEN_ANS), 25), 23);
  expect_round_trip(parse(load(END_SCREEN_ANS), 50), 50);
  for (const auto& f : fixtures::all()) {
    SCOPED_TRACE(f.name);
    expect_round_trip(parse(bytes(f.text), 25), 25);
  }
}

TEST(Crunch, ShortestEncodings) {
  struct Case {
    const char* name;
    std::vector<std::tuple<int, uint8_t, uint8_t>> cells;  // column, char, attribute on row 1
    std::vector<uint8_t> block;                            // over one row
  };
  // Decoding starts at black on black, so grey text needs a leading 7. Codes 25 and 26 hold the
  // run length less one: three blanks are 25, 2. Where a run would only tie with plain bytes,
  // plain wins: two blanks or three equal cells cost the same either way. In the case of changing
  // parts, 0x1E takes 14 and 17, 0x9E only adds blink (27), and 0x94 only changes the foreground
  // (4).
  const Case cases[] = {
      {"cleared row", {}, {24}},
      {"two cells, one colour code", {{0, 'a', 0x07}, {1, 'b', 0x07}}, {7, 'a', 'b', 24}},
      {"blanks inside a row: a run", {{0, 'a', 0x07}, {4, 'b', 0x07}}, {7, 'a', 25, 2, 'b', 24}},
      {"two blanks: plain", {{0, 'a', 0x07}, {3, 'b', 0x07}}, {7, 'a', ' ', ' ', 'b', 24}},
      {"three equal cells: plain", {{0, 'x', 0x07}, {1, 'x', 0x07}, {2, 'x', 0x07}}, {7, 'x', 'x', 'x', 24}},
      {"four equal cells: a run",
       {{0, 'x', 0x07}, {1, 'x', 0x07}, {2, 'x', 0x07}, {3, 'x', 0x07}},
       {7, 26, 3, 'x', 24}},
      {"control character: a run of one", {{0, 7, 0x07}}, {7, 26, 0, 7, 24}},
      {"only the parts that change",
       {{0, 'a', 0x1E}, {1, 'b', 0x9E}, {2, 'c', 0x94}},
       {14, 17, 'a', 27, 'b', 4, 'c', 24}},
      {"black on black needs no code", {{0, 'a', 0x00}}, {'a', 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cells that a case does not list stay grey blanks, and those after the last listed one must
    // cost no bytes: the row code 24 covers them.
    screen::Cells cells = screen::blank_cells(25);
    for (auto [col, ch, attr] : c.cells) {
      cells.ch(col, 0) = ch;
      cells.attr(col, 0) = attr;
    }
    EXPECT_EQ(screen::crunch(cells, 1), c.block);
  }
  screen::Cells full = screen::blank_cells(25);
  // A full row is the longest run within one row: 80 cells, written as 79. The row code still
  // follows it.
  for (int col = 0; col < 80; ++col) full.ch(col, 0) = 'x', full.attr(col, 0) = 0x1F;
  EXPECT_EQ(screen::crunch(full, 1), (std::vector<uint8_t>{15, 17, 26, 79, 'x', 24}));
}

TEST(Ans, ParsesColoursCursorAndEnd) {
  const auto f = fixtures::all();
  const screen::Cells colours = parse(bytes(f[0].text), 25);
  // Row 3 is background green; column 4 is bold red (ANSI 31 is PC red, 4).
  EXPECT_EQ(colours.attr(0, 2), 0x20);
  EXPECT_EQ(colours.ch(1, 2), 0xDB);
  // Column 6 is the third cell of the second colour pair, where the bold half begins: red 4 plus 8
  // for bold gives 0x0C.
  EXPECT_EQ(colours.attr(6, 0), 0x0C);

  // On the first line "five" covers columns 10 to 13 and "down" lands two rows lower at column 14.
  // Moving up three from there stops at the top row, "up" ends at column 20, and ten back is
  // column 10 again.
  const screen::Cells cursor = parse(bytes(f[1].text), 25);
  auto text_at = [&](int col, int row, const std::string& s) {
    std::string got;
    for (size_t i = 0; i < s.size(); ++i) got += static_cast<char>(cursor.ch(col + static_cast<int>(i), row));
    return got;
  };
  EXPECT_EQ(text_at(10, 0, "back"), "back");  // over "five", after moving back
  EXPECT_EQ(text_at(14, 2, "down"), "down");
  EXPECT_EQ(text_at(39, 11, "at 12,40"), "at 12,40");
  // ANSI 33 is PC colour 6, and bold adds 8, which makes 14.
  EXPECT_EQ(cursor.attr(39, 11), 0x0E);
  EXPECT_EQ(text_at(0, 0, "home"), "home");
  EXPECT_EQ(text_at(5, 7, "wrapped"), "wrapped");  // 85 lines: 80 on row 7, 5 on row 8
  // The cursor stood at column 12 after "wrapped", so a line feed alone must also return to the
  // first column.
  EXPECT_EQ(text_at(0, 8, "LF only"), "LF only");
  // A carriage return alone goes back to column 1, as on the PC console.
  const screen::Cells cr = parse(bytes("abcdef\rXY"), 25);
  EXPECT_EQ(cr.ch(0, 0), 'X');
  // The return erases nothing: only the two cells written after it change.
  EXPECT_EQ(cr.ch(2, 0), 'c');
  // SGR with no parameter is a reset.
  const screen::Cells reset = parse(bytes("\x1b[1;5;34;41mA\x1b[mB"), 25);
  // Blink is 0x80, red background 4 gives 0x40, and bold blue is 1 + 8, together 0xC9.
  EXPECT_EQ(reset.attr(0, 0), 0xC9);
  EXPECT_EQ(reset.attr(1, 0), 0x07);

  const screen::Cells sauce = parse(bytes(f[3].text), 25);
  // The line end before the 0x1A byte leaves the cursor on row 2, so anything parsed after that
  // byte would show there.
  for (int col = 0; col < 80; ++col) EXPECT_EQ(sauce.ch(col, 1), ' ');
}

// An escape sequence with no final byte is an error, whether the data stops or a 0x1A byte comes
// first. Moving to row 26 is allowed in itself; the character written there is what fails.
TEST(Ans, BadInput) {
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"abc\x1b", "cut short"},         {"abc\x1b[1;3", "cut short"},
      {"abc\x1b[1;3\x1a", "cut short"}, {"abc\x1b(B", "unsupported escape"},
      {"\x1b[26;1Hx", "past row 25"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(screen::parse_ans(bytes(c.text), 25, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// Moves and arguments of any size keep the cursor on the screen or on the
// one row below it, where text is an error; nothing lands outside the cells.
TEST(Ans, HugeMovesStayWithinTheScreen) {
  std::string down_far;
  // 214770 moves of 9999 add up to 2147485230, just past the largest 32-bit int, so an unclamped
  // row sum would overflow.
  for (int i = 0; i < 214770; ++i) down_far += "\x1b[9999B";
  // The cursor stops one row below the screen however far it is sent, so a single step up from
  // there lands on the last row, index 24. That holds for one huge move and for 30 line feeds
  // alike.
  const struct {
    std::string text;
    int col, row;  // where the X lands; row -1: the text is an error
  } cases[] = {
      {down_far + "X", 0, -1},
      {down_far + "\x1b[9999AX", 0, 0},
      {"\x1b[99999999999999B\x1b[1AX", 0, 24},
      {"\x1b[99999999999;99999999999HX", 0, -1},
      {"\x1b[25;99999999999HX", 79, 24},
      {"\x1b[99999999999C\x1b[99999999999DX", 0, 0},
      {"\x1b[5;5H\x1b[s\x1b[9999B\x1b[uX", 4, 4},
      {std::string(30, '\n') + "\x1b[1AX", 0, 24},
  };
  for (const auto& c : cases) {
    // Some of these texts are about 1.5 million characters long, so the trace shows only the
    // start.
    SCOPED_TRACE(c.text.substr(0, 40));
    std::string error;
    const auto cells = screen::parse_ans(bytes(c.text), 25, &error);
    if (c.row < 0) {
      EXPECT_FALSE(cells);
      EXPECT_NE(error.find("past row 25"), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(cells) << error;
    EXPECT_EQ(cells->ch(c.col, c.row), 'X');
  }
}

TEST(Ans, WrittenByOurWriterReadsBack) {
  const screen::Cells end = parse(load(END_SCREEN_ANS), 50);
  const auto again = screen::write_ans(end);
  // Cells are compared, not text, because different escape sequences can draw the same screen.
  EXPECT_EQ(parse(again, 50).bytes, end.bytes);
}

// Runs the built program and gives each test its own scratch folder, since googletest makes a new
// fixture object per test. Arguments are joined into the command unquoted.
class Tool : public ::testing::Test {
 protected:
  testing_support::Finished tool(const std::string& args) { return shell(std::string(LOADER_SCREEN) + " " + args); }
  std::string path(const std::string& name) { return (dir.path / name).string(); }
  ScratchDir dir;
};

TEST_F(Tool, CrunchDecodeRoundTrip) {
  for (const auto& f : fixtures::all()) {
    SCOPED_TRACE(f.name);
    save(dir.path / "in.ans", bytes(f.text));
    ASSERT_EQ(tool("crunch " + path("in.ans") + " -o " + path("out.crn")).code, 0);
    ASSERT_EQ(tool("decode " + path("out.crn") + " -o " + path("out.bin")).code, 0);
    // The program's output is held against the library's own parse, so the two must agree on all
    // 25 rows.
    EXPECT_EQ(load(dir.path / "out.bin"), parse(bytes(f.text), 25).bytes);
    // And from the .bin again, the same block.
    ASSERT_EQ(tool("crunch " + path("out.bin") + " -o " + path("again.crn")).code, 0);
    EXPECT_EQ(load(dir.path / "again.crn"), load(dir.path / "out.crn"));
  }
  const auto r = tool(std::string("crunch ") + START_SCREEN_ANS + " --rows 23 --pad 800 -o " + path("start.crn"));
  ASSERT_EQ(r.code, 0) << r.out;
  // Compares every byte, padding included, so a change to the drawing or the encoder that is not
  // carried into the committed block fails here.
  EXPECT_EQ(load(dir.path / "start.crn"), load(START_SCREEN_BLOCK));
}

TEST_F(Tool, Exports) {
  ASSERT_EQ(tool(std::string("export-c ") + START_SCREEN_BLOCK + " -o " + path("s.c")).code, 0);
  ASSERT_EQ(tool(std::string("export-pascal ") + END_SCREEN_BLOCK + " --depth 50 -o " + path("e.pas")).code, 0);
  const auto c = load(dir.path / "s.c");
  const std::string cs(c.begin(), c.end());
  for (const char* s : {"#define IMAGEDATA_WIDTH 80\n", "#define IMAGEDATA_DEPTH 25\n",
                        "#define IMAGEDATA_LENGTH 800\n", "unsigned char IMAGEDATA [] = {\n", "};\n"})
    EXPECT_NE(cs.find(s), std::string::npos) << s;
  size_t count = 0;
  // Counting starts at the opening brace, so only array elements count, one per block byte.
  for (size_t at = cs.find("0x", cs.find('{')); at != std::string::npos; at = cs.find("0x", at + 1)) ++count;
  EXPECT_EQ(count, 800u);
  const auto p = load(dir.path / "e.pas");
  const std::string ps(p.begin(), p.end());
  for (const char* s : {"IMAGEDATA_WIDTH=80;", "IMAGEDATA_DEPTH=50;", "IMAGEDATA_LENGTH=2901;",
                        "IMAGEDATA : array [1..2901] of Char = (", ");"})
    EXPECT_NE(ps.find(s), std::string::npos) << s;
}

TEST_F(Tool, PngShowsNineDotLinesAndBlinkOn) {
  // Start screen: 720x400; row 1 is a line of 196, whose ninth dot repeats
  // the eighth, so the line is unbroken.
  ASSERT_EQ(tool(std::string("png ") + START_SCREEN_BLOCK + " -o " + path("s.png")).code, 0);
  const auto s = testing_support::read_png(path("s.png"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 720);
  EXPECT_EQ(s->height, 400);
  int line_y = -1;
  // A text row is 16 pixel lines high (400 / 25). This looks down the middle of the first
  // character for the first lit one; -1 means none was found.
  for (int y = 0; y < 16 && line_y < 0; ++y)
    if (s->at(4, y)[0] != 0) line_y = y;
  ASSERT_GE(line_y, 0);
  // Cells are nine pixels wide, so a missing ninth dot would already show as black at x = 8.
  for (int x = 0; x < 720; ++x) ASSERT_NE(s->at(x, line_y)[0], 0) << x;

  ASSERT_EQ(tool(std::string("png ") + END_SCREEN_BLOCK + " --depth 50 -o " + path("e.png")).code, 0);
  const auto e = testing_support::read_png(path("e.png"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->width, 720);  // 80x50: the 8x8 font in nine-dot cells
  EXPECT_EQ(e->height, 400);

  // A blinking full block shows its foreground.
  save(dir.path / "blink.ans", bytes(std::string("\x1b[5;1;31m\xDB")));
  ASSERT_EQ(tool("png " + path("blink.ans") + " -o " + path("b.png")).code, 0);
  const auto b = testing_support::read_png(path("b.png"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->at(4, 8)[0], 0xFF);
  // Bright red is FF 55 55. The 55 in green shows that bold was kept, and a cell in its blink-off
  // phase would be black.
  EXPECT_EQ(b->at(4, 8)[1], 0x55);
}

TEST_F(Tool, BadInputGivesOneLineAndNoOutput) {
  // One byte short of a 25-row screen, which is 25 * 160 = 4000.
  save(dir.path / "short.bin", std::vector<uint8_t>(3999, 7));
  save(dir.path / "cut.ans", bytes("hello\x1b[1;3"));
  // Code 26 takes a count and a character, and the data stops after the count.
  save(dir.path / "cut.crn", std::vector<uint8_t>{7, 'a', 26, 4});
  // A good input for the "cannot write" cases, so that only the output path can fail.
  save(dir.path / "ok.ans", bytes("fine"));
  // Text on row 24, which --rows 23 would leave out of the block.
  save(dir.path / "row24.ans", bytes("top\x1b[24;7Hlow"));
  {
    // Moves that add up past any int: once a crash, now a clear line.
    std::string far;
    for (int i = 0; i < 214770; ++i) far += "\x1b[9999B";
    // At about 1.5 million bytes the file is below the 4 MiB input limit, so it reaches the parser
    // and fails there.
    save(dir.path / "far.ans", bytes(far + "X"));
  }
  const struct {
    std::string args;
    const char* message;
  } cases[] = {
      {"png " + path("far.ans") + " -o " + path("out"), "past row 25"},
      {"crunch " + path("missing.ans") + " -o " + path("out"), "cannot read"},
      {"crunch " + path("short.bin") + " --depth 25 -o " + path("out"), "4000 bytes"},
      {"png " + path("short.bin") + " -o " + path("out"), "4000 bytes"},
      {"crunch " + path("cut.ans") + " -o " + path("out"), "cut short"},
      {"decode " + path("cut.crn") + " -o " + path("out"), "inside a run code"},
      {"png " + path("cut.crn") + " -o " + path("out"), "inside a run code"},
      {"export-c " + path("cut.crn") + " -o " + path("out"), "inside a run code"},
      {"crunch " + path("ok.ans") + " -o " + path("no/such/dir/out"), "cannot write"},
      {"png " + path("ok.ans") + " -o " + path("no/such/dir/out"), "cannot write"},
      {"crunch " + path("row24.ans") + " --rows 23 -o " + path("out"),
       "row24.ans: row 24, column 7 shows something, but --rows 23 keeps only rows 1 to 23; clear rows 24 to 25 or "
       "give "
       "--rows 25"},
      {"export-pascal " + path("row24.ans") + " --rows 20 -o " + path("out"), "row 24, column 7 shows something"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto r = tool(c.args);
    // Code 1 means the input or output failed; wrong usage gives 2.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    // The cases share this output name, so one that wrote the file would also fail the cases after
    // it.
    EXPECT_FALSE(fs::exists(dir.path / "out"));
  }
  // Nothing half written is left behind.
  for (const auto& entry : fs::directory_iterator(dir.path))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  // An existing output survives a failed run unchanged.
  save(dir.path / "keep.bin", bytes("old"));
  // The damaged block fails partway through decoding, so the old file must not be touched before
  // the decode succeeds.
  EXPECT_NE(tool("decode " + path("cut.crn") + " -o " + path("keep.bin")).code, 0);
  EXPECT_EQ(load(dir.path / "keep.bin"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// Inputs that are not regular files, or too large, are refused at once with
// one line and exit code 1; nothing blocks on a FIFO.
TEST_F(Tool, OnlyRegularFilesOfBoundedSizeAreRead) {
  fs::create_directory(dir.path / "folder.ans");
  // Nothing ever opens the FIFO for writing, so a plain blocking open for reading would hang the
  // program.
  ASSERT_EQ(mkfifo(path("fifo.ans").c_str(), 0600), 0);
  {
    std::ofstream big(dir.path / "big.ans", std::ios::binary);
    // Seeking to the limit and writing one byte makes a file one byte too large without writing
    // the rest.
    big.seekp(screen::kMaxInputBytes);
    big.put('x');
  }
  const struct {
    std::string in;
    const char* message;
  } cases[] = {
      {path("folder.ans"), "is a folder, not a file"},
      {path("fifo.ans"), "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {path("big.ans"), "larger than 4 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const auto r = shell(std::string(LOADER_SCREEN) + " png " + c.in + " -o " + path("out"), 20);
    EXPECT_EQ(r.code, 1);
    // The whole output is compared, so the path must appear just as it was given and nothing may
    // follow the line.
    EXPECT_EQ(r.out, "loader-screen: " + c.in + ": " + c.message + "\n");
    EXPECT_FALSE(fs::exists(dir.path / "out"));
  }
}

// Rows past --rows may keep colours that show nothing: a blank on black.
TEST_F(Tool, RowsPastTheCrunchedOnesMayHoldBlanksOnBlack) {
  // The three spaces are bright yellow on black, so they differ from untouched cells in attribute
  // but look the same. Unlike visible text on row 24, they must not stop the crunch.
  save(dir.path / "blank24.ans", bytes("top\x1b[24;7H\x1b[1;33m   \x1b[0m"));
  const auto r = tool("crunch " + path("blank24.ans") + " --rows 23 -o " + path("out"));
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir.path / "out"));
}

TEST_F(Tool, UsageErrorsGiveOneLineAndTwo) {
  // The input is valid, so only the arguments can cause the failure.
  save(dir.path / "ok.ans", bytes("fine"));
  for (const std::string& args : {std::string(""), std::string("frobnicate"), "png " + path("ok.ans"),
                                  "png " + path("ok.ans") + " -o " + path("out") + " --depth 30",
                                  "crunch " + path("ok.ans") + " -o " + path("out") + " --rows 99",
                                  "png " + path("ok.ans") + " -o " + path("out") + " --bogus"}) {
    SCOPED_TRACE(args);
    const auto r = tool(args);
    EXPECT_EQ(r.code, 2);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(r.out.rfind("loader-screen: ", 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_FALSE(fs::exists(dir.path / "out"));
  }
  const auto v = tool("--version");
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.out.rfind("loader-screen ", 0), 0u) << v.out;
  EXPECT_EQ(tool("--help").code, 0);
}

}  // namespace
