// Text screen primitives: coloured text straight into the cell buffer (never
// through the console, so nothing scrolls and the cursor stays put), the
// cursor's shape, extended key codes, and number <-> text.
#include <cstdint>
#include <string>

#include "inout/inout.h"

namespace inout {

void strout2(int16_t x, int16_t y, int16_t b, int16_t f, int16_t lon, pc::STRING st) {
  const auto attr = static_cast<uint8_t>((b << 4) | f);
  int pos = (y - 1) * 160 + (x - 1) * 2;
  int written = 0;
  // Cells that would fall outside the buffer are dropped.
  auto put = [&](uint8_t ch) {
    if (pos >= 0 && pos + 1 < ScreenType::size) {
      Screen[pos] = ch;
      Screen[pos + 1] = attr;
    }
    pos += 2;
    ++written;
  };
  for (int i = 1; i <= st.length(); ++i) put(st[i]);
  while (written < lon) put(' ');
}

pc::STRING addspace(int16_t ii) {
  pc::STRING s;
  for (int i = 0; i < ii && s.length() < pc::STRING::capacity(); ++i) {
    s.set_length(s.length() + 1);
    s[s.length()] = ' ';
  }
  return s;
}

void stcenter(int16_t y, int16_t b, int16_t f, pc::pstr<80> st) {
  // The lead-in is rounded down: the odd blank goes to the right.
  const auto lead = static_cast<int16_t>((80 - st.length()) / 2);
  std::string line(addspace(lead).view());
  line += st.view();
  strout2(1, y, b, f, 80, pc::STRING(line));
}

void scur(uint8_t TOP, uint8_t bot) { pc::set_cursor_shape(TOP, bot); }

int16_t readcc() {
  const uint8_t ch = pc::read_key();
  if (ch != 0) return ch;
  return static_cast<int16_t>(256 + pc::read_key());
}

pc::STRING IntToStr(int32_t I) { return pc::STRING(std::to_string(I)); }

int32_t Strtoint(pc::STRING s) {
  const int n = s.length();
  int i = 1;
  while (i <= n && s[i] == ' ') ++i;
  bool negative = false;
  if (i <= n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  int base = 10;
  if (i <= n && s[i] == '$') {
    base = 16;
    ++i;
  }
  if (i > n) return 0;  // nothing, a sign alone, or a lone $
  // Magnitude, stopped as soon as it leaves the 32-bit range.
  constexpr int64_t kLimit = int64_t{1} << 31;
  int64_t v = 0;
  for (; i <= n; ++i) {
    const uint8_t c = s[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return 0;  // any other character, trailing blanks included
    v = v * base + digit;
    if (v > kLimit) return 0;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) return 0;
  return static_cast<int32_t>(v);
}

}  // namespace inout
