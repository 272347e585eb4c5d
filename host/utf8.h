// UTF-8, the host's text: one decoder for every reader of it. The strict
// entry reads one character and refuses what is not text, for readers that
// report it; the lax one reads a whole string and puts a replacement in place
// of each byte that is not text, for readers that go on.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// One character read from UTF-8: its code point and its length in bytes.
struct Utf8Char {
  char32_t code = 0;
  size_t bytes = 0;
};

// The character whose well-formed sequence starts at s[at]; none when the
// bytes there start none: a continuation byte, a byte that begins no
// sequence (C0, C1, F5 to FF), a sequence cut short by the end or by a byte
// that does not continue it, an overlong form, a surrogate (U+D800 to
// U+DFFF) or a value past U+10FFFF. None too when at is the end.
std::optional<Utf8Char> utf8_char_at(std::string_view s, size_t at);

// The characters of s, each byte where no well-formed sequence starts read
// as `replacement` (a sequence cut short is one for each of its bytes).
std::u32string utf8_decode_lax(std::string_view s, char32_t replacement);

}  // namespace host
