// The board kit: each file's rules, the messages that name file, line and
// column, every problem of a folder reported at once, and the conversions of
// the face and the voice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "assets/visual/glyphs.h"
#include "assets/visual/png_io.h"
#include "assets/visual/portrait.h"
#include "assets/visual/visual_set.h"
#include "host/whole_file.h"
#include "platform/display.h"
#include "tests/board/test_board.h"
#include "tests/support/command.h"
#include "tools/board/face.h"
#include "tools/board/kit.h"
#include "tools/board/pages.h"
#include "tools/board/screens.h"
#include "tools/board/settings.h"
#include "tools/board/voice.h"
#include "tools/screen/screen_codec.h"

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
  EXPECT_EQ(board::read_pages("A\r\nB\r\n\r\n\r\n" + pages_with("", 22).substr(1), "pages.txt", &p).size(), 44u) << all(p);
}

TEST(Pages, EachBrokenRuleNamesLineAndColumn) {
  struct Case {
    const char* first_page;
    int line, column;
    const char* says;
  } cases[] = {
      {"NIGHTfALL\nBBS\n", 1, 6, "lower case; the font has capitals only: write 'NIGHTFALL'"},
      {"ABCDEFGHIJK\nBBS\n", 1, 11, "11 characters; at most 10"},
      {"CAF\xC3\x89\nBBS\n", 1, 4, "'\xC3\x89' is not in the font"},
      {"A?B\nBBS\n", 1, 2, "'?' is not in the font"},
      {" BBS\nBBS\n", 1, 1, "begins with a space"},
      {"BBS \nBBS\n", 1, 4, "ends with a space"},
      {"A\tB\nBBS\n", 1, 2, "a tab"},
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
    SCOPED_TRACE(std::to_string(c.rate) + " Hz " + std::to_string(c.channels) + " ch " + std::to_string(c.bits) + " bit");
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
    return std::sqrt(s / (v.size() / 2));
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
  EXPECT_NE(board::stray_change(pics, visual::kMouthHalf).find("1 pixel differs from face.png outside the mouth rectangle"),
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
    for (int c = 0; c < 3; ++c) err += std::abs(pc::dac_to_8bit(s.pal[3 * s.picture[i] + c]) - pics[0].pixels[3 * i + c]);
  EXPECT_LT(err / (3.0 * s.picture.size()), 3.0) << "mean error in 8-bit steps";
  for (uint8_t v : s.picture) ASSERT_LT(v, visual::kSteelDark);
  const visual::Rect r = visual::kMouthRect;
  for (int x = 0; x < visual::kMouthCopyW; ++x)
    EXPECT_EQ(s.frame[(visual::kMouthSheetRow + 12) * 320 + visual::kMouthFrameCol[3] + x], s.picture[r.y1 * 320 + r.x0 + x]);
}

TEST(Board, EveryProblemOfEveryFileIsReportedAtOnce) {
  TempDir d;
  std::string error;
  ASSERT_TRUE(board_test::make_test_board(d.path.string(), &error)) << error;
  Problems ok;
  ASSERT_TRUE(board::read_board(d.path.string(), &ok)) << all(ok);

  ASSERT_TRUE(pc::write_whole_file(d.file("board.toml"), std::string("name = \"R\"\nnodes = 4\n"), &error));
  ASSERT_TRUE(pc::write_whole_file(d.file("pages.txt"), pages_with("Rust\nBELT\n"), &error));
  screen::Cells start = good_start();
  start.ch(5, 15) = '#';
  ASSERT_TRUE(pc::write_whole_file(d.file("start.ans"), screen::write_ans(start), &error));
  fs::remove(d.path / "mouth-open.png");
  ASSERT_TRUE(pc::write_whole_file(d.file("music.mod"), std::string("not a module"), &error));
  ASSERT_TRUE(pc::write_whole_file(d.file("speech.txt"), std::string("hello"), &error));

  Problems p;
  EXPECT_FALSE(board::read_board(d.path.string(), &p));
  EXPECT_TRUE(has(p, d.file("board.toml"), 2, 1, "unknown key 'nodes'")) << all(p);
  EXPECT_TRUE(has(p, d.file("pages.txt"), 1, 2, "write 'RUST'")) << all(p);
  EXPECT_TRUE(has(p, d.file("start.ans"), 0, 0, "row 16, column 6")) << all(p);
  EXPECT_TRUE(has(p, d.file("mouth-open.png"), 0, 0, "missing; an own face needs all five")) << all(p);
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
  // Any one of the five alone asks for the others.
  ASSERT_TRUE(pc::write_whole_file(d.file("eyes-half.png"), std::string("x"), &error));
  Problems q;
  EXPECT_FALSE(board::read_board(d.path.string(), &q));
  EXPECT_TRUE(has(q, d.file("face.png"), 0, 0, "missing; an own face needs all five")) << all(q);
  EXPECT_TRUE(has(q, d.file("eyes-half.png"), 0, 0, "not a PNG picture")) << all(q);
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
    ASSERT_TRUE(pc::write_whole_file(d.file(c.name), c.bytes, &error));
    Problems p;
    EXPECT_FALSE(board::read_board(d.path.string(), &p));
    EXPECT_TRUE(has(p, d.file(c.name), 0, 0, c.says)) << all(p);
    fs::remove(d.path / c.name);
  }
  Problems p;
  EXPECT_FALSE(board::read_board(d.path.string(), &p));
  EXPECT_TRUE(has(p, d.path.string(), 0, 0, "no music")) << all(p);
}

// A board may speak a line of text instead of a recording; that needs
// festival (or espeak-ng) and sox, and says so when they are missing.
TEST(Command, SpeechTextIsSpokenWhenTheToolsAreThere) {
  TempDir d;
  std::string error;
  ASSERT_TRUE(board_test::make_test_board(d.path.string(), &error)) << error;
  fs::remove(d.path / "speech.wav");
  ASSERT_TRUE(pc::write_whole_file(d.file("speech.txt"), std::string("Welcome to the rust belt."), &error));
  const bool voice = testing_support::shell("command -v text2wave || command -v espeak-ng").code == 0;
  const bool sox = testing_support::shell("command -v sox").code == 0;
  Problems p;
  const auto b = board::read_board(d.path.string(), &p);
  if (!voice || !sox) {
    EXPECT_TRUE(has(p, d.file("speech.txt"), 0, 0, voice ? "needs sox" : "needs festival")) << all(p);
    GTEST_SKIP() << "festival or espeak-ng, and sox, are not installed";
  }
  ASSERT_TRUE(b) << all(p);
  const auto data = board::make_data(*b, SPEECH_SCRIPT, &error);
  ASSERT_TRUE(data) << error;
  const auto& raw = data->at("speech.raw");
  ASSERT_EQ(raw.size(), 65500u);
  int loud = 0;
  for (uint8_t v : raw) loud += std::abs(static_cast<int8_t>(v)) > 20;
  EXPECT_GT(loud, 1000) << "the words are in the sample";
}

// The command prints one line a problem and exits 1; `make` writes nothing then.
TEST(Command, CheckAndMakeReportProblemsAsFileLineColumn) {
  TempDir d;
  std::string error;
  ASSERT_TRUE(board_test::make_test_board(d.path.string(), &error)) << error;
  ASSERT_TRUE(pc::write_whole_file(d.file("pages.txt"), pages_with("OK\nbad\n"), &error));
  const std::string tool = LOADER_BOARD_TOOL, log = d.file("log");
  EXPECT_NE(testing_support::run({.argv = {tool, "check", d.path.string()}, .stderr_file = log}).code, 0);
  std::ifstream in(log);
  const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(out.find(d.file("pages.txt") + ":2:1: lower case; the font has capitals only: write 'BAD'"), std::string::npos)
      << out;
  EXPECT_NE(out.find("1 problem in"), std::string::npos) << out;
  EXPECT_NE(testing_support::run({.argv = {tool, "make", d.path.string(), d.file("out")}}).code, 0);
  EXPECT_FALSE(fs::exists(d.path / "out"));
  ASSERT_TRUE(pc::write_whole_file(d.file("pages.txt"), pages_with("OK\nFINE\n"), &error));
  const auto made = testing_support::run({.argv = {tool, "make", d.path.string(), d.file("out")}});
  EXPECT_EQ(made.code, 0) << made.err;
  for (const char* f : {"picture.raw", "pal.bin", "frame.bin", "font.bin", "texte.txt", "start.ans", "end.ans", "speech.mod",
                        "apocalyp.669", "window_title.h"})
    EXPECT_TRUE(fs::exists(d.path / "out" / f)) << f;
  EXPECT_EQ(fs::file_size(d.path / "out" / "speech.mod"), 67608u);
}

}  // namespace
