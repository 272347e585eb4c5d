// Our .ans parser against an independent renderer: Debian's ansilove draws
// the same files, and every cell of its picture must show our cell's colours
// and glyph. Skipped when ansilove is not installed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "assets/textscreen/screen_codec.h"
#include "host/whole_file.h"
#include "platform/screen/display.h"
#include "tests/ansi/fixtures.h"
#include "tests/support/command.h"
#include "tests/support/png_read.h"
#include "tests/support/run_dir.h"

namespace {

using testing_support::RgbPicture;
using testing_support::shell;

bool have_ansilove() { return shell("command -v ansilove").code == 0; }

std::array<uint8_t, 3> colour(int index) {
  const auto& pal = pc::standard_text_palette();
  return {pc::dac_to_8bit(pal[index * 3]), pc::dac_to_8bit(pal[index * 3 + 1]), pc::dac_to_8bit(pal[index * 3 + 2])};
}

bool same(const uint8_t* p, const std::array<uint8_t, 3>& c) { return p[0] == c[0] && p[1] == c[1] && p[2] == c[2]; }

// Compares ansilove's 8x16 picture with our cells; returns the first few
// differences as text (empty when they agree).
struct Font {
  std::array<std::array<uint8_t, 16>, 256> glyph{};
  std::array<bool, 256> known{};
};

int distance(const std::array<uint8_t, 16>& a, const std::array<uint8_t, 16>& b) {
  int d = 0;
  for (int y = 0; y < 16; ++y) d += __builtin_popcount(static_cast<unsigned>(a[y] ^ b[y]));
  return d;
}

// The characters ansilove draws as glyphs rather than acting on them.
bool drawable(int c) { return c != 9 && c != 10 && c != 13 && c != 26 && c != 27; }

std::string compare(const RgbPicture& img, const screen::Cells& cells, const Font& font) {
  std::string diffs;
  int count = 0;
  const int rows = std::min(cells.depth, img.height / 16);
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < 80 && count < 5; ++col) {
      const uint8_t ch = cells.ch(col, row), attr = cells.attr(col, row);
      const auto fg = colour(attr & 15), bg = colour(attr >> 4 & 7);
      // The picture's cell as a glyph: which dots show the foreground.
      int wrong_colour = 0;
      std::array<uint8_t, 16> seen{};
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
          const uint8_t* p = img.at(col * 8 + x, row * 16 + y);
          if (same(p, fg)) seen[y] |= static_cast<uint8_t>(0x80 >> x);
          else if (!same(p, bg)) ++wrong_colour;
        }
      // ansilove's own glyph for our character, where it draws one.
      const int wrong_glyph = fg == bg || !font.known[ch] ? 0 : distance(seen, font.glyph[ch]);
      if (wrong_colour > 0 || wrong_glyph > 0) {
        ++count;
        diffs += "cell " + std::to_string(col + 1) + "," + std::to_string(row + 1) + " (char " + std::to_string(ch) +
                 ", attr " + std::to_string(attr) + "): " + std::to_string(wrong_colour) + " dots of other colours, " +
                 std::to_string(wrong_glyph) + " dots unlike ansilove's glyph\n";
      }
    }
  }
  return diffs;
}

// ansilove's font, read from its picture of every drawable character, each
// at its own place, light grey on black.
Font ansilove_font(const std::string& dir) {
  std::string ans;
  for (int c = 0; c < 256; ++c)
    if (drawable(c))
      ans += "\x1b[" + std::to_string(c / 32 + 1) + ";" + std::to_string(c % 32 * 2 + 1) + "H" + static_cast<char>(c);
  const std::string path = dir + "/font.ans", png = dir + "/font.png";
  std::string error;
  Font font;
  if (!host::write_whole_file(path, std::span(reinterpret_cast<const uint8_t*>(ans.data()), ans.size()), &error))
    return font;
  if (shell("ansilove -q -o " + png + " " + path).code != 0) return font;
  const auto img = testing_support::read_png(png);
  if (!img || img->height < 8 * 16) return font;
  const auto grey = colour(7);
  for (int c = 0; c < 256; ++c) {
    if (!drawable(c)) continue;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x)
        if (same(img->at(c % 32 * 16 + x, c / 32 * 16 + y), grey)) font.glyph[c][y] |= static_cast<uint8_t>(0x80 >> x);
    font.known[c] = true;
  }
  return font;
}

void check_file(const std::string& ans_path, const std::vector<uint8_t>& ans, int depth, const std::string& dir) {
  static const Font font = ansilove_font(dir);
  ASSERT_TRUE(font.known['A']) << "could not read ansilove's font";
  const std::string png = dir + "/out.png";
  const auto r = shell("ansilove -q -o " + png + " " + ans_path);
  ASSERT_EQ(r.code, 0) << r.out;
  const auto img = testing_support::read_png(png);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, 640);
  std::string error;
  const auto cells = screen::parse_ans(ans, depth, &error);
  ASSERT_TRUE(cells) << error;
  EXPECT_EQ(compare(*img, *cells, font), "");
}

TEST(Ansilove, RendersOurFixturesAsWeParseThem) {
  if (!have_ansilove()) GTEST_SKIP() << "ansilove is not installed";
  testing_support::ScratchDir dir;
  for (const auto& f : fixtures::all()) {
    SCOPED_TRACE(f.name);
    const std::string path = (dir.path / (std::string(f.name) + ".ans")).string();
    const std::vector<uint8_t> data(f.text.begin(), f.text.end());
    std::string error;
    ASSERT_TRUE(host::write_whole_file(path, data, &error)) << error;
    check_file(path, data, 25, dir.path.string());
  }
}

TEST(Ansilove, RendersOurScreensAsWeParseThem) {
  if (!have_ansilove()) GTEST_SKIP() << "ansilove is not installed";
  testing_support::ScratchDir dir;
  for (const auto& [path, depth] : {std::pair{START_SCREEN_ANS, 25}, std::pair{END_SCREEN_ANS, 50}}) {
    SCOPED_TRACE(path);
    std::string error;
    const auto data = screen::read_file(path, &error);
    ASSERT_TRUE(data) << error;
    check_file(path, *data, depth, dir.path.string());
  }
}

}  // namespace
