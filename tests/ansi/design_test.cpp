// The screen designs: the sample's two screens come out of them byte for
// byte as the sample board keeps them, and text reaches a screen in code
// page 437.
#include <gtest/gtest.h>

#include <string>

#include "assets/screens/design.h"
#include "assets/textscreen/screen_codec.h"

namespace {

std::vector<uint8_t> sample_file(const std::string& name) {
  std::string error;
  const auto bytes = screen::read_file(std::string(LOADER_SAMPLE_BOARD) + "/" + name, &error);
  EXPECT_TRUE(bytes) << error;
  return bytes.value_or(std::vector<uint8_t>{});
}

// The designs also draw new boards' screens; the sample's stay as they are.
TEST(ScreenDesign, DrawsTheSamplesScreensByteForByte) {
  const auto start = screens::start_screen(screens::sample_start());
  ASSERT_TRUE(start);
  EXPECT_EQ(screens::ans_of(*start), sample_file("start.ans"));
  EXPECT_EQ(screens::ans_of(screens::end_screen(screens::sample_end())), sample_file("end.ans"));
}

TEST(ScreenDesign, TextReachesTheScreenInCodePage437) {
  struct Case {
    std::string utf8, cp437;
  } cases[] = {
      {"RUSTBELT BBS", "RUSTBELT BBS"},
      {"Caf\xC3\xA9 \xC3\x84rger", "Caf\x82 \x8Erger"},
      {"\xE2\x96\x88\xC2\xB0", "\xDB\xF8"},  // a full block, a degree sign
      {"\xE2\x82\xAC" "5", "?5"},             // no euro sign in the code page
      {"A\tB\x7F", "A?B?"},                   // control characters
      {"A\xC3 \x80", "A? ?"},                 // a character cut short, a stray byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(screen::cp437_from_utf8(c.utf8), c.cp437);
  }
}

}  // namespace
