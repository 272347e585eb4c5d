#include "host/utf8.h"

namespace host {

std::optional<Utf8Char> utf8_char_at(std::string_view s, size_t at) {
  if (at >= s.size()) return std::nullopt;
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[at + k]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) return Utf8Char{lead, 1};
  // The length and the range of the second byte by the first, as Unicode
  // gives them: the ranges leave out overlong forms, surrogates and values
  // past U+10FFFF; every later byte is 80 to BF.
  size_t n;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return std::nullopt;
  }
  if (s.size() - at < n || b(1) < low || b(1) > high) return std::nullopt;
  char32_t code = lead & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return std::nullopt;
    code = code << 6 | (b(k) & 0x3F);
  }
  return Utf8Char{code, n};
}

std::u32string utf8_decode_lax(std::string_view s, char32_t replacement) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const std::optional<Utf8Char> c = utf8_char_at(s, i);
    out += c ? c->code : replacement;
    i += c ? c->bytes : 1;
  }
  return out;
}

}  // namespace host
