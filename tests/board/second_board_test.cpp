// A second board, made by the test: scripts/make-board.sh makes its run
// folder from the tree's own built programs, loader-record records it, and the shots show the board's own face,
// blink and mouth frames, text and end screen. The board's folder has a name
// that the shell, CMake and make would each read as code, and one of its
// pictures draws outside the part that shows, which the kit warns of once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "assets/visual/png_io.h"
#include "host/png_file.h"
#include "tests/board/test_board.h"
#include "tests/support/command.h"
#include "tests/support/png_read.h"

namespace {

namespace fs = std::filesystem;
using board_test::Colour;

constexpr double kLongest = 1500;  // seconds a build or a recording may take

std::vector<uint8_t> bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool near(const uint8_t* px, Colour c) {
  return std::abs(px[0] - c.r) <= 8 && std::abs(px[1] - c.g) <= 8 && std::abs(px[2] - c.b) <= 8;
}

struct Shot {
  double t;
  testing_support::RgbPicture pic;
  const uint8_t* at(int x, int y) const { return pic.at(x, y); }
  bool black(int x, int y) const {
    const uint8_t* p = at(x, y);
    return p[0] + p[1] + p[2] < 24;
  }
};

// Drawn (not black) pixels of one text row's band within columns x0..x1.
int drawn(const Shot& s, int band_top, int x0, int x1) {
  int n = 0;
  for (int y = band_top; y < band_top + 19; ++y)
    for (int x = x0; x <= x1; ++x) n += !s.black(x, y);
  return n;
}

class SecondBoard : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::path(SECOND_BOARD_ROOT);
    // The board and the shots are made anew; the build folder is kept, so a
    // second run builds only what changed.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root_, ec))
      if (e.path().filename() != "build") fs::remove_all(e.path());
    const fs::path board = root_ / kFolder;
    fs::create_directories(board);
    std::string error;
    ASSERT_TRUE(board_test::make_test_board(board.string(), &error)) << error;
    auto stray = visual::read_png((board / "eyes-half.png").string(), &error);
    ASSERT_TRUE(stray && !stray->indexed) << error;
    stray->pixels[0] ^= 0xFF;  // the top left corner, far from the eyes
    ASSERT_TRUE(host::write_png((board / "eyes-half.png").string(), host::Image{320, 200, stray->pixels}, &error))
        << error;
    const std::string build = (root_ / "build").string();
    made_ = testing_support::run({.argv = {MAKE_BOARD, board.string()},
                                  .env = {"LOADER_BOARD_BUILD=" + build},
                                  .stdout_file = (root_ / "make-board.log").string(),
                                  .stderr_to_stdout = true},
                                 kLongest)
                .code == 0;
    const auto log = bytes(root_ / "make-board.log");
    log_.assign(log.begin(), log.end());
    dist_ = root_ / "build" / "dist";
    if (!made_) return;
    // The data the kit made of the board, as a build of the tree would read it.
    made_ =
        testing_support::run({.argv = {LOADER_BOARD_TOOL, "data", board.string(), (root_ / "data").string()}}, kLongest)
            .code == 0;
    if (!made_) return;
    // Shots: during the speech (mouth frames), around the first page change
    // (the blink) and on the end screen.
    std::vector<std::string> rec = {(dist_ / "loader-record").string(), "--keys", "F10@1,ESC@30+3,ENTER@45"};
    for (int i = 0; i < 60; ++i) times_.push_back(2.0 + 0.1 * i);
    for (int i = 0; i < 150; ++i) times_.push_back(9.0 + 0.05 * i);
    times_.push_back(40.0);
    for (size_t i = 0; i < times_.size(); ++i) {
      const std::string shot = (root_ / ("s" + std::to_string(i) + ".png")).string();
      rec.insert(rec.end(), {"--shot", std::to_string(times_[i]) + ":" + shot});
    }
    rec.insert(rec.end(), {"--wav", (root_ / "run.wav").string()});
    recorded_ = testing_support::run({.argv = rec}, kLongest).code == 0;
  }

  Shot shot(size_t i) const {
    const std::string path = (root_ / ("s" + std::to_string(i) + ".png")).string();
    auto p = testing_support::read_png(path);
    EXPECT_TRUE(p) << "cannot read " << path;
    return {times_[i], p.value_or(testing_support::RgbPicture{})};
  }

  void SetUp() override { ASSERT_TRUE(made_) << "make-board.sh failed; see " << (root_ / "make-board.log"); }

  static constexpr const char* kFolder = "rust;belt [1] *?|\\ $(x) 'q'";
  static fs::path root_, dist_;
  static bool made_, recorded_;
  static std::string log_;
  static std::vector<double> times_;
};
fs::path SecondBoard::root_, SecondBoard::dist_;
bool SecondBoard::made_ = false, SecondBoard::recorded_ = false;
std::string SecondBoard::log_;
std::vector<double> SecondBoard::times_;

// The kit's warning and its closing line come once; the printed command runs
// the intro in its run folder from anywhere.
TEST_F(SecondBoard, MakeBoardSaysEachThingOnceAndPrintsACommandThatWorks) {
  auto count = [&](const std::string& part) {
    size_t n = 0;
    for (size_t at = log_.find(part); at != std::string::npos; at = log_.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("eyes-half.png: warning: 1 pixel differs from face.png outside the eye rectangle"), 1u) << log_;
  EXPECT_EQ(count("is a good board"), 1u) << log_;
  const std::string run = "Run it with: ";
  const size_t at = log_.find(run);
  ASSERT_NE(at, std::string::npos) << log_;
  const std::string command = log_.substr(at + run.size(), log_.find('\n', at) - at - run.size());
  // The start command beside the program, named after the board's folder.
  EXPECT_EQ(command, (root_ / "build" / "dist" / "rust-belt-1-x-q-loader").string());
  const auto version = testing_support::run({.argv = {"/bin/sh", "-c", command + " --version"}, .dir = "/"});
  EXPECT_EQ(version.code, 0) << version.err;
  EXPECT_EQ(version.out.rfind("rust-belt-1-x-q-loader ", 0), 0u) << version.out;
}

TEST_F(SecondBoard, RunFolderHoldsTheProgramItsXmModuleTheToolsAndThreePreviews) {
  for (const char* f : {"loader", "loader-record", "loader-screen", "apocalyp.669", "preview-form.png",
                        "preview-show.png", "preview-end.png"})
    EXPECT_TRUE(fs::exists(dist_ / f)) << f;
  const auto module = bytes(dist_ / "apocalyp.669");
  ASSERT_GE(module.size(), 17u);
  EXPECT_EQ(std::string(module.begin(), module.begin() + 17), "Extended Module: ") << "the board's .xm, as it is";
  const auto title = bytes(root_ / "data" / "window_title.h");
  EXPECT_NE(std::string(title.begin(), title.end()).find("\"RUSTBELT BBS loader\""), std::string::npos);
  // The program file is the built program proper with the board's data
  // block and its tail after it.
  const auto program = bytes(dist_ / "loader"), block = bytes(root_ / "data" / "block.bin");
  const auto picture = bytes(root_ / "data" / "picture.raw"), speech = bytes(root_ / "data" / "speech.mod");
  ASSERT_GT(program.size(), block.size() + picture.size() + speech.size());
  std::vector<uint8_t> end = block;
  end.insert(end.end(), picture.begin(), picture.end());
  end.insert(end.end(), speech.begin(), speech.end());
  EXPECT_TRUE(std::equal(end.rbegin(), end.rend(), program.rbegin()))
      << "the program file ends with the block and the tail";
}

TEST_F(SecondBoard, FramesMeetThePictureOnTheirBorderRing) {
  const auto picture = bytes(root_ / "data" / "picture.raw");
  const auto frame = bytes(root_ / "data" / "frame.bin");
  ASSERT_EQ(picture.size(), 64000u);
  ASSERT_EQ(frame.size(), 11201u);
  struct Band {
    int sheet_row, rows, width, x, y, cols[3];
  };
  for (const Band& b : {Band{0, 20, 94, 122, 82, {0, 96, 192}}, Band{21, 13, 38, 150, 133, {0, 39, 79}}})
    for (int f = 0; f < 3; ++f)
      for (int y = 0; y < b.rows; ++y)
        for (int x = 0; x < b.width; ++x)
          if (y == 0 || y == b.rows - 1 || x == 0 || x == b.width - 1) {
            ASSERT_EQ(frame[(b.sheet_row + y) * 320 + b.cols[f] + x], picture[(b.y + y) * 320 + b.x + x])
                << "frame " << f + 1 << " at " << x << "," << y;
          }
}

TEST_F(SecondBoard, ShotsShowTheOwnFaceItsBlinkAndMouthFramesTheTextAndTheEndScreen) {
  ASSERT_TRUE(recorded_);
  std::set<int> mouths, eyes;
  bool face = false, page = false;
  for (size_t i = 0; i + 1 < times_.size(); ++i) {
    const Shot s = shot(i);
    if (s.pic.width != 320) continue;
    if (!near(s.at(board_test::kSkinX, board_test::kSkinY), board_test::kSkin)) continue;  // a palette effect
    face = true;
    const uint8_t* m = s.at(board_test::kMouthX, board_test::kMouthY);
    for (int f = 0; f < 3; ++f)
      if (near(m, (Colour[]){board_test::kMouthClosed, board_test::kMouthHalf, board_test::kMouthOpen}[f]))
        mouths.insert(f);
    const uint8_t* e = s.at(board_test::kEyeX, board_test::kEyeY);
    for (int f = 0; f < 3; ++f)
      if (near(e, (Colour[]){board_test::kEyeOpen, board_test::kEyeHalf, board_test::kEyeClosed}[f])) eyes.insert(f);
    // Page 1: "X" in cell 6 (columns 155..184) alone on the upper row (an
    // odd space goes left); "RUSTBELT" over cells 2 to 9, cells 1 and 10
    // empty, on the lower.
    if (drawn(s, 158, 0, 154) == 0 && drawn(s, 158, 185, 319) == 0 && drawn(s, 158, 155, 184) > 40 &&
        drawn(s, 180, 0, 31) == 0 && drawn(s, 180, 278, 319) == 0 && drawn(s, 180, 32, 277) > 300)
      page = true;
  }
  EXPECT_TRUE(face) << "no shot shows the board's own face";
  EXPECT_EQ(mouths.size(), 3u) << "the speech shows the closed, half-open and open mouth";
  EXPECT_EQ(eyes.size(), 3u) << "the page change blinks through the half-closed and closed eyes";
  EXPECT_TRUE(page) << "no shot shows the board's first page";

  const Shot end = shot(times_.size() - 1);
  ASSERT_EQ(end.pic.width, 720);
  ASSERT_EQ(end.pic.height, 400);
  // Cells are 9 x 8 at 80 x 50: the blue block around the cell, with bright
  // yellow letters in it.
  const int x0 = board_test::kEndCol * 9, y0 = board_test::kEndRow * 8;
  int yellow = 0, blue = 0;
  for (int y = y0 - 16; y < y0 + 24; ++y)
    for (int x = x0 - 36; x < x0 + 63; ++x) {
      const uint8_t* p = end.at(x, y);
      yellow += p[0] > 200 && p[1] > 200 && p[2] < 120;
      blue += p[0] < 40 && p[1] < 40 && p[2] > 140;
    }
  EXPECT_GT(yellow, 50);
  EXPECT_GT(blue, 1000);
}

}  // namespace
