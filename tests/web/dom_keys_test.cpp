// Keys of the page: DOM KeyboardEvent codes and keys to the PC's scan codes
// and BIOS words, through the host key table the window uses.
#include <gtest/gtest.h>

#include "platform/web/dom_keys.h"

namespace {

struct Case {
  const char* what;
  const char* code;
  const char* key;
  pc::DomModifiers mods;
  int scan;  // -1: no PC key
  // The scan code in the high byte and the character in the low one: 0x1E61 is scan 0x1E with 'a'
  // (0x61). The low byte is 0 for F10, the arrow and Shift+Tab. Not compared when scan is -1.
  int bios;
};

// The flags are given by position: Shift is the first, Caps Lock the fourth.
constexpr pc::DomModifiers kNone{};
constexpr pc::DomModifiers kShift{true, false, false, false, false};
constexpr pc::DomModifiers kCaps{false, false, false, true, false};

TEST(PageKeys, EventsGiveThePcKeysOfTheirPositionAndCharacter) {
  // Position and character can disagree. KeyQ typing "a" must give A's scan code 0x1E, so the
  // character picks the key there, while Digit1 typing "!" keeps the digit's 0x02 and puts 0x21 in
  // the low byte.
  const Case cases[] = {
      {"F10 starts the show", "F10", "F10", kNone, 0x44, 0x4400},
      {"Escape", "Escape", "Escape", kNone, 0x01, 0x011B},
      {"Enter", "Enter", "Enter", kNone, 0x1C, 0x1C0D},
      {"keypad Enter is Enter", "NumpadEnter", "Enter", kNone, 0x1C, 0x1C0D},
      {"Tab", "Tab", "Tab", kNone, 0x0F, 0x0F09},
      {"Shift+Tab goes back", "Tab", "Tab", kShift, 0x0F, 0x0F00},
      {"arrow down", "ArrowDown", "ArrowDown", kNone, 0x50, 0x5000},
      {"backspace", "Backspace", "Backspace", kNone, 0x0E, 0x0E08},
      {"a letter", "KeyA", "a", kNone, 0x1E, 0x1E61},
      {"a capital with Shift", "KeyA", "A", kShift, 0x1E, 0x1E41},
      {"a capital with Caps Lock", "KeyA", "A", kCaps, 0x1E, 0x1E41},
      {"a digit", "Digit7", "7", kNone, 0x08, 0x0837},
      {"Shift+1 by the US position", "Digit1", "!", kShift, 0x02, 0x0221},
      {"space", "Space", " ", kNone, 0x39, 0x3920},
      {"a layout's letter by its character", "KeyQ", "a", kNone, 0x1E, 0x1E61},
      {"a modifier alone", "ShiftLeft", "Shift", kShift, -1, 0},
      {"a key a PC lacks", "Lang1", "HangulMode", kNone, -1, 0},
      {"an unknown code", "", "Unidentified", kNone, -1, 0},
  };
  for (const Case& c : cases) {
    const auto host = pc::host_key_for_dom(c.code, c.key, c.mods);
    // Either step may come back empty, and both count as no PC key.
    const auto key = host ? pc::pc_key_for(*host) : std::nullopt;
    if (c.scan < 0) {
      EXPECT_FALSE(key.has_value()) << c.what;
      continue;
    }
    // Ends the test here, since the lines below dereference key.
    ASSERT_TRUE(key.has_value()) << c.what;
    EXPECT_EQ(key->scan, c.scan) << c.what;
    EXPECT_EQ(key->bios, c.bios) << c.what;
  }
}

// Letters run on from 4, so KeyZ is 4 + 25 = 29; in both digit rows 0 follows 9 (30 to 39, 89 to
// 98). Near misses such as F01, Keya or a bare prefix must give nothing.
TEST(PageKeys, CodesMapToTheirUsbUsages) {
  const struct {
    const char* code;
    int usage;  // 0: none
  } cases[] = {
      {"KeyA", 4},     {"KeyZ", 29},    {"Digit1", 30},  {"Digit0", 39},      {"F1", 58},    {"F12", 69},
      {"Numpad1", 89}, {"Numpad0", 98}, {"ArrowUp", 82}, {"ShiftRight", 229}, {"F13", 0},    {"F0", 0},
      {"F01", 0},      {"Key", 0},      {"Keya", 0},     {"Digit", 0},        {"Numpad", 0}, {"", 0},
  };
  for (const auto& c : cases) {
    const auto usage = pc::hid_usage_for_dom_code(c.code);
    if (c.usage == 0) EXPECT_FALSE(usage.has_value()) << c.code;
    else EXPECT_EQ(usage.value_or(-1), c.usage) << c.code;
  }
}

// With Shift held, "@" on Digit2 must come out as '2', taken from the position; without it the
// key's own UTF-8 text is decoded, so bytes C3 A9 give U+00E9.
TEST(PageKeys, TheUnshiftedCharacterComesFromTheKeyOrThePosition) {
  const struct {
    const char* code;
    const char* key;
    bool shift;
    char32_t ch;
  } cases[] = {
      {"KeyA", "A", true, U'a'},
      {"Digit2", "@", true, U'2'},
      {"Digit2", "\xC3\xA9", false, U'\u00E9'},
      {"Slash", "?", true, U'/'},
      {"F10", "F10", false, 0},
      {"Enter", "Enter", true, 0},
      {"KeyE", "\xE2\x82\xAC", false, U'\u20AC'},
  };
  for (const auto& c : cases) {
    const auto host = pc::host_key_for_dom(c.code, c.key, pc::DomModifiers{c.shift, false, false, false, false});
    // Keys without a character, F10 and Enter, must still give a host key, with ch 0.
    ASSERT_TRUE(host.has_value()) << c.code;
    EXPECT_EQ(static_cast<uint32_t>(host->ch), static_cast<uint32_t>(c.ch)) << c.code << " " << c.key;
  }
}

}  // namespace
