// KeyboardEvent.code names to USB HID usage ids (the code values the browsers
// give for a standard keyboard).
#include "platform/web/dom_keys.h"

#include <string>

#include "host/utf8.h"

namespace pc {

namespace {
struct CodeUsage {
  const char* code;
  int usage;
};
// Holds what hid_usage_for_dom_code does not compute: letters, digits, F1 to F12 and Numpad1 to
// Numpad9 are worked out there, while Numpad0 falls through to this table.
constexpr CodeUsage kCodes[] = {
    {"Enter", 40},          {"Escape", 41},
    {"Backspace", 42},      {"Tab", 43},
    {"Space", 44},          {"Minus", 45},
    {"Equal", 46},          {"BracketLeft", 47},
    {"BracketRight", 48},   {"Backslash", 49},
    {"IntlHash", 50},       {"Semicolon", 51},
    {"Quote", 52},          {"Backquote", 53},
    {"Comma", 54},          {"Period", 55},
    {"Slash", 56},          {"CapsLock", 57},
    {"PrintScreen", 70},    {"ScrollLock", 71},
    {"Pause", 72},          {"Insert", 73},
    {"Home", 74},           {"PageUp", 75},
    {"Delete", 76},         {"End", 77},
    {"PageDown", 78},       {"ArrowRight", 79},
    {"ArrowLeft", 80},      {"ArrowDown", 81},
    {"ArrowUp", 82},        {"NumLock", 83},
    {"NumpadDivide", 84},   {"NumpadMultiply", 85},
    {"NumpadSubtract", 86}, {"NumpadAdd", 87},
    {"NumpadEnter", 88},    {"Numpad0", 98},
    {"NumpadDecimal", 99},  {"IntlBackslash", 100},
    {"ContextMenu", 101},   {"ControlLeft", 224},
    {"ShiftLeft", 225},     {"AltLeft", 226},
    {"MetaLeft", 227},      {"ControlRight", 228},
    {"ShiftRight", 229},    {"AltRight", 230},
    {"MetaRight", 231},
};

// Digits and punctuation of the US layout by usage, 30 ('1') to 56 ('/').
constexpr char kUsRowChars[] = "1234567890\0\0\0\0\0-=[]\\\\;'`,./";
// The length is given because the string holds nulls, at usages 40 to 44, which would otherwise
// end it after ten characters; the 1 taken off is the closing null.
constexpr std::string_view kUsRow(kUsRowChars, sizeof kUsRowChars - 1);

// The number in "<prefix>N" when it is 1..max, else 0.
int numbered(std::string_view code, std::string_view prefix, int max) {
  if (code.substr(0, prefix.size()) != prefix || code.size() == prefix.size() || code.size() > prefix.size() + 2)
    return 0;
  int n = 0;
  for (char c : code.substr(prefix.size())) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  // A leading zero is refused: F01 gives 0, as do F0 and, with max 12, F13.
  return n >= 1 && n <= max && code[prefix.size()] != '0' ? n : 0;
}

// The one character of a UTF-8 string, or 0 when it holds another number
// of them or is not text.
char32_t single_code_point(std::string_view s) {
  // A named key fails the length test: the first character of "Shift" takes one byte of five, so
  // the result is 0.
  const auto ch = host::utf8_char_at(s, 0);
  return ch && ch->bytes == s.size() ? ch->code : 0;
}
}  // namespace

std::optional<int> hid_usage_for_dom_code(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') return 4 + code[3] - 'A';
  // The usages run from 1 to 9 and then 0: Digit1 is 30, Digit9 is 38, Digit0 is 39.
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
    return code[5] == '0' ? 39 : 30 + code[5] - '1';
  if (const int f = numbered(code, "F", 12)) return 57 + f;
  if (code.size() == 7 && code.substr(0, 6) == "Numpad" && code[6] >= '1' && code[6] <= '9') return 89 + code[6] - '1';
  for (const CodeUsage& c : kCodes)
    if (code == c.code) return c.usage;
  return std::nullopt;
}

std::optional<HostKey> host_key_for_dom(std::string_view code, std::string_view key, const DomModifiers& mods) {
  const auto usage = hid_usage_for_dom_code(code);
  if (!usage) return std::nullopt;
  char32_t ch = single_code_point(key);
  // Shift or Caps Lock can make the browser report a capital; it is folded so that ch is the
  // unshifted letter, while both states travel in the flags.
  if (ch >= 'A' && ch <= 'Z') ch = ch - 'A' + 'a';
  if (mods.shift && !(ch >= 'a' && ch <= 'z')) {
    // With Shift held the browser reports the shifted character, so the position decides: "!" on
    // Digit1 has usage 30, index 0, and becomes '1'. ArrowUp, 82, gives index 52, past the row's
    // 27 characters, and so 0.
    const int i = *usage - 30;
    ch = i >= 0 && i < static_cast<int>(kUsRow.size()) ? static_cast<char32_t>(kUsRow[static_cast<size_t>(i)]) : 0;
    // Usage 44 lands on one of the row's nulls, so the space is set here.
    if (*usage == 44) ch = ' ';
  }
  return HostKey{*usage, ch, mods.shift, mods.ctrl, mods.alt, mods.caps, mods.num};
}

}  // namespace pc
