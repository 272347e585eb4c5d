// The UTF-8 decoder: what the strict entry takes and refuses at the edges of
// each length and range, and where the lax one puts its replacements.
#include <gtest/gtest.h>

#include <string>

#include "host/utf8.h"

namespace {

TEST(Utf8, StrictTakesWellFormedCharactersAndRefusesTheRest) {
  const struct {
    std::string bytes;
    size_t at;
    char32_t code;  // 0 with bytes 0: refused
    size_t length;
  } cases[] = {
      {"A", 0, 'A', 1},
      {std::string(1, '\0'), 0, 0, 1},  // NUL is a character
      {"\x7F", 0, 0x7F, 1},
      {"\xC2\x80", 0, 0x80, 2},  // the first of two bytes
      {"\xC3\xA9", 0, 0xE9, 2},
      {"\xDF\xBF", 0, 0x7FF, 2},
      {"\xE0\xA0\x80", 0, 0x800, 3},  // the first of three
      {"\xE2\x82\xAC", 0, 0x20AC, 3},
      {"\xED\x9F\xBF", 0, 0xD7FF, 3},  // just below the surrogates
      {"\xEE\x80\x80", 0, 0xE000, 3},  // just above them
      {"\xEF\xBF\xBF", 0, 0xFFFF, 3},
      {"\xF0\x90\x80\x80", 0, 0x10000, 4},  // the first of four
      {"\xF0\x9F\x98\x80", 0, 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4},  // the last of all
      {"A\xC3\xA9", 1, 0xE9, 2},             // read where asked
      {"\xC3\xA9"
       "B",
       2, 'B', 1},
      // Overlong forms.
      {"\xC0\x80", 0, 0, 0},
      {"\xC1\xBF", 0, 0, 0},
      {"\xE0\x9F\xBF", 0, 0, 0},
      {"\xE0\x80\x80", 0, 0, 0},
      {"\xF0\x8F\xBF\xBF", 0, 0, 0},
      // Surrogates.
      {"\xED\xA0\x80", 0, 0, 0},
      {"\xED\xBF\xBF", 0, 0, 0},
      // Past U+10FFFF, and bytes that begin nothing.
      {"\xF4\x90\x80\x80", 0, 0, 0},
      {"\xF5\x80\x80\x80", 0, 0, 0},
      {"\xF8\x80\x80", 0, 0, 0},
      {"\xFE", 0, 0, 0},
      {"\xFF", 0, 0, 0},
      // A continuation byte on its own, or in the middle of a character.
      {"\x80", 0, 0, 0},
      {"\xBF", 0, 0, 0},
      {"\xE2\x82\xAC", 1, 0, 0},
      // Cut short by the end, or by a byte that does not continue it.
      {"\xC3", 0, 0, 0},
      {"\xE2\x82", 0, 0, 0},
      {"\xF0\x9F\x98", 0, 0, 0},
      {"\xC3(", 0, 0, 0},
      {"\xE2(\xA1", 0, 0, 0},
      {"\xE2\x82(", 0, 0, 0},
      {"\xF0\x9F\x98(", 0, 0, 0},
      {"\xC3\xC3\xA9", 0, 0, 0},
      // Nothing at the end.
      {"", 0, 0, 0},
      {"A", 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + " at " + std::to_string(c.at));
    const auto got = host::utf8_char_at(c.bytes, c.at);
    if (c.length == 0) {
      EXPECT_FALSE(got) << "read as U+" << std::hex << static_cast<uint32_t>(got->code);
    } else {
      ASSERT_TRUE(got);
      EXPECT_EQ(static_cast<uint32_t>(got->code), static_cast<uint32_t>(c.code));
      EXPECT_EQ(got->bytes, c.length);
    }
  }
}

TEST(Utf8, StrictReadsNoByteBeyondTheTextItIsGiven) {
  // A view that ends inside a character whose rest lies in memory after it.
  const std::string whole = "\xF0\x9F\x98\x80";
  for (size_t n = 1; n < whole.size(); ++n)
    EXPECT_FALSE(host::utf8_char_at(std::string_view(whole).substr(0, n), 0)) << n;
}

TEST(Utf8, LaxPutsOneReplacementForEachByteThatIsNotText) {
  const struct {
    std::string bytes;
    std::u32string want;
  } cases[] = {
      {"", U""},
      {"Caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80", U"Caf\u00E9 \u20AC\U0001F600"},
      {"A\xC3", U"A?"},  // cut short by the end
      {"\xE2\x82"
       "A",
       U"??A"},  // a byte each, then what follows
      {"\x80\xBF"
       "B",
       U"??B"},             // stray continuation bytes
      {"\xC0\x80", U"??"},  // overlong
      {"\xED\xA0\x80"
       "C",
       U"???C"},                      // a surrogate
      {"\xF4\x90\x80\x80", U"????"},  // past U+10FFFF
      {"\xC3\xC3\xA9", U"?\u00E9"},   // the next character found after a bad byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(host::utf8_decode_lax(c.bytes, U'?'), c.want);
  }
  EXPECT_EQ(host::utf8_decode_lax("A\xFF", U'\uFFFD'), U"A\uFFFD");  // the replacement given
}

}  // namespace
